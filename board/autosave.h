// Autosave: after every change that settles (a touch ends, the note is edited
// or its box closes, a key undoes), the board's sketch document goes to the
// library's open sketch within a second, so that a closed or killed app can
// continue the sketch.
#pragma once

#include "board/board.h"
#include "board/sketch_document.h"

namespace board {

inline constexpr double kAutosaveDelayMs = 100;

// Watches the board's touches; a step of the board's creation.
void attachAutosave(Board& b);
// A change settled: the document is written kAutosaveDelayMs later (several
// changes in that time make one write).
void sketchSettled(Board& b);
// Writes the document now if it differs from the last one written, into the
// library's open sketch (a new one when none is open). While a touch is down
// nothing is written: its end settles again.
void autosaveNow(Board& b);
// Puts a kept sketch on the fresh board and counts it as already written.
void continueSketch(Board& b, const Sketch& s);

}  // namespace board
