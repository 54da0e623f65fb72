// Ball dragging, guide lines and the aim indicator. One listener drags every ball
// and the aiming dot; four faint guides cross at a ball dragged in the normal
// view, a grid shows while one is dragged in the zoomed view.
#pragma once

#include "board/board.h"

namespace board {

void buildGuides(Board& b);          // guideHorizontal in its holder, then the other three
void buildGrid(Board& b);            // gridImage in tableLayer, hidden
void buildAimIndicator(Board& b);    // aimImage and aimingDot in aimLayer
void attachBallListeners(Board& b);  // dragBall on each of the 35 balls

// The touch listener of the balls and the aiming dot; true when it acted. A
// ball's move is stored as its legal position only while its centre lies in the
// content area on the screen (edges included); the end of a drag puts it there.
bool dragBall(Board& b, core::TouchEvent& e);

// Holds the aiming dot's centre inside its box, x from cx + 160 to cx + 200 and
// y from cy + 120 to cy + 160, both cut to the content area; the last duty of
// each frame.
void clampAimingDot(Board& b);
// Where the clamp puts a dot at `p`: the nearest point of its box (a NaN
// coordinate stays NaN).
core::Point inAimingDotBox(const Board& b, core::Point p);

}  // namespace board
