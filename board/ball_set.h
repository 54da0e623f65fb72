// Ball set and rack: the 35 balls and 4 letter labels, made once and never
// removed; the per-frame label and size rules; and the re-rack of a reset.
#pragma once

#include "board/board.h"

namespace board {

inline constexpr double kBallSize = 16;  // loaded size, before the first frame
inline constexpr double kGhostAlpha = 0.5;
inline constexpr double kRackStep = 24;
// The tray line of the 320-high content areas, where it is table-layer y 280.
// The sketch document still writes a ball's place against it.
inline constexpr double kTrayLine = 280;
// How far the tray line lies below the content centre: 10 above the rack row,
// 10 below the bottom cushion's nose (cy + 117), so a ball frozen to that
// cushion (centre cy + 108) is on the table on every content area.
inline constexpr double kTrayLineBelowCentre = 120;
inline constexpr double kTrayBallSize = 26;
inline constexpr double kTableBallSize = 18;

// What tells the 35 balls apart, by their slot in Board::balls: the kind, the
// ghost flag and, for the ghost cue balls, the letter "a" to "d".
struct BallIdentity {
  std::string kind;
  bool ghost = false;
  std::string letter;
};
using BallCatalogue = std::array<BallIdentity, 35>;
const BallCatalogue& ballCatalogue();
// The picture of the ball in `slot` of Board::balls (0..34; a ghost shows its
// solid ball's picture at kGhostAlpha).
const char* ballPicture(int slot);

// The table-layer y at and below which a ball is in the tray: cy + 120, y 280 on
// the 320-high areas and 300 on the 480 × 360 one; the same at both zoom levels.
double trayLine(const Board& b);

// Rack place of an index (0..15) for this board's centre.
core::Point rackPlace(const Board& b, int rackIndex);

// Makes the balls, the labels and (at its place in the stack) the spin target,
// on top of tableLayer.
void buildBallSet(Board& b);

// Each label onto its ghost cue ball.
void followLabels(Board& b);
// Tray or table size for one ball or label, and the tray's visibility rule.
void sizeBall(Board& b, Handle h);
// sizeBall over the 39 objects in their fixed order.
void sizeAllBalls(Board& b);
// Every ball back to its rack place, raised in the rack order.
void rackAll(Board& b);

}  // namespace board
