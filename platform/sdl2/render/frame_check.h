// The frame check: a presented frame against the same display drawn once more
// from scratch. The frame the caches drew (over the last one, from the
// composite, panned, from run textures, with cuts) is read back from the frame
// texture; the same display, letterbox and background are drawn by a renderer
// of the check's own into a texture of the check's own, filled with the
// background first, and read back too. Any pixel whose channels differ by more
// than one level (two on a GPU renderer, see kGpuTolerance) makes the frame differ: one line on
// stderr says which frame, where, how many pixels, by how much and which way the frame was drawn;
// with a folder, the frame, the fresh drawing and a picture of the difference are written there as
// PNG files.
//
// Two references:
// - Direct (SHOTBOARD_CHECK_FRAMES=1): every object drawn by itself, with
//   caching, cuts and the composite off: nothing but the shapes, pictures and
//   texts. It also holds a run's texture and a line's raster to drawing their
//   members one by one.
// - Fresh (SHOTBOARD_CHECK_FRAMES=fresh): a renderer made for this frame alone,
//   without the composite or a background (so no base and no retained frame):
//   runs and line rasters are made anew for this frame. It holds what the
//   caches carry from frame to frame (the retained frame, the composite, pans,
//   runs grown or moved) to drawing the frame as a first one, apart from how a
//   run's raster rounds against its members.
//
// The check draws only into its own texture and with its own renderer, so the
// frame texture, the caches and the retained frame are as they were; afterwards
// the window is the render target again. What is compared is the frame texture,
// the display alone: the note box and the alert sheet are drawn above it onto
// the window only, and are not part of it (nor of screen captures).
//
// SHOTBOARD_CHECK_FRAMES is read once, when the backend is made;
// SHOTBOARD_CHECK_FRAMES_DIR names the folder for the pictures. Cost when on:
// one more drawing of the whole display (Direct: without any cache) and two
// read-backs of the output a frame.
//
// Limits: at most kMaxWritten frames' pictures are written; a frame whose
// pixels cannot be read back is not counted.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "content_area.h"
#include "display/display.h"
#include "renderer.h"

namespace sdl2 {

class FrameTarget;
class Pictures;
class Fonts;

// Where two pictures differ.
struct FrameDifference {
  std::size_t pixels = 0;  // pixels with a channel apart by more than the tolerance
  int largest = 0;         // the largest channel difference among them
  SDL_Rect box{};          // their bounding box; empty when there are none
};

// Compares two tightly packed RGB pictures of `w` × `h` pixels, top row first:
// a pixel differs when one of its channels is more than `tolerance` apart.
FrameDifference compareRgb(const std::uint8_t* a, const std::uint8_t* b, int w, int h,
                           int tolerance);

class FrameCheck {
 public:
  // Levels a channel may be apart: one on the software renderer; two on a
  // GPU renderer, whose linear filtering samples a picture drawn into the
  // composite at texture positions a float rounding apart from drawing it
  // onto the frame, which moves single antialiased rim pixels by two levels.
  static constexpr int kTolerance = 1;
  static constexpr int kGpuTolerance = 2;
  static constexpr int kMaxWritten = 40;

  enum class Reference { Direct, Fresh };
  // The reference the environment asks for: SHOTBOARD_CHECK_FRAMES=1 (or
  // "direct") Direct, "fresh" Fresh; nullopt (no check) for anything else.
  static std::optional<Reference> asked();
  // The folder the environment names for the pictures (SHOTBOARD_CHECK_FRAMES_DIR);
  // empty: none are written.
  static std::string askedFolder();

  // Draws with `renderer`'s pictures and fonts; `folder` empty writes no pictures.
  FrameCheck(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts, std::string folder,
             Reference reference = Reference::Direct);
  ~FrameCheck();
  FrameCheck(const FrameCheck&) = delete;
  FrameCheck& operator=(const FrameCheck&) = delete;

  // Compares the finished frame in `frame` with `display` drawn from scratch
  // with `box` over `background`. `number` and `way` name the frame in the
  // line printed when they differ. Returns where they differ (nothing when the
  // frame could not be read, which is then not counted). Leaves the window as
  // the render target.
  FrameDifference check(FrameTarget& frame, const core::Display& display,
                        const core::Letterbox& box, const core::Color& background,
                        std::uint64_t number, const char* way);

  std::uint64_t checked() const { return m_checked; }
  std::uint64_t differing() const { return m_differing; }
  // The levels a channel may be apart on this check's renderer.
  int tolerance() const { return m_tolerance; }
  // "frames checked: N, differing: M".
  std::string summary() const;

 private:
  bool drawFresh(int w, int h, const core::Display& display, const core::Letterbox& box,
                 const core::Color& background);
  void write(std::uint64_t number, int w, int h);

  SDL_Renderer* m_renderer;
  Pictures& m_pictures;
  Fonts& m_fonts;
  Reference m_reference;
  int m_tolerance = kTolerance;
  Renderer m_draw;  // Direct
  std::string m_folder;
  SDL_Texture* m_target = nullptr;
  int m_w = 0;
  int m_h = 0;
  std::vector<std::uint8_t> m_shown;
  std::vector<std::uint8_t> m_fresh;
  std::uint64_t m_checked = 0;
  std::uint64_t m_differing = 0;
  int m_written = 0;
};

}  // namespace sdl2
