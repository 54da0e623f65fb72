// The frame check; see frame_check.h.
#include "frame_check.h"

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frame_target.h"
#include "sdl_colour.h"
#include "targets.h"

namespace sdl2 {

FrameDifference compareRgb(const std::uint8_t* a, const std::uint8_t* b, int w, int h,
                           int tolerance) {
  FrameDifference d;
  // Starts inverted, so that the first differing pixel sets all four edges.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* p = a + static_cast<std::size_t>(y) * w * 3;
    const std::uint8_t* q = b + static_cast<std::size_t>(y) * w * 3;
    // Rows alike byte for byte are the common case: skipped whole.
    if (std::memcmp(p, q, static_cast<std::size_t>(w) * 3) == 0) continue;
    for (int x = 0; x < w; ++x, p += 3, q += 3) {
      // A pixel is judged by its worst channel, not by the sum: three channels apart by 1 each
      // count as 1.
      const int apart =
          std::max({std::abs(p[0] - q[0]), std::abs(p[1] - q[1]), std::abs(p[2] - q[2])});
      if (apart <= tolerance) continue;
      ++d.pixels;
      d.largest = std::max(d.largest, apart);
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // The edges are inclusive, hence the + 1: a single pixel at (5, 7) gives a box of 1 by 1 there.
  if (d.pixels > 0) d.box = SDL_Rect{left, top, right - left + 1, bottom - top + 1};
  return d;
}

std::optional<FrameCheck::Reference> FrameCheck::asked() {
  const char* v = std::getenv("SHOTBOARD_CHECK_FRAMES");
  if (!v) return std::nullopt;
  if (std::strcmp(v, "1") == 0 || std::strcmp(v, "direct") == 0) return Reference::Direct;
  if (std::strcmp(v, "fresh") == 0) return Reference::Fresh;
  return std::nullopt;
}

std::string FrameCheck::askedFolder() {
  const char* v = std::getenv("SHOTBOARD_CHECK_FRAMES_DIR");
  return v ? v : "";
}

FrameCheck::FrameCheck(SDL_Renderer* renderer, Pictures& pictures, Fonts& fonts, std::string folder,
                       Reference reference)
    : m_renderer(renderer),
      m_pictures(pictures),
      m_fonts(fonts),
      m_reference(reference),
      m_draw(renderer, pictures, fonts),
      m_folder(std::move(folder)) {
  // Every object drawn by itself, every frame, from the background up.
  m_draw.setCaching(false);
  m_draw.setCuts(false);
  m_draw.setComposite(false);
  SDL_RendererInfo info;
  // If the renderer cannot be queried, the stricter software tolerance stays.
  if (SDL_GetRendererInfo(renderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE)) {
    m_tolerance = kGpuTolerance;
  }
}

// SDL destroys a renderer's textures along with it, so the check has to go before its renderer
// does.
FrameCheck::~FrameCheck() {
  if (m_target) SDL_DestroyTexture(m_target);
}

std::string FrameCheck::summary() const {
  return "frames checked: " + std::to_string(m_checked) +
         ", differing: " + std::to_string(m_differing);
}

bool FrameCheck::drawFresh(int w, int h, const core::Display& display, const core::Letterbox& box,
                           const core::Color& background) {
  // The texture is kept from frame to frame and made anew only when the output size changes.
  if (!m_target || w != m_w || h != m_h) {
    if (m_target) SDL_DestroyTexture(m_target);
    // The frame texture's format, so that blending rounds as it does there.
    m_target = SDL_CreateTexture(m_renderer, FrameTarget::format(m_renderer),
                                 SDL_TEXTUREACCESS_TARGET, w, h);
    // A failed creation leaves the size at zero and no texture, so the next frame tries again.
    m_w = m_target ? w : 0;
    m_h = m_target ? h : 0;
    if (!m_target) return false;
  }
  if (SDL_SetRenderTarget(m_renderer, m_target) != 0) return false;
  // Clipping is switched off so that the whole frame is drawn, whatever was set before.
  SDL_RenderSetClipRect(m_renderer, nullptr);
  clearOpaque(m_renderer, background);
  if (m_reference == Reference::Direct) {
    m_draw.draw(display, box);
  } else {
    // Made for this frame: its runs, rasters and scaled pictures are too.
    Renderer fresh(m_renderer, m_pictures, m_fonts);
    fresh.setComposite(false);
    fresh.draw(display, box);
  }
  m_fresh.resize(static_cast<std::size_t>(w) * h * 3);
  // Reads from the current render target, so it has to run before check() gives the target back to
  // the window. The pitch of w * 3 packs the rows without gaps, as compareRgb expects.
  return SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB24, m_fresh.data(), w * 3) ==
         0;
}

FrameDifference FrameCheck::check(FrameTarget& frame, const core::Display& display,
                                  const core::Letterbox& box, const core::Color& background,
                                  std::uint64_t number, const char* way) {
  int w = 0, h = 0;
  FrameDifference d;
  // The order matters: readRgb sets `w` and `h`, which drawFresh then takes as its size. If the
  // frame cannot be read, nothing is drawn.
  const bool read = frame.readRgb(m_shown, w, h) && drawFresh(w, h, display, box, background);
  // Done before the early return, so that the window is the target again even when a read or a
  // drawing failed.
  SDL_SetRenderTarget(m_renderer, nullptr);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  // An empty difference here looks the same as a matching frame; only checked() tells them apart,
  // as it does not go up.
  if (!read) return d;
  ++m_checked;
  d = compareRgb(m_shown.data(), m_fresh.data(), w, h, m_tolerance);
  if (d.pixels == 0) return d;
  ++m_differing;
  std::fprintf(stderr,
               "frame check: frame %llu differs from the display drawn from scratch: %zu pixels "
               "in %d,%d %dx%d, by up to %d levels; way: %s\n",
               static_cast<unsigned long long>(number), d.pixels, d.box.x, d.box.y, d.box.w,
               d.box.h, d.largest, way ? way : "?");
  // Past the limit, differing frames are still counted and printed; only their pictures stop.
  if (!m_folder.empty() && m_written < kMaxWritten) write(number, w, h);
  return d;
}

void FrameCheck::write(std::uint64_t number, int w, int h) {
  // Counted before anything is saved, so a folder that cannot be written also uses up the limit.
  ++m_written;
  std::error_code ec;
  // The error code keeps this from throwing; a folder that could not be made shows up below as a
  // failed save.
  std::filesystem::create_directories(m_folder, ec);
  // The difference: the frame dimmed, each differing pixel red, brighter the
  // more it differs, so that a one-pixel seam stands out.
  std::vector<std::uint8_t> diff(m_shown.size());
  for (std::size_t i = 0; i + 2 < m_shown.size(); i += 3) {
    const int apart =
        std::max({std::abs(m_shown[i] - m_fresh[i]), std::abs(m_shown[i + 1] - m_fresh[i + 1]),
                  std::abs(m_shown[i + 2] - m_fresh[i + 2])});
    if (apart > m_tolerance) {
      diff[i] = 255;
      // Green falls as the difference grows: 2 levels apart gives 255 - 70 = 185, and from 64
      // levels up it is 0, leaving pure red.
      diff[i + 1] = static_cast<std::uint8_t>(255 - std::min(255, 64 + apart * 3));
      diff[i + 2] = 0;
    } else {
      // A quarter of the brightness, at most 63, so that no matching pixel competes with the
      // marked ones.
      for (int c = 0; c < 3; ++c) diff[i + c] = static_cast<std::uint8_t>(m_shown[i + c] / 4);
    }
  }
  char name[64];
  auto save = [&](std::vector<std::uint8_t>& rgb, const char* what) {
    std::snprintf(name, sizeof name, "/frame-%06llu-%s.png",
                  static_cast<unsigned long long>(number), what);
    // The surface borrows the vector's memory instead of copying it, so the vector must outlive
    // it; freeing the surface leaves the pixels alone.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    if (!s) return;
    const std::string file = m_folder + name;
    if (IMG_SavePNG(s, file.c_str()) != 0) {
      std::fprintf(stderr, "frame check: cannot write %s: %s\n", file.c_str(), IMG_GetError());
    }
    SDL_FreeSurface(s);
  };
  save(m_shown, "shown");
  save(m_fresh, "fresh");
  save(diff, "diff");
}

}  // namespace sdl2
