#include "input/gestures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "input/router.h"

namespace core {

int Gestures::addListener(GestureListener fn) {
  m_listeners.push_back({m_nextListener, std::move(fn)});
  return m_nextListener++;
}

void Gestures::removeListener(int listenerId) {
  for (auto& l : m_listeners) {
    if (l.id == listenerId) l.fn = nullptr;  // compacted outside emit
  }
}

void Gestures::reset() {
  m_fingers.clear();
  m_active = false;
  for (auto& l : m_listeners) l.fn = nullptr;
  std::erase_if(m_listeners, [](const Listener& l) { return !l.fn; });
}

Gestures::Finger* Gestures::find(int id) {
  for (Finger& f : m_fingers) {
    if (f.id == id) return &f;
  }
  return nullptr;
}

void Gestures::emit(Phase phase, bool regrouped, double timeMs) {
  GestureEvent e;
  e.phase = phase;
  e.fingers = static_cast<int>(m_fingers.size());
  e.regrouped = regrouped;
  if (!m_fingers.empty()) {
    Point sum;
    for (const Finger& f : m_fingers) {
      sum.x += f.at.x;
      sum.y += f.at.y;
      m_travel = std::max(m_travel, std::hypot(f.at.x - f.landed.x, f.at.y - f.landed.y));
    }
    m_lastCentre = {sum.x / e.fingers, sum.y / e.fingers};
    double spread = 0;
    for (const Finger& f : m_fingers) {
      spread += std::hypot(f.at.x - m_lastCentre.x, f.at.y - m_lastCentre.y);
    }
    e.span = spread / e.fingers;
  }
  e.centre = m_lastCentre;
  e.mostFingers = m_most;
  e.startTime = m_start;
  e.time = timeMs;
  e.travel = m_travel;
  const std::size_t n = m_listeners.size();  // listeners added meanwhile wait for the next
  for (std::size_t i = 0; i < n && i < m_listeners.size(); ++i) {
    if (!m_listeners[i].fn) continue;
    GestureListener fn = m_listeners[i].fn;  // it may remove itself
    fn(e);
  }
  std::erase_if(m_listeners, [](const Listener& l) { return !l.fn; });
}

bool Gestures::take(Phase phase, double x, double y, int id, double timeMs,
                    const std::function<void()>& interrupt) {
  const bool usable = std::isfinite(x) && std::isfinite(y) && std::abs(x) <= Router::kFarthest &&
                      std::abs(y) <= Router::kFarthest;
  const Point p{x, y};
  Finger* f = find(id);

  if (!m_active) {
    if (phase == Phase::Began) {
      if (!usable) return false;  // the router drops it too
      if (f) {
        // The same finger again (its end was lost): still a touch by itself.
        f->landed = f->at = p;
        return false;
      }
      if (m_fingers.empty()) {
        m_fingers.push_back({id, p, p});
        return false;
      }
      // A second finger: the touch that was down gives way to the gesture.
      if (interrupt) interrupt();
      m_fingers.push_back({id, p, p});
      m_active = true;
      m_cancelled = false;
      m_most = static_cast<int>(m_fingers.size());
      m_start = timeMs;
      m_travel = 0;
      emit(Phase::Began, true, timeMs);
      return true;
    }
    if (f) {
      if (usable) f->at = p;
      if (isEnd(phase)) std::erase_if(m_fingers, [id](const Finger& g) { return g.id == id; });
    }
    return false;
  }

  // A gesture is under way: every event is its own.
  if (phase == Phase::Began) {
    if (!usable) return true;
    if (f) {
      f->landed = f->at = p;
    } else {
      if (static_cast<int>(m_fingers.size()) >= kMostFingers) return true;
      m_fingers.push_back({id, p, p});
    }
    m_most = std::max(m_most, static_cast<int>(m_fingers.size()));
    emit(Phase::Moved, true, timeMs);
    return true;
  }
  if (!f) return true;  // a finger the gesture does not follow
  if (phase == Phase::Moved) {
    if (!usable || f->at == p) return true;
    f->at = p;
    emit(Phase::Moved, false, timeMs);
    return true;
  }
  if (usable) f->at = p;
  if (phase == Phase::Cancelled) m_cancelled = true;
  // The lifted finger still counts towards the travel, and is where the centre
  // ends when it is the last.
  m_travel = std::max(m_travel, std::hypot(f->at.x - f->landed.x, f->at.y - f->landed.y));
  m_lastCentre = f->at;
  std::erase_if(m_fingers, [id](const Finger& g) { return g.id == id; });
  if (m_fingers.empty()) {
    m_active = false;
    emit(m_cancelled ? Phase::Cancelled : Phase::Ended, true, timeMs);
  } else {
    emit(Phase::Moved, true, timeMs);
  }
  return true;
}

}  // namespace core
