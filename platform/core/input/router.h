// Touch routing. A touch goes to the listeners of the visible objects under the
// finger in hit-test order (topmost first, then what lies beneath and the groups
// around it), then to the stage's listener, and — if none of them reported it as
// handled — to the global listeners. A focus holder (for one touch identity or
// for all touches) receives every later event of that touch in place of the hit
// test; if it does not handle the event, only the global listeners see it next.
//
// One touch at a time: while a touch is down, events of any other identity are
// dropped until it ends. The board keeps the state of a single touch in each
// handler, so a second finger must not reach it (the runtime's gestures take
// the fingers that land while one is down, see gestures.h).
#pragma once

#include <map>
#include <optional>
#include <vector>

#include "display/display.h"
#include "input/touch.h"

namespace core {

class Router {
 public:
  // Content coordinates beyond this distance from the origin come from no screen.
  static constexpr double kFarthest = 1e6;

  explicit Router(Display& display);

  // Routes one raw event in content coordinates. Non-finite or far-off
  // coordinates are dropped, but for an end or cancel of the touch that is down,
  // which is delivered as a cancel at its last position.
  void dispatch(Phase phase, double x, double y, int id, double timeMs);
  // Cancels the touch that is down, at its last position, as its own cancel
  // would; false when none is.
  bool cancelActive(double timeMs);

  // Global listeners run in the order added; the id removes one, also from
  // inside a dispatch.
  int addGlobalListener(TouchListener fn);
  void removeGlobalListener(int listenerId);

  // Focus for one touch identity, or for all touches. A null handle releases it.
  void setFocus(Handle holder, int touchId);
  void setFocus(Handle holder);
  // Releases the focus of this touch identity and the all-touches focus.
  void releaseFocus(int touchId);

  // Drops every global listener, every focus and the touch that is down.
  void reset();

  bool anyFocus() const;
  Handle focusOf(int touchId) const;  // the holder that events of this touch go to
  std::optional<int> activeTouch() const { return m_active; }

 private:
  bool deliver(Handle h, TouchEvent& e);
  bool deliverGlobal(TouchEvent& e);

  Display& m_display;
  std::map<int, Handle> m_focusById;
  Handle m_focusAll;
  struct Global {
    int id;
    TouchListener fn;
  };
  std::vector<Global> m_globals;
  std::vector<Handle> m_hits;
  int m_nextGlobal = 1;
  std::optional<int> m_active;
  Point m_start;
  Point m_last;
};

}  // namespace core
