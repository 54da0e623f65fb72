// The frame texture: each frame is drawn into a texture the size of the
// renderer's output and then copied onto the window, so that the last finished
// frame can be read back at full pixel resolution at any moment (for screen
// captures), between frames as well as during one.
//
// Limits: needs render-target support (every SDL renderer here has it); without
// it frames are drawn straight to the window and read-back fails. Overlays drawn
// after finish() (the note box) are not part of the frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "display/geometry.h"

namespace sdl2 {

class FrameTarget {
 public:
  explicit FrameTarget(SDL_Renderer* renderer);
  ~FrameTarget();
  FrameTarget(const FrameTarget&) = delete;
  FrameTarget& operator=(const FrameTarget&) = delete;

  // Makes the frame texture the size of the output (anew after a resize), makes
  // it the render target and, with `fill`, fills it with `background`; without,
  // it holds the last frame (or anything, when new) for the drawing to cover.
  // False when there is no frame texture; drawing then goes to the window
  // directly.
  bool begin(const core::Color& background, bool fill = true);
  // The format of the frame texture on `renderer`: the one that copies to the
  // window fastest there.
  static Uint32 format(SDL_Renderer* renderer);
  // Back to the window, with the last frame drawn copied onto it.
  void finish();

  // The last finished frame as tightly packed RGB rows, top row first, into
  // `rgb` (a buffer already of that size is reused without allocating). False
  // before the first frame, when the pixels cannot be read or the buffer
  // cannot be allocated.
  bool readRgb(std::vector<std::uint8_t>& rgb, int& width, int& height);

  // Whether the texture holds a finished frame of this output size, to be shown
  // again by finish() without drawing it anew.
  bool holds(int width, int height) const {
    return m_texture && m_finished && width == m_width && height == m_height;
  }
  // Forgets the frame (after the renderer lost its target textures' contents).
  void invalidate() {
    m_finished = false;
    ++m_begun;
  }
  // Counts begin() and invalidate() calls: a drawer that took this after its
  // own begin() and still finds it next frame knows the texture holds the
  // frame it drew, and only what changed since needs drawing.
  std::uint64_t begun() const { return m_begun; }

  int width() const { return m_width; }
  int height() const { return m_height; }

 private:
  SDL_Renderer* m_renderer;
  SDL_Texture* m_texture = nullptr;
  int m_width = 0;
  int m_height = 0;
  bool m_finished = false;  // a whole frame is in the texture
  bool m_unsupported = false;
  std::uint64_t m_begun = 0;
};

}  // namespace sdl2
