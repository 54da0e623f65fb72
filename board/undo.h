// Undo and redo on the board. Every change to the sketch is a step of the
// history of the sketch open in the library (history.h): a ball or the aiming
// dot placed, a stroke, a shot line, a stroke or line taken back by its
// button, the table picked, "Undo All (Reset)", and the note each time its box
// closes. A change is taken as it settles: when a touch ends (a cancelled one
// too, at the next frame), when the note box gives up the keyboard, and at a
// reset; it is the document as it stands against the newest state recorded,
// so whatever a touch did is one step and a touch that changed nothing is none.
// Undo shows the state before the newest step, redo the one after; a new
// change after an undo drops what redo would have given. A state is shown by
// reading its document and putting it on the board as opening a sketch does,
// so every part of the board is rebuilt from it; the mode, the zoom, the panel
// and the note box's place stay as they are.
//
// Reached by Ctrl+Z and Ctrl+Shift+Z / Ctrl+Y (keys.h), by a quick tap of two
// fingers (undo) or three (redo), and by the banner after a reset.
#pragma once

#include <memory>
#include <string>

#include "board/board.h"
#include "board/history.h"

namespace board {

// A tap of several fingers: lifted within kTapMs of the second finger's
// landing, no finger farther than kTapTravel of the content's height from
// where it landed (less than a pinch needs to zoom, kPinchTravel).
inline constexpr double kTapMs = 350;
inline constexpr double kTapTravel = 0.03;

// A step of the board's creation: the board as built is where its history
// starts; watches the touches and the gestures.
void attachHistory(Board& b);
// The board now shows a sketch opened from the library (or a picture's): the
// history of the sketch open is taken up from here at the next change or
// undo; one the sketch had since this run began goes on, with this state as a
// step of its own when it is not the state it had reached.
// `document` is the board's, as written now.
void historyOpened(Board& b, std::string document);

// The history the board records into: that of the library's open sketch. A
// sketch given an id after the board began (a fresh board's first save) keeps
// the history begun under the old one.
History& boardHistory(Board& b);

// Takes the board's document into its history when it differs from the
// current state. While the note is being typed (its box open or holding the
// keyboard) a changed note is a step of its own before the rest. True when a
// step was kept.
bool recordChange(Board& b);
// Takes back the newest change (one not yet recorded, such as the note being
// typed, first counts as one); false when there is none. Not while a touch is
// down.
bool undoChange(Board& b);
// Does the change undone last again; false when there is none. Not while a
// touch is down.
bool redoChange(Board& b);

// Puts the state `document` on the board in place of its sketch: strokes and
// shot lines made anew, balls, the aiming dot, the table, the stacking and the
// note set. Nothing when it does not read.
void showState(Board& b, const std::string& document);

// The gesture listener: a tap of two or three fingers undoes or redoes; the
// change of a touch that the gesture cancelled is kept unless it was a tap.
void historyGesture(Board& b, const core::GestureEvent& e);

}  // namespace board
