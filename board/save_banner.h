// The save banner: a bar across the top of the board that says the sketch
// cannot be kept ("Cannot save this sketch: the disk is full") while the
// library's writes fail, and goes once one succeeds. The board goes on working
// meanwhile; the library keeps the document and tries again.
#pragma once

#include <string>

#include "board/board.h"

namespace board {

inline constexpr const char* kCannotSave = "Cannot save this sketch: ";

// Builds the banner (hidden unless a save already fails) above every layer of
// the board, and has the library tell it of each change.
void buildSaveBanner(Board& b);
// Shows the banner for `problem`, or hides it when `problem` is empty.
void showSaveProblem(Board& b, const std::string& problem);

}  // namespace board
