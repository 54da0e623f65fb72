// The desktop keys of the board: Ctrl+S saves the screen, Ctrl+Z takes back
// the newest stroke or shot line (whichever came last), Escape closes the open
// note box, or else the settings panel. None acts while a touch is down.
#pragma once

#include "board/board.h"
#include "input/shortcuts.h"

namespace board {

void attachKeys(Board& b);  // a step of the board's creation
void onShortcut(Board& b, core::Shortcut s);
// Removes the newest stroke or finished shot line; false when there is none.
bool undoNewest(Board& b);

}  // namespace board
