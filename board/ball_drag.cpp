#include "board/ball_drag.h"

namespace board {

// Placeholder until the ball-drag unit lands.
void buildGuides(Board&) {}
void buildGrid(Board&) {}
void buildAimIndicator(Board&) {}
void attachBallListeners(Board&) {}
bool dragBall(Board&, core::TouchEvent&) {
  return false;
}
void clampAimingDot(Board&) {}

}  // namespace board
