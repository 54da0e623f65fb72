// Timers on an injected clock. A one-shot timer fires once, `delay` ms after it
// was started; a repeating one every `period` ms with no limit. Timers due at a
// tick fire in the order they fall due; a timer started inside a callback fires
// at a later tick at the earliest, even with delay 0.
//
// A repeating timer may be a follower (duty.h): it runs on its period while
// the loop runs, but once it has run since the last change (oweFollowers()),
// nextDueAtRest() leaves it out, so that a loop at rest sleeps past it; woken
// late, it fires once, not once for every period it slept through.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "time/duty.h"

namespace core {

using TimerId = std::uint64_t;

class Timers {
 public:
  TimerId after(double delayMs, double nowMs, std::function<void()> fn);
  TimerId every(double periodMs, double nowMs, std::function<void()> fn, Duty duty = Duty::Always);
  void cancel(TimerId id);  // also from inside its own callback; unknown ids are ignored
  void cancelAll();
  bool pending(TimerId id) const;

  // Fires every timer due at or before `nowMs`. A repeating timer behind by
  // several periods fires once per period, in order; a follower once, its next
  // due the first of its periods after `nowMs`. True when a timer that is not
  // a follower fired (which is a change the followers owe a run for).
  bool runDue(double nowMs);

  // Something changed: every follower owes a run, at its next due time.
  void oweFollowers();

  std::size_t count() const;
  // When the earliest live timer falls due; +infinity when there is none. The
  // main loop sleeps until then when nothing else needs a frame.
  double nextDue() const;
  // As nextDue(), leaving out the followers that have run since the last
  // change: when the loop must wake if nothing else happens.
  double nextDueAtRest() const;

 private:
  struct Timer {
    TimerId id;
    double due;
    double period;  // 0: one-shot
    std::function<void()> fn;
    Duty duty = Duty::Always;
    bool owing = true;  // a follower that has not run since the last change
    bool dead = false;
  };
  std::vector<Timer> m_timers;
  TimerId m_next = 1;
};

}  // namespace core
