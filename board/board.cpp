/*
 * Resolves handles to drag records, maps touches into tableLayer's coordinates and keeps the list
 * of drawings that undo reads.
 */
#include "board/board.h"

#include <algorithm>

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

void noteDrawing(Board& b, Handle drawing) {
  // Keep the list from filling up with the dead entries of undone drawings.
  if (b.drawings.size() >= b.drawingsPruneAt) {
    std::erase_if(b.drawings, [&b](Handle h) { return !b.display().alive(h); });
    // With 20 live entries the next scan waits for 64, with 50 for 100, so scans stay rare even
    // when nothing is dead.
    b.drawingsPruneAt = std::max<std::size_t>(64, 2 * b.drawings.size());
  }
  b.drawings.push_back(drawing);
}

}  // namespace board
