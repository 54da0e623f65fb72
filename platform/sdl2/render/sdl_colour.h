// A core colour as the SDL colour the renderer draws with: each channel
// rounded to one of 256 levels, a non-finite channel as 0.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "display/geometry.h"

namespace sdl2 {

// An SDL colour from a core colour with its opacity multiplied by `alpha`.
inline SDL_Color toSdl(const core::Color& c, double alpha = 1) {
  auto level = [](double v) {
    return static_cast<Uint8>(std::lround(std::clamp(std::isfinite(v) ? v : 0.0, 0.0, 1.0) * 255));
  };
  return {level(c.r), level(c.g), level(c.b), level(c.a * alpha)};
}

}  // namespace sdl2
