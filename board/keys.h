// The desktop keys of the board: Ctrl+S saves the screen, Ctrl+Z takes back
// the newest change of any kind and Ctrl+Shift+Z or Ctrl+Y does it again
// (undo.h), Escape closes the open note box, or else the settings panel. None
// acts while a touch is down. The backend sends none of them under an alert,
// and only Escape while the note box has the keyboard.
#pragma once

#include "board/board.h"
#include "input/shortcuts.h"

namespace board {

void attachKeys(Board& b);  // a step of the board's creation
void onShortcut(Board& b, core::Shortcut s);

}  // namespace board
