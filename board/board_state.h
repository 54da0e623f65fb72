// The board state: one record shared by every board handler, made when the board
// scene is created and never reset as a whole.
#pragma once

#include <vector>

#include "display/handle.h"

namespace board {

struct BoardState {
  int zoomLevel = 1;                  // 1: normal view; 2: the table layer doubled
  bool freehandEnabled = false;       // freehand drawing acts
  bool ballsLocked = false;           // balls cannot be dragged and tray balls are hidden
  bool shotLinesEnabled = false;      // shot-line drawing acts
  bool panelShown = true;             // the settings panel is shown; only ever flipped
  std::vector<core::Handle> strokes;  // freehand stroke groups, oldest first
};

}  // namespace board
