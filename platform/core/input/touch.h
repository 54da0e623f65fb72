// A touch event as the listeners see it.
#pragma once

#include "display/handle.h"

namespace core {

enum class Phase { Began, Moved, Ended, Cancelled };

struct TouchEvent {
  Phase phase = Phase::Began;
  double x = 0;  // content coordinates
  double y = 0;
  double xStart = 0;  // where this touch began
  double yStart = 0;
  int id = 0;       // touch identity: the mouse is 0, fingers keep their own
  double time = 0;  // milliseconds on the platform clock
  Handle target;    // the object whose listener runs (the stage for stage and global listeners)
  Handle parent;    // free for listeners that forward the event (the pan's tracking point)
};

inline bool isEnd(Phase p) {
  return p == Phase::Ended || p == Phase::Cancelled;
}

}  // namespace core
