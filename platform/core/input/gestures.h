// Several fingers at once. One finger by itself is a touch and goes to the
// router as ever. A second finger that lands while one is down starts a
// gesture: the touch that was down is cancelled first (its listeners end it as
// they end any cancelled touch), and from then until the last finger is lifted
// no finger's event reaches the router. The gesture listeners see the fingers
// together instead: where they are (their centre), how far apart (their span),
// and, at the end, the gesture as a whole (the most fingers at once, how long
// it lasted, how far a finger travelled), from which a quick tap of several
// fingers can be told apart from a pinch or a drag.
//
// Limits: at most kMostFingers fingers are followed; further ones are dropped.
// Coordinates no screen can produce (non-finite, or beyond Router::kFarthest)
// move nothing; the end of a finger still ends it, where it last was.
#pragma once

#include <functional>
#include <vector>

#include "display/geometry.h"
#include "input/touch.h"

namespace core {

struct GestureEvent {
  // Began when the second finger lands, Moved for every later event, Ended
  // (Cancelled if any of its fingers was cancelled) when the last one lifts.
  Phase phase = Phase::Began;
  int fingers = 0;         // fingers down after this event (0 at the end)
  Point centre;            // the mean of their positions (at the end: the last finger's)
  double span = 0;         // their mean distance from the centre; 0 for one finger
  bool regrouped = false;  // a finger landed or lifted: centre and span jumped
  // The gesture so far.
  int mostFingers = 0;   // the most fingers down at once
  double startTime = 0;  // ms, when the second finger landed
  double time = 0;       // ms, this event's time
  double travel = 0;     // the farthest any finger has gone from where it landed
};

using GestureListener = std::function<void(const GestureEvent&)>;

class Gestures {
 public:
  static constexpr int kMostFingers = 10;

  // Takes one raw finger event. False: a finger by itself, for the router.
  // True: the gesture took it and told its listeners; when this event starts
  // the gesture, `interrupt` runs first, to cancel the touch that was down.
  bool take(Phase phase, double x, double y, int id, double timeMs,
            const std::function<void()>& interrupt);

  // Listeners run in the order added; the id removes one, also from inside one.
  int addListener(GestureListener fn);
  void removeListener(int listenerId);

  // Forgets every finger and every listener.
  void reset();

  bool active() const { return m_active; }
  int fingersDown() const { return static_cast<int>(m_fingers.size()); }

 private:
  struct Finger {
    int id;
    Point landed;
    Point at;
  };
  Finger* find(int id);
  void emit(Phase phase, bool regrouped, double timeMs);

  std::vector<Finger> m_fingers;
  bool m_active = false;
  bool m_cancelled = false;
  int m_most = 0;
  double m_start = 0;
  double m_travel = 0;
  Point m_lastCentre;
  struct Listener {
    int id;
    GestureListener fn;
  };
  std::vector<Listener> m_listeners;
  int m_nextListener = 1;
};

}  // namespace core
