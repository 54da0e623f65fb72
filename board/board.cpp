/*
 * Finds drag records by handle, maps touches into the table layer, and holds an alert back until
 * no touch is down.
 */
#include "board/board.h"

#include <utility>

namespace board {

Draggable* Board::draggableOf(Handle h) {
  // An empty handle would otherwise match a record not yet filled.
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

void tellAtTouchEnd(Notice& n, const char* title, const char* message) {
  if (!n.title.empty()) return;
  n.title = title;
  n.message = message;
}

void showNoticeAfterTouch(Board& b, Notice& n) {
  if (n.title.empty() || b.rt.router.activeTouch()) return;
  // Emptied before the alert shows, so a nested call cannot repeat it.
  const Notice told = std::exchange(n, Notice{});
  b.rt.services.alerts.show(told.title, told.message, {"OK"});
}

}  // namespace board
