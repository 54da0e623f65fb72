// Notes, screen save and the board reset.
#pragma once

#include "board/board.h"

namespace board {

inline constexpr double kParkedNoteX = -3450;

// The note box, parked, and the first, empty note label.
void buildNoteBox(Board& b);
void toggleNoteBox(Board& b);
void onNoteInput(Board& b, const core::NoteInputEvent& e);
// A fresh label with the note's text on top of tableLayer; hidden while the box is open.
void rebuildNoteLabel(Board& b);
void saveScreen(Board& b);
void resetBoard(Board& b);
void clearBoard(Board& b);

}  // namespace board
