// The opaque upright pictures of a frame (the table, a title's backdrop): what
// lies below one of them does not show where it covers every pixel whole, so
// an area drawn anew starts at the last one under it instead of the
// background.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "draw_items.h"
#include "rects.h"

namespace sdl2 {

// One opaque upright picture: its draw item and the device rectangle it covers.
struct Opaque {
  std::size_t item;
  SDL_FRect rect;
};

// The last of `opaques` (in drawing order) among the items below `end`, not
// hidden, that covers `area` whole, or 0 when none does.
inline std::size_t opaqueUnder(const std::vector<Opaque>& opaques,
                               const std::vector<DrawItem>& items, const SDL_Rect& area,
                               std::size_t end) {
  std::size_t start = 0;
  for (const Opaque& cv : opaques) {
    // Only where it covers every pixel whole: its edge shows what lies below.
    if (cv.item < end && !items[cv.item].hidden && inside(area, coveredWhole(cv.rect))) {
      start = std::max(start, cv.item);
    }
  }
  return start;
}

}  // namespace sdl2
