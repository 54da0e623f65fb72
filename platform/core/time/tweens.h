// Property tweens: an object's opacity and scale move linearly from their values
// when the tween starts to the given end values over a time, landing exactly on
// the end values. A tween aimed at a removed object is cancelled with it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "display/display.h"

namespace core {

using TweenId = std::uint64_t;

struct TweenTo {
  std::optional<double> alpha;
  std::optional<double> xScale;
  std::optional<double> yScale;
};

class Tweens {
 public:
  explicit Tweens(Display& display);
  TweenId to(Handle target, double durationMs, double nowMs, const TweenTo& end);
  void cancel(TweenId id);
  void cancelAll();
  void step(double nowMs);
  std::size_t count() const { return m_tweens.size(); }

 private:
  struct Tween {
    TweenId id;
    Handle target;
    double start, duration;
    TweenTo from, end;
  };
  Display& m_display;
  std::vector<Tween> m_tweens;
  TweenId m_next = 1;
};

}  // namespace core
