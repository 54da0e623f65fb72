#include "board/ball_set.h"

namespace board {

// Placeholder until the ball-set unit lands.
core::Point rackPlace(const Board& b, int rackIndex) {
  return {b.cx - 230 + rackIndex * kRackStep, b.cy + 130};
}
void buildBallSet(Board&) {}
void followLabels(Board&) {}
void sizeBall(Board&, Handle) {}
void sizeAllBalls(Board&) {}
void rackAll(Board&) {}

}  // namespace board
