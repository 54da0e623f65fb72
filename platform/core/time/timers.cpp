#include "time/timers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

void Timers::cancelAll() {
  for (Timer& t : m_timers) t.dead = true;
}

TimerId Timers::after(double delayMs, double nowMs, std::function<void()> fn) {
  m_timers.push_back({m_next, nowMs + std::max(0.0, delayMs), 0, std::move(fn)});
  return m_next++;
}

TimerId Timers::every(double periodMs, double nowMs, std::function<void()> fn, Duty duty) {
  // A non-positive period would fire without end within one tick.
  double period = periodMs > 0 ? periodMs : 1;
  m_timers.push_back({m_next, nowMs + period, period, std::move(fn), duty});
  return m_next++;
}

void Timers::cancel(TimerId id) {
  for (auto& t : m_timers) {
    if (t.id == id) t.dead = true;
  }
}

bool Timers::pending(TimerId id) const {
  return std::any_of(m_timers.begin(), m_timers.end(),
                     [id](const Timer& t) { return t.id == id && !t.dead; });
}

std::size_t Timers::count() const {
  return std::count_if(m_timers.begin(), m_timers.end(), [](const Timer& t) { return !t.dead; });
}

double Timers::nextDue() const {
  double next = std::numeric_limits<double>::infinity();
  for (const Timer& t : m_timers) {
    if (!t.dead) next = std::min(next, t.due);
  }
  return next;
}

double Timers::nextDueAtRest() const {
  double next = std::numeric_limits<double>::infinity();
  for (const Timer& t : m_timers) {
    if (!t.dead && (t.duty == Duty::Always || t.owing)) next = std::min(next, t.due);
  }
  return next;
}

void Timers::oweFollowers() {
  for (Timer& t : m_timers) t.owing = true;
}

bool Timers::runDue(double nowMs) {
  bool changed = false;
  const TimerId limit = m_next;  // timers started during this tick wait for the next
  for (;;) {
    // The earliest due timer that existed when the tick began.
    std::size_t best = m_timers.size();
    for (std::size_t i = 0; i < m_timers.size(); ++i) {
      const Timer& t = m_timers[i];
      if (t.dead || t.id >= limit || t.due > nowMs) continue;
      if (best == m_timers.size() || t.due < m_timers[best].due ||
          (t.due == m_timers[best].due && t.id < m_timers[best].id)) {
        best = i;
      }
    }
    if (best == m_timers.size()) break;
    Timer& t = m_timers[best];
    std::function<void()> fn = t.fn;  // the callback may start timers and move the vector
    if (t.duty == Duty::Follows) {
      // Once is enough to catch up: running it again changes nothing.
      t.due += t.period * std::max(1.0, std::ceil((nowMs - t.due) / t.period + 1e-9));
      t.owing = false;
    } else {
      if (t.period > 0) {
        t.due += t.period;
      } else {
        t.dead = true;
      }
      // What it did may be what the followers follow.
      changed = true;
      for (Timer& other : m_timers) other.owing = true;
    }
    fn();
  }
  std::erase_if(m_timers, [](const Timer& t) { return t.dead; });
  return changed;
}

}  // namespace core
