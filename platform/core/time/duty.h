// What a timer or per-frame callback is for, which decides whether a loop with
// nothing else to do must still run it.
#pragma once

namespace core {

enum class Duty {
  // Runs on its own schedule whatever else happens (an animation, a countdown):
  // it keeps the loop running.
  Always,
  // Only makes the display follow the state (a layout pass, a poll of the
  // state that sets what shows): run again with nothing changed in between, it
  // changes nothing. A loop at rest need not run it until something changes.
  Follows,
};

}  // namespace core
