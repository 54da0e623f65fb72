// Timers on an injected clock. A one-shot timer fires once, `delay` ms after it
// was started; a repeating one every `period` ms with no limit. Timers due at a
// tick fire in the order they fall due; a timer started inside a callback fires
// at a later tick at the earliest, even with delay 0.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace core {

using TimerId = std::uint64_t;

class Timers {
 public:
  TimerId after(double delayMs, double nowMs, std::function<void()> fn);
  TimerId every(double periodMs, double nowMs, std::function<void()> fn);
  void cancel(TimerId id);  // also from inside its own callback; unknown ids are ignored
  void cancelAll();
  bool pending(TimerId id) const;

  // Fires every timer due at or before `nowMs`. A repeating timer behind by
  // several periods fires once per period, in order.
  void runDue(double nowMs);

  std::size_t count() const;
  // When the earliest live timer falls due; +infinity when there is none. The
  // main loop sleeps until then when nothing else needs a frame.
  double nextDue() const;

 private:
  struct Timer {
    TimerId id;
    double due;
    double period;  // 0: one-shot
    std::function<void()> fn;
    bool dead = false;
  };
  std::vector<Timer> m_timers;
  TimerId m_next = 1;
};

}  // namespace core
