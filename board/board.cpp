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

}  // namespace board
