#include "board/freehand.h"

namespace board {

// Placeholder until the freehand unit lands.
void registerFreehand(Board&) {}
bool drawFreehand(Board&, core::TouchEvent&) {
  return true;
}
void drawSegment(Board&) {}
void undoDraw(Board&) {}
void endInterruptedStroke(Board&) {}

}  // namespace board
