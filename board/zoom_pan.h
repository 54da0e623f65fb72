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

// Two fingers on the board. Spread apart by kPinchRatio (and at least
// kPinchTravel of the content's height) from the narrowest they were, they
// zoom in as the magnifier does, the pan set so that the table point between
// them stays under them; pinched together as far from the widest they were
// while zoomed, they zoom out. While zoomed their centre pans the table as a
// finger does. The zoom in waits while the settings panel is open, as the
// magnifier is hidden then. A pinch may zoom in and out again within one
// gesture.
inline constexpr double kPinchRatio = 1.25;
inline constexpr double kPinchTravel = 0.06;
void attachPinch(Board& b);
void pinchTouch(Board& b, const core::GestureEvent& e);

}  // namespace board
