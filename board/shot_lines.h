// Shot lines: in the line mode a drag lays one straight line from where the
// finger went down to where it was lifted, with the spin target under the finger.
#pragma once

#include "board/board.h"

namespace board {

// The spin target, made at its place in the ball stack.
void makeTargetSpin(Board& b);
void registerCueShot(Board& b);  // the stage's touch listener
bool cueShot(Board& b, core::TouchEvent& e);
void undoLines(Board& b);
// Ends a line whose touch is still down once the line mode is off.
void endInterruptedShot(Board& b);

}  // namespace board
