/*
 * Draws a region of a display into a temporary texture, reads it back as packed RGB bytes, and
 * hands such pictures to a PNG encoder or to the saver given at construction. A draw that fails
 * returns with the size never set, and saving refuses a width of zero or less. The renderer
 * belongs to the caller, so the render target found at the start is put back once the picture is
 * read.
 */
#include "offscreen_drawing.h"

#include <cmath>

#include "frame_target.h"
#include "sdl2/pictures/png_encode.h"
#include "sdl_colour.h"
#include "targets.h"

namespace sdl2 {

OffscreenDrawing::OffscreenDrawing(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts,
                                   Saver saver)
    : m_renderer(renderer), m_draw(renderer, pictures, fonts), m_saver(std::move(saver)) {
  // Each picture is drawn once: nothing is worth keeping for the next.
  m_draw.setCaching(false);
  m_draw.setComposite(false);
}

OffscreenDrawing::~OffscreenDrawing() = default;

core::DrawnPicture OffscreenDrawing::draw(const core::Display& display, const core::Bounds& area,
                                          int pixelWidth, const core::Color& background) {
  core::DrawnPicture out;
  const double w = area.right - area.left, h = area.bottom - area.top;
  if (!m_renderer || !(w > 0) || !(h > 0) || pixelWidth < 1 || pixelWidth > kMaxSide) return out;
  // The height follows the area's aspect: 400 by 300 units at 1000 pixels wide gives 750.
  const double height = std::round(pixelWidth * h / w);
  // Tested while still a double, so that NaN or a huge height never reaches the cast to int.
  if (!(height >= 1) || height > kMaxSide) return out;
  const int pixelHeight = static_cast<int>(height);
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(m_renderer, &info) == 0 && info.max_texture_width > 0 &&
      (pixelWidth > info.max_texture_width || pixelHeight > info.max_texture_height)) {
    return out;
  }
  SDL_Texture* target = SDL_CreateTexture(m_renderer, FrameTarget::format(m_renderer),
                                          SDL_TEXTUREACCESS_TARGET, pixelWidth, pixelHeight);
  if (!target) return out;
  SDL_Texture* was = SDL_GetRenderTarget(m_renderer);
  if (SDL_SetRenderTarget(m_renderer, target) == 0) {
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // This draw() overload fills no background, and a new texture's contents are undefined.
    clearOpaque(m_renderer, background);
    // The area's corner at the picture's, `pixelWidth / w` pixels a unit.
    core::Letterbox box;
    box.scale = pixelWidth / w;
    // With left 100, right 500 and 800 pixels, the scale is 2 and the offset -200, so 100 lands on
    // 0 and 500 on 800.
    box.offsetX = -area.left * box.scale;
    box.offsetY = -area.top * box.scale;
    m_draw.draw(display, box);
    out.rgb.resize(static_cast<std::size_t>(pixelWidth) * pixelHeight * 3);
    // Reads the current target, so it must come before the old one is restored.
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB24, out.rgb.data(),
                             pixelWidth * 3) == 0) {
      out.width = pixelWidth;
      out.height = pixelHeight;
    } else {
      out.rgb.clear();
    }
  }
  SDL_SetRenderTarget(m_renderer, was);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  SDL_DestroyTexture(target);
  return out;
}

std::string OffscreenDrawing::encodePng(const core::DrawnPicture& picture,
                                        const std::string& sketch) {
  const std::vector<unsigned char> png =
      sdl2::encodePng(picture.rgb, picture.width, picture.height, sketch);
  return std::string(png.begin(), png.end());
}

void OffscreenDrawing::saveToLibrary(core::DrawnPicture picture, std::string sketch,
                                     std::function<void(const core::CaptureResult&)> done) {
  if (picture.width <= 0 || !m_saver) {
    core::CaptureResult r;
    r.error = "The picture could not be drawn.";
    if (done) done(r);
    return;
  }
  m_saver(std::move(picture.rgb), picture.width, picture.height, std::move(sketch),
          std::move(done));
}

}  // namespace sdl2
