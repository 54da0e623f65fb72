// Zoom and pan: the magnifier doubles tableLayer about its origin; while zoomed
// a drag on the table pans it, and each frame keeps the pan within its limits.
#pragma once

#include <vector>

#include "board/board.h"

namespace board {

void toggleZoom(Board& b);
void attachPanListener(Board& b);
// The table layer's listener; true when it handled the event.
bool tableTouch(Board& b, core::TouchEvent& e);
// Makes a tracking point for a begin that reached the table layer; it holds the touch.
Handle newTrackDot(Board& b, core::TouchEvent& e);
core::Point centroidOf(const Board& b, const std::vector<Handle>& points);
// x within [-1500, 800], y within [-1200, 200]; run each frame at zoom level 2.
void applyPanLimits(Board& b);

}  // namespace board
