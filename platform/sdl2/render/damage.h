// Damage: the pixels of a frame drawn over the last one that must be drawn
// anew, where things were and where they are now, as a few rectangles on the
// output. Boxes that overlap or nearly touch are merged (each rectangle costs a
// pass over the items that reach it), unless the merged one would be much
// larger than the two (the pieces along a slanted line stay apart). Damage
// above a cap of rectangles or of area is worth less than drawing the frame
// whole.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "display/geometry.h"
#include "rects.h"

namespace sdl2 {

class Damage {
 public:
  // The most rectangles worth drawing over the last frame.
  static constexpr std::size_t kMaxRects = 16;
  // Boxes fewer than this many pixels apart are merged...
  static constexpr int kNear = 8;
  // ...when their union has at most this many pixels more than the two.
  static constexpr long long kMergeSlack = 1024;

  // Empty, for a frame on an output of `w` × `h` pixels.
  void reset(int w, int h);
  // Adds the part of `box` on the output (nothing when it misses it).
  void add(const SDL_Rect& box);
  // Adds the pixels a straight line from `a` to `b` reaches, `pad` pixels on
  // each side, as squares along it rather than its bounding box.
  void addAlong(core::Point a, core::Point b, double pad);

  const std::vector<SDL_Rect>& rects() const { return m_rects; }
  // Whether any rectangle meets `box`.
  bool meets(const SDL_Rect& box) const;
  // Whether drawing it over the last frame beats drawing the frame whole: at
  // most kMaxRects rectangles that hold at most a third of the output (each
  // costs a few passes over its pixels, the whole frame about one over all).
  bool worthDrawing() const;

 private:
  std::vector<SDL_Rect> m_rects;
  int m_w = 0;
  int m_h = 0;
};

// The pixels a straight line from `a` to `b` reaches, `pad` on each side, as
// the boxes of pieces of about 48 pixels along it (at most 256), each given to
// `add` (device pixels, not clipped).
template <typename Add>
void piecesAlong(core::Point a, core::Point b, double pad, Add&& add) {
  constexpr double kPiece = 48;
  constexpr double kMostPieces = 256;
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  const int pieces = static_cast<int>(std::clamp(std::ceil(length / kPiece), 1.0, kMostPieces));
  for (int k = 0; k < pieces; ++k) {
    const double t0 = static_cast<double>(k) / pieces, t1 = static_cast<double>(k + 1) / pieces;
    const double x0 = a.x + (b.x - a.x) * t0, y0 = a.y + (b.y - a.y) * t0;
    const double x1 = a.x + (b.x - a.x) * t1, y1 = a.y + (b.y - a.y) * t1;
    const double box[4] = {std::min(x0, x1) - pad, std::min(y0, y1) - pad, std::max(x0, x1) + pad,
                           std::max(y0, y1) + pad};
    add(pixelsOf(box));
  }
}

}  // namespace sdl2
