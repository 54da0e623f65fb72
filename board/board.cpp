#include "board/board.h"

namespace board {

Draggable* Board::draggableOf(Handle h) {
  if (!h) return nullptr;
  if (h == aimingDot) return &aimingDotRecord;
  for (Draggable& d : balls) {
    if (d.obj == h) return &d;
  }
  return nullptr;
}

core::Point Board::onTable(const core::TouchEvent& e) {
  core::Point p{e.x, e.y};
  if (state.zoomLevel == 1) return p;
  core::Point local;
  return rt.display.toLocal(tableLayer, p, local) ? local : p;
}

}  // namespace board
