// Freehand drawing: in the draw mode each touch leaves one stroke group in
// tableLayer — a start dot, then a segment and a joint dot per accepted move.
// At the document's limits no stroke begins, or the stroke stops growing; the
// alert says so once, when that touch has ended.
#pragma once

#include "board/board.h"

namespace board {

// The global touch listener, and the touch observer that tells a limit met.
void registerFreehand(Board& b);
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
