// Freehand drawing: in the draw mode each touch leaves one stroke group in
// tableLayer — a start dot, then a segment and a joint dot per accepted move.
#pragma once

#include "board/board.h"

namespace board {

void registerFreehand(Board& b);  // the global touch listener
bool drawFreehand(Board& b, core::TouchEvent& e);
void drawSegment(Board& b);
void undoDraw(Board& b);
// A finished stroke through `points` (the start dot, then a segment and a dot per
// further point), made on top of tableLayer and appended to strokes.
Handle restoreStroke(Board& b, const std::vector<core::Point>& points, core::Color color,
                     double width);
// Ends a stroke whose touch is still down once the draw mode is off.
void endInterruptedStroke(Board& b);

}  // namespace board
