#include "input/router.h"

#include <cmath>
#include <utility>

namespace core {

Router::Router(Display& display) : m_display(display) {
  // Removing a focus holder releases its focus: later events of that touch are
  // routed by hit test again.
  m_display.addRemovalObserver([this](Handle h) {
    for (auto it = m_focusById.begin(); it != m_focusById.end();) {
      it = it->second == h ? m_focusById.erase(it) : std::next(it);
    }
    if (m_focusAll == h) m_focusAll = Handle{};
  });
}

void Router::reset() {
  m_focusById.clear();
  m_focusAll = Handle{};
  for (auto& g : m_globals) g.fn = nullptr;  // compacted outside dispatch
  m_active.reset();
}

int Router::addGlobalListener(TouchListener fn) {
  m_globals.push_back({m_nextGlobal, std::move(fn)});
  return m_nextGlobal++;
}

void Router::removeGlobalListener(int listenerId) {
  for (auto& g : m_globals) {
    if (g.id == listenerId) g.fn = nullptr;  // compacted outside dispatch
  }
}

void Router::setFocus(Handle holder, int touchId) {
  if (holder) {
    m_focusById[touchId] = holder;
  } else {
    m_focusById.erase(touchId);
  }
}

void Router::setFocus(Handle holder) {
  m_focusAll = holder;
}

void Router::releaseFocus(int touchId) {
  m_focusById.erase(touchId);
  m_focusAll = Handle{};
}

bool Router::anyFocus() const {
  return !m_focusById.empty() || m_display.alive(m_focusAll);
}

Handle Router::focusOf(int touchId) const {
  auto it = m_focusById.find(touchId);
  if (it != m_focusById.end() && m_display.alive(it->second)) return it->second;
  return m_display.alive(m_focusAll) ? m_focusAll : Handle{};
}

bool Router::deliver(Handle h, TouchEvent& e) {
  const Object* o = std::as_const(m_display).get(h);  // a read: no part made, nothing changed
  if (!o || !o->touch()) return false;
  Listener fn = o->touch();  // the listener may replace itself or remove its object
  e.target = h;
  return fn(e);
}

bool Router::deliverGlobal(TouchEvent& e) {
  e.target = m_display.stage();
  std::size_t n = m_globals.size();  // listeners added during the dispatch wait for the next
  for (std::size_t i = 0; i < n && i < m_globals.size(); ++i) {
    if (!m_globals[i].fn) continue;
    TouchListener fn = m_globals[i].fn;
    if (fn(e)) return true;
  }
  return false;
}

bool Router::cancelActive(double timeMs) {
  if (!m_active) return false;
  dispatch(Phase::Cancelled, m_last.x, m_last.y, *m_active, timeMs);
  return true;
}

void Router::dispatch(Phase phase, double x, double y, int id, double timeMs) {
  if (m_active && *m_active != id) return;
  // Coordinates no screen can produce (non-finite, or millions of units away)
  // are dropped; the end of a touch still ends it, as a cancel where it last was,
  // so that a bad last event cannot leave the touch down for ever.
  const bool usable =
      std::isfinite(x) && std::isfinite(y) && std::abs(x) <= kFarthest && std::abs(y) <= kFarthest;
  if (!usable) {
    if (!m_active || !isEnd(phase)) return;
    phase = Phase::Cancelled;
    x = m_last.x;
    y = m_last.y;
  }
  m_last = {x, y};
  if (!m_active) {
    if (phase != Phase::Began) return;  // a move or end of a touch that never began here
    m_active = id;
    m_start = {x, y};
  } else if (phase == Phase::Began) {
    m_start = {x, y};
  }

  TouchEvent e;
  e.phase = phase;
  e.x = x;
  e.y = y;
  e.xStart = m_start.x;
  e.yStart = m_start.y;
  e.id = id;
  e.time = timeMs;

  Handle holder = focusOf(id);
  if (holder) {
    bool handled = deliver(holder, e);
    if (!handled) {
      e.parent = Handle{};
      deliverGlobal(e);
    }
  } else {
    // Snapshot the objects under the finger: listeners may add, remove or
    // restack objects; a removed one is skipped.
    std::vector<Handle> hits;
    m_display.hitTest({x, y}, hits);
    bool handled = false;
    for (Handle h : hits) {
      if (deliver(h, e)) {
        handled = true;
        break;
      }
    }
    if (!handled) handled = deliver(m_display.stage(), e);
    if (!handled) deliverGlobal(e);
  }

  if (isEnd(phase)) m_active.reset();
  std::erase_if(m_globals, [](const Global& g) { return !g.fn; });
}

}  // namespace core
