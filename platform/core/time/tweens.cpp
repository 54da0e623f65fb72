/*
 * Moves object properties from captured start values to end values as the clock is stepped. to
 * records the start values and step writes the interpolated ones, in the order the tweens were
 * added, so the later of two tweens on one property wins. Finished tweens are erased after the
 * loop.
 */
#include "time/tweens.h"

#include <algorithm>

namespace core {

void Tweens::cancelAll() {
  m_tweens.clear();
}

Tweens::Tweens(Display& display) : m_display(display) {
  // The observer captures this, so the Tweens object must stay at its address while the display
  // can report removals.
  m_display.addRemovalObserver(
      [this](Handle h) { std::erase_if(m_tweens, [h](const Tween& t) { return t.target == h; }); });
}

TweenId Tweens::to(Handle target, double durationMs, double nowMs, const TweenTo& end) {
  Object* o = m_display.get(target);
  // Ids start at 1, so 0 can only mean that no tween was started.
  if (!o) return 0;
  // All three are filled, so step may dereference a start value wherever an end value is set.
  TweenTo from{o->alpha(), o->xScale(), o->yScale()};
  m_tweens.push_back({m_next, target, nowMs, std::max(0.0, durationMs), from, end});
  return m_next++;
}

void Tweens::cancel(TweenId id) {
  std::erase_if(m_tweens, [id](const Tween& t) { return t.id == id; });
}

void Tweens::step(double nowMs) {
  auto lerp = [](double a, double b, double t) { return t >= 1 ? b : a + (b - a) * t; };
  for (auto& t : m_tweens) {
    Object* o = m_display.get(t.target);
    if (!o) continue;
    // A zero duration skips the division and lands on the end values at the first step.
    double f = t.duration > 0 ? std::clamp((nowMs - t.start) / t.duration, 0.0, 1.0) : 1.0;
    if (t.end.alpha) o->alpha() = lerp(*t.from.alpha, *t.end.alpha, f);
    if (t.end.xScale) o->xScale() = lerp(*t.from.xScale, *t.end.xScale, f);
    if (t.end.yScale) o->yScale() = lerp(*t.from.yScale, *t.end.yScale, f);
    // to never stores a negative duration, so -1 is free to mark the tween for the erase below.
    if (f >= 1) t.duration = -1;  // done
  }
  std::erase_if(m_tweens,
                [this](const Tween& t) { return t.duration < 0 || !m_display.alive(t.target); });
}

}  // namespace core
