// Damage as a few merged rectangles; see damage.h.
#include "damage.h"

namespace sdl2 {

void Damage::reset(int w, int h) {
  m_rects.clear();
  m_w = w;
  m_h = h;
}

void Damage::add(const SDL_Rect& box) {
  SDL_Rect b = intersection(box, SDL_Rect{0, 0, m_w, m_h});
  if (b.w <= 0 || b.h <= 0) return;
  // Merged into b, each that it absorbs goes, and the search starts over: the
  // grown b may now reach ones it missed before.
  for (std::size_t k = 0; k < m_rects.size();) {
    const SDL_Rect& d = m_rects[k];
    const SDL_Rect grown{d.x - kNear, d.y - kNear, d.w + 2 * kNear, d.h + 2 * kNear};
    SDL_Rect both;
    SDL_UnionRect(&b, &d, &both);
    if (SDL_HasIntersection(&grown, &b) && areaOf(both) <= areaOf(b) + areaOf(d) + kMergeSlack) {
      b = both;
      m_rects.erase(m_rects.begin() + static_cast<std::ptrdiff_t>(k));
      k = 0;
    } else {
      ++k;
    }
  }
  m_rects.push_back(b);
}

void Damage::addAlong(core::Point a, core::Point b, double pad) {
  piecesAlong(a, b, pad, [this](const SDL_Rect& r) { add(r); });
}

bool Damage::meets(const SDL_Rect& box) const {
  for (const SDL_Rect& d : m_rects) {
    if (SDL_HasIntersection(&box, &d)) return true;
  }
  return false;
}

bool Damage::worthDrawing() const {
  long long area = 0;
  for (const SDL_Rect& d : m_rects) area += areaOf(d);
  return m_rects.size() <= kMaxRects && area * 3 <= static_cast<long long>(m_w) * m_h;
}

}  // namespace sdl2
