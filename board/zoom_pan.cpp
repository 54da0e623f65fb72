#include "board/zoom_pan.h"

namespace board {

// Placeholder until the zoom unit lands: the board builds and nothing zooms.
void toggleZoom(Board&) {}
void attachPanListener(Board&) {}
bool tableTouch(Board&, core::TouchEvent&) {
  return false;
}
Handle newTrackDot(Board&, core::TouchEvent&) {
  return {};
}
core::Point centroidOf(const Board&, const std::vector<Handle>&) {
  return {};
}
void applyPanLimits(Board&) {}

}  // namespace board
