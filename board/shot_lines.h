// Shot lines: in the line mode a drag lays one straight line from where the
// finger went down to where it was lifted, with the spin target under the finger.
// At the most lines a document holds no line is laid; the alert says so once,
// when that touch has ended.
#pragma once

#include "board/board.h"

namespace board {

// The spin target, made at its place in the ball stack.
void makeTargetSpin(Board& b);
// The stage's touch listener, and the touch observer that tells a limit met.
void registerCueShot(Board& b);
bool cueShot(Board& b, core::TouchEvent& e);
void undoLines(Board& b);
// A finished shot line from `from` to `to`, the newest in shotLineLayer.
Handle restoreShotLine(Board& b, core::Point from, core::Point to);
// Ends a line whose touch is still down once the line mode is off.
void endInterruptedShot(Board& b);

}  // namespace board
