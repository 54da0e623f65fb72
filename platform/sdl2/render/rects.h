// Rectangles in device pixels, as the renderer and its caches measure them:
// where the software renderer puts a copy (its one truncation rule), which
// transforms draw a box upright, and the few operations on SDL_Rect that the
// caches use (an empty rectangle is inside anything and meets nothing).
#pragma once

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "display/geometry.h"

namespace sdl2 {

// Whether `m` keeps a box's edges along the pixel grid (it may mirror or scale
// it): no turn beyond a billionth of its scale.
inline bool isUpright(const core::Affine& m) {
  const double tilt = 1e-9 * (std::abs(m.a) + std::abs(m.d));
  return std::abs(m.b) <= tilt && std::abs(m.c) <= tilt;
}

// Where the software renderer puts a copy to `r`: each of the four values cut
// toward zero to a whole number on its own.
inline SDL_Rect softwarePlacement(const SDL_FRect& r) {
  return SDL_Rect{static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.w),
                  static_cast<int>(r.h)};
}

// Whether `in` lies within `out` (SDL_Rect or SDL_FRect); an empty `in` counts
// only when its corner does.
template <typename R>
bool within(const R& in, const R& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w &&
         in.y + in.h <= out.y + out.h;
}

// Whether `r` lies within `outer`; an empty `r` always does.
inline bool inside(const SDL_Rect& r, const SDL_Rect& outer) {
  return r.w <= 0 || r.h <= 0 || within(r, outer);
}

// The pixels both hold; {0, 0, 0, 0} when none.
inline SDL_Rect intersection(const SDL_Rect& a, const SDL_Rect& b) {
  SDL_Rect r{0, 0, 0, 0};
  if (!SDL_IntersectRect(&a, &b, &r)) r = {0, 0, 0, 0};
  return r;
}

inline SDL_Rect shifted(SDL_Rect r, int dx, int dy) {
  r.x += dx;
  r.y += dy;
  return r;
}

inline long long areaOf(const SDL_Rect& r) {
  return static_cast<long long>(r.w) * r.h;
}

// The output of `w` × `h` pixels and half its size beyond it on each side: the
// farthest a pan is drawn from a texture made before it.
inline SDL_Rect panReach(int w, int h) {
  return SDL_Rect{-w / 2, -h / 2, 2 * w, 2 * h};
}

// The rectangle of an item whose place is not known: it reaches everywhere.
constexpr SDL_Rect kEverywhere{-(1 << 29), -(1 << 29), 1 << 30, 1 << 30};

// The pixels `box` (x0 y0 x1 y1, device pixels) may touch: two more on each
// side for the fringes and the renderer's rounding. Empty for an empty box;
// coordinates beyond a hundred million pixels count as that far.
inline SDL_Rect pixelsOf(const double box[4]) {
  if (!(box[0] <= box[2]) || !(box[1] <= box[3])) return {0, 0, 0, 0};
  const double limit = 1e8;
  const int x0 = static_cast<int>(std::floor(std::clamp(box[0], -limit, limit))) - 2;
  const int y0 = static_cast<int>(std::floor(std::clamp(box[1], -limit, limit))) - 2;
  const int x1 = static_cast<int>(std::ceil(std::clamp(box[2], -limit, limit))) + 3;
  const int y1 = static_cast<int>(std::ceil(std::clamp(box[3], -limit, limit))) + 3;
  return {x0, y0, x1 - x0, y1 - y0};
}

// The pixels an upright picture copied to `r` covers whole. On the software
// renderer `r` lies on whole pixels and these are all it touches; a GPU
// renderer places it at fractions of a pixel, and the pixels of its edge rows
// and columns are covered only in part (or by its filtering of the edge).
inline SDL_Rect coveredWhole(const SDL_FRect& r) {
  const double x0 = std::ceil(r.x), y0 = std::ceil(r.y);
  const double x1 = std::floor(static_cast<double>(r.x) + r.w),
               y1 = std::floor(static_cast<double>(r.y) + r.h);
  if (!(x1 > x0) || !(y1 > y0)) return {0, 0, 0, 0};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

// The pixels a copy to `r` may touch, in part or whole.
inline SDL_Rect touchedBy(const SDL_FRect& r) {
  const double x0 = std::floor(r.x), y0 = std::floor(r.y);
  const double x1 = std::ceil(static_cast<double>(r.x) + r.w),
               y1 = std::ceil(static_cast<double>(r.y) + r.h);
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
          static_cast<int>(y1 - y0)};
}

}  // namespace sdl2
