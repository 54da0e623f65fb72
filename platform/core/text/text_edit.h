// Editing a multi-line text as a note box does: UTF-8 text, a caret and an
// optional selection, the edits a keyboard makes (each reported as the note's
// Editing event), and the greedy line wrapping the box draws with. It knows no
// window or font: a backend feeds it keys and text, and measures characters
// for the wrapping.
//
// Positions are counted in characters (Unicode code points). The text is always
// valid UTF-8: input is repaired on the way in. Every operation costs at most time
// linear in the text's size; moves and single-character edits touch only the
// caret's neighbourhood (plus the copies of the text that an edit event carries).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services.h"

namespace core {

// `s` as valid UTF-8: each byte that does not start a well-formed sequence
// (stray continuation, overlong form, surrogate, above U+10FFFF, cut short)
// becomes U+FFFD; everything else is copied unchanged.
std::string repairUtf8(std::string_view s);

// The number of code points in valid UTF-8.
std::size_t countChars(std::string_view utf8);

// The code point starting at byte `i` of valid UTF-8 (i < size) and its length.
char32_t decodeAt(std::string_view utf8, std::size_t i, std::size_t* length);

class TextEdit {
 public:
  // A place in the text, as both a byte offset and a character index.
  struct Pos {
    std::size_t byte = 0;
    std::size_t chr = 0;
    bool operator==(const Pos&) const = default;
  };
  // What cut() returns: the text taken out and the event for the edit (none
  // when nothing was selected).
  struct CutResult {
    std::string text;
    std::optional<NoteInputEvent> event;
  };

  TextEdit() = default;

  const std::string& text() const { return text_; }
  std::size_t length() const { return length_; }  // in characters
  std::size_t caret() const { return caret_.chr; }
  Pos caretPos() const { return caret_; }
  bool hasSelection() const { return anchor_.byte != caret_.byte; }
  // The selected range, start before end; both equal the caret without a selection.
  Pos selectionStart() const { return anchor_.byte < caret_.byte ? anchor_ : caret_; }
  Pos selectionEnd() const { return anchor_.byte < caret_.byte ? caret_ : anchor_; }

  // Replaces the whole text (repaired, and cut to the maximum at a character's
  // start) with the caret at its end and no selection. Emits nothing: this is
  // the program setting the text, not an edit.
  void setText(std::string_view utf8);
  // The most bytes of UTF-8 the text may hold (none at first): an insert or a
  // paste that would pass it keeps only the whole characters that fit, as a
  // text field stops at its maximum. A text already longer is left as it is.
  void setMaxBytes(std::size_t bytes) { maxBytes_ = bytes; }
  std::size_t maxBytes() const { return maxBytes_; }
  // Moves the caret to character `chars` (clamped to the length); with `extend`
  // the selection grows from where it was anchored, else it is dropped.
  void setCaret(std::size_t chars, bool extend = false);

  // Edits. Each returns the Editing event for the change, or nothing when the
  // text did not change (backspace at the start, delete at the end, empty input).
  // Inserting and deleting replace the selection when there is one.
  std::optional<NoteInputEvent> insert(std::string_view utf8);
  std::optional<NoteInputEvent> newline() { return insert("\n"); }
  std::optional<NoteInputEvent> backspace();      // the character before the caret
  std::optional<NoteInputEvent> deleteForward();  // the character after the caret
  // Like insert, after turning CR LF and lone CR into LF and dropping NUL bytes,
  // which is what clipboards from other systems carry.
  std::optional<NoteInputEvent> paste(std::string_view text);
  std::string copy() const;  // the selected text, "" without a selection
  CutResult cut();

  // Caret moves. With `extend` the selection follows the caret; without, a
  // selection collapses (left/right stop at its start/end instead of moving).
  // Up and down go to the same column of the neighbouring line (lines split at
  // '\n'), or to its end when it is shorter; repeated up/down keep the column
  // they started from. Up on the first line goes to the start of the text, down
  // on the last to its end.
  void left(bool extend = false);
  void right(bool extend = false);
  void up(bool extend = false);
  void down(bool extend = false);
  void home(bool extend = false);  // start of the caret's line
  void end(bool extend = false);   // end of the caret's line
  void selectAll();

 private:
  std::optional<NoteInputEvent> replaceSelection(std::string_view repaired);
  Pos lineStartOf(Pos p) const;
  Pos lineEndOf(Pos p) const;
  // From `from`, forward over at most `chars` characters but not past `limit`.
  Pos advance(Pos from, std::size_t chars, std::size_t limitByte) const;
  void moveTo(Pos p, bool extend);

  std::string text_;
  std::size_t length_ = 0;
  Pos caret_;
  Pos anchor_;                         // the selection's other end; == caret_ when none
  std::optional<std::size_t> column_;  // the column up/down aim for
  std::size_t maxBytes_ = static_cast<std::size_t>(-1);
};

// One line of wrapped text: the half-open byte and character ranges it shows,
// without the '\n' that may end it.
struct VisualLine {
  std::size_t byteBegin = 0, byteEnd = 0;
  std::size_t charBegin = 0, charEnd = 0;
};

// Greedy wrapping of valid UTF-8 to `width`, `advance` giving each character's
// width. Lines break at '\n'; a line that would grow wider than `width` breaks
// after its last space or tab (spaces may hang past the edge), and a word wider
// than a line breaks between characters. A line always holds at least one
// character, so a width of zero or less gives one character a line. The empty
// text, and a text ending in '\n', end with an empty line.
std::vector<VisualLine> wrapLines(std::string_view text, double width,
                                  const std::function<double(char32_t)>& advance);

// The line that shows caret position `chars`: where one line ends and the next
// begins (a soft wrap), the later line. `lines` must be non-empty.
std::size_t lineOfChar(const std::vector<VisualLine>& lines, std::size_t chars);

}  // namespace core
