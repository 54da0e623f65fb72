#include "board/shot_lines.h"

namespace board {

// Placeholder until the shot-line unit lands.
void makeTargetSpin(Board&) {}
void registerCueShot(Board&) {}
bool cueShot(Board&, core::TouchEvent&) {
  return false;
}
void undoLines(Board&) {}
void endInterruptedShot(Board&) {}

}  // namespace board
