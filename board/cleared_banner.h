// The banner after "Undo All (Reset)": "Board cleared" and an "Undo" button,
// over the lower half of the table (the sketch is gone from there; the save
// banner keeps the top, under the toolbar, and the tray stays clear) for
// kClearedBannerMs. Its "Undo" takes the reset
// back; another change, an undo or a redo before then takes the banner away.
#pragma once

#include "board/board.h"

namespace board {

inline constexpr double kClearedBannerMs = 5000;
inline constexpr const char* kClearedText = "Board cleared";

// Builds the banner, hidden, above every layer of the board.
void buildClearedBanner(Board& b);
// Shows the banner (above anything made since) for kClearedBannerMs from now.
void showClearedBanner(Board& b);
// Hides the banner; nothing when it is hidden.
void hideClearedBanner(Board& b);

}  // namespace board
