// The text layout driver; see text_driver.h.
//
// Input: byte 0 picks the face (bit 0), the size (bits 1-3) and the wrap width
// (bits 4-7) from the tables below. Then pieces follow, each a count byte n, a
// length byte L and L bytes of text: the text is repeated (n + 1)^2 times, so
// a few bytes make a note of any length up to kMaxTextBytes.
#include "text_driver.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "sdl2/text/fonts.h"

namespace fuzz {

namespace {

constexpr double kSizes[8] = {14, 24, 8, 1, 36, 72, 0.5, 48};
constexpr double kWraps[16] = {320, 0,   60, 1,   160, 1000, 0.01, 24,
                               2,   400, 10, 700, 90,  0.5,  33.3, 7};
// Texts without a wrap width are the app's own labels: one line each, short.
constexpr std::size_t kMaxUnwrappedBytes = 200;

// SDL, the fonts and a software renderer on a small surface, made once.
struct Backend {
  Backend() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_RENDER_DRIVER", "software", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) std::abort();
    surface = SDL_CreateRGBSurfaceWithFormat(0, 512, 320, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) std::abort();
    fonts = std::make_unique<sdl2::Fonts>(renderer, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf",
                                          SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans-Bold.ttf");
  }
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<sdl2::Fonts> fonts;
};

Backend& backend() {
  static Backend* b = new Backend();  // lives to the end of the process
  return *b;
}

double msSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Whether `laid` is `text` broken into lines: the same characters in order,
// where newlines are added only as breaks, and spaces are left out only where
// a line ends or starts.
bool holdsTheText(std::string_view text, std::string_view laid) {
  std::size_t t = 0;
  for (std::size_t i = 0; i < laid.size(); ++i) {
    if (t < text.size() && laid[i] == text[t]) {
      ++t;
      continue;
    }
    const bool lineStart = i == 0 || laid[i - 1] == '\n';
    if ((laid[i] == '\n' || lineStart) && t < text.size() && text[t] == ' ') {
      while (t < text.size() && text[t] == ' ') ++t;
      if (t < text.size() && laid[i] == text[t]) {
        ++t;
        continue;
      }
    }
    if (laid[i] != '\n') return false;  // else a break inside a word
  }
  while (t < text.size() && text[t] == ' ') ++t;  // spaces at the very end
  return t == text.size();
}

}  // namespace

std::string runTextInput(const std::uint8_t* data, std::size_t size, double stepLimitMs) {
  if (size == 0) return {};
  Backend& b = backend();
  core::TextStyle style;
  style.font = (data[0] & 1) ? core::FontFace::Bold : core::FontFace::Regular;
  style.size = kSizes[(data[0] >> 1) & 7];
  style.wrapWidth = kWraps[data[0] >> 4];
  for (std::size_t i = 1; i + 2 <= size && style.text.size() < kMaxTextBytes;) {
    const std::size_t times = (data[i] + 1u) * (data[i] + 1u);
    const std::size_t len = std::min<std::size_t>(data[i + 1], size - i - 2);
    const std::string_view piece(reinterpret_cast<const char*>(data + i + 2), len);
    i += 2 + len;
    for (std::size_t k = 0; k < times && !piece.empty() && style.text.size() < kMaxTextBytes; ++k)
      style.text += piece;
  }
  const std::size_t cap = style.wrapWidth > 0 ? kMaxTextBytes : kMaxUnwrappedBytes;
  if (style.text.size() > cap) style.text.resize(cap);
  // The layout breaks only at spaces and newlines and keeps every other byte,
  // NUL included; SDL_ttf reads text up to a NUL, so it is left out here.
  std::erase(style.text, '\0');

  const std::string what = std::to_string(style.text.size()) + " bytes at size " +
                           std::to_string(style.size) + ", wrap " + std::to_string(style.wrapWidth);
  auto t0 = std::chrono::steady_clock::now();
  const std::string laid = b.fonts->layout(style);
  const core::Size measured = b.fonts->measure(style);
  const double layoutMs = msSince(t0);
  if (layoutMs > stepLimitMs) {
    return "layout and measure took " + std::to_string(layoutMs) + " ms for " + what;
  }
  if (!holdsTheText(style.text, laid)) return "the laid-out lines lose or move text for " + what;
  if (!(measured.width >= 0) || !(measured.height >= 0) || !std::isfinite(measured.width) ||
      !std::isfinite(measured.height)) {
    return "a measure that is no size for " + what;
  }
  if (style.wrapWidth > 0 && measured.width > style.wrapWidth) {
    return "measured wider than its wrap width for " + what;
  }
  for (int px :
       {static_cast<int>(std::lround(style.size)), static_cast<int>(std::lround(style.size * 2))}) {
    t0 = std::chrono::steady_clock::now();
    sdl2::Fonts::Raster r = b.fonts->raster(style, std::max(1, px));
    const double rasterMs = msSince(t0);
    if (rasterMs > stepLimitMs) {
      return "a raster at " + std::to_string(px) + " px took " + std::to_string(rasterMs) +
             " ms for " + what;
    }
    if (r.texture &&
        (r.width <= 0 || r.height <= 0 || !(r.top >= 0 && r.top < r.bottom && r.bottom <= 1))) {
      return "a raster of no size or band for " + what;
    }
  }
  b.fonts->endFrame();
  return {};
}

}  // namespace fuzz
