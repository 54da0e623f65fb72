// Pictures drawn off the screen (core::PictureDrawService): a display of the
// app's own drawn into a texture of the picture's size by a renderer of this
// service's own, with its caches off (each picture is drawn once), and read
// back; saved through the same saver as screen captures, or packed as a PNG
// with the sketch chunk.
//
// The frame texture, the window's renderer caches and the retained frame are
// left as they were; afterwards the window is the render target again, so a
// picture may be drawn between any two frames on the event thread.
//
// Limits: at most PictureDrawService::kMaxSide pixels along a side, and no
// more than the renderer's largest texture; pictures are drawn at the variant
// their scale asks for, where the files hold it.
#pragma once

#include <SDL.h>

#include <functional>

#include "renderer.h"
#include "services.h"

namespace sdl2 {

class OffscreenDrawing : public core::PictureDrawService {
 public:
  // Writes `rgb` (width × height, rows top first) where captures go, carrying
  // `sketch`, and calls `done` later on the event thread with how it went.
  using Saver =
      std::function<void(std::vector<std::uint8_t> rgb, int width, int height, std::string sketch,
                         std::function<void(const core::CaptureResult&)> done)>;

  OffscreenDrawing(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts, Saver saver);
  ~OffscreenDrawing() override;
  OffscreenDrawing(const OffscreenDrawing&) = delete;
  OffscreenDrawing& operator=(const OffscreenDrawing&) = delete;

  core::DrawnPicture draw(const core::Display& display, const core::Bounds& area, int pixelWidth,
                          const core::Color& background) override;
  std::string encodePng(const core::DrawnPicture& picture, const std::string& sketch) override;
  // Fails at once with a reason when the picture is empty.
  void saveToLibrary(core::DrawnPicture picture, std::string sketch,
                     std::function<void(const core::CaptureResult&)> done) override;

 private:
  SDL_Renderer* m_renderer;
  Renderer m_draw;
  Saver m_saver;
};

}  // namespace sdl2
