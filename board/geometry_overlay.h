// What the board works out from the balls and the lines and draws over the
// table for the player to read: for each shot line that starts on a cue ball
// and meets a real object ball, a thin aim line from the cue ball's centre to
// the ghost ball, the ghost ball, the object ball's path, the tangent line
// (the stunned cue ball's path), the rolling cue ball's path (dotted) and the
// cut angle, each path followed by the ball's centre off one cushion (dashed
// after the rebound) into a pocket, to a ball (a dashed contact circle there)
// or to the next cushion; and, while a ball is dragged on the table, its place
// in diamonds. Nothing of it is kept: each frame it is worked out afresh from
// the current ball places and lines, and the drawing is redone only when what
// it shows changed. It lies in two groups of its own in tableLayer, above the
// shot lines and the grid and beneath the balls, and takes no touches.
#pragma once

#include "board/board.h"

namespace board {

// Makes shotGeometryLayer and diamondLayer (with diamondLabel, hidden) on top of
// tableLayer. Makes nothing while shotGeometryOn is false.
void buildGeometryOverlay(Board& b);

// The last duty of each frame: the figures of all shot lines, then the diamond
// label. Does nothing on a board made without them.
void refreshGeometryOverlay(Board& b);

}  // namespace board
