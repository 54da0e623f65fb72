// Text editing and line wrapping for a note; see text_edit.h.
#include "text_edit.h"

#include <algorithm>

namespace core {

namespace {

// Bytes after the first of a UTF-8 character have the form 10xxxxxx, so in valid text a byte that
// fails this test starts a character.
bool isContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 sequence at s[i], or 0 when s[i] cannot
// start one.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  // Past the end this gives -1, which is in none of the ranges below, so a sequence cut short by
  // the end counts as malformed.
  auto at = [&](std::size_t k) -> int {
    return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : -1;
  };
  auto in = [](int b, int lo, int hi) { return b >= lo && b <= hi; };
  const int b0 = at(0);
  if (b0 < 0x80) return 1;
  // C0 and C1 are left out because they could only start overlong forms; they fall through to 0,
  // as stray continuation bytes do.
  if (in(b0, 0xC2, 0xDF)) return in(at(1), 0x80, 0xBF) ? 2 : 0;
  if (in(b0, 0xE0, 0xEF)) {
    const int lo = b0 == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
    const int hi = b0 == 0xED ? 0x9F : 0xBF;  // no surrogates
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) ? 3 : 0;
  }
  if (in(b0, 0xF0, 0xF4)) {
    const int lo = b0 == 0xF0 ? 0x90 : 0x80;  // no overlong forms
    const int hi = b0 == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    return in(at(1), lo, hi) && in(at(2), 0x80, 0xBF) && in(at(3), 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The longest start of valid UTF-8 `s` of at most `bytes` bytes that ends at a
// character's end.
std::string_view wholeCharacters(std::string_view s, std::size_t bytes) {
  // Otherwise s[bytes] is the first byte left out. If it is a continuation byte the cut would
  // split a character, so the cut moves back to that character's start: a two-byte character cut
  // at 1 is dropped whole.
  if (s.size() <= bytes) return s;
  while (bytes > 0 && isContinuation(static_cast<unsigned char>(s[bytes]))) --bytes;
  return s.substr(0, bytes);
}

}  // namespace

// Each byte that cannot start a sequence becomes one U+FFFD and reading resumes at the next byte.
// A replacement takes three bytes, so the result can be longer than the input.
std::string repairUtf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = sequenceLength(s, i);
    if (n == 0) {
      out += kReplacement;
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::size_t countChars(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8) n += !isContinuation(static_cast<unsigned char>(c));
  return n;
}

// Trusts its input: `i` must be the start of a character in valid UTF-8, since the length comes
// from the first byte alone. E2 82 AC gives 2, then 0x82, then 0x20AC, with length 3. `length` may
// be null.
char32_t decodeAt(std::string_view utf8, std::size_t i, std::size_t* length) {
  const auto b = [&](std::size_t k) -> char32_t {
    return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
  };
  const char32_t b0 = b(0);
  std::size_t n = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(k) & 0x3F);
  if (length) *length = n;
  return cp;
}

void TextEdit::setText(std::string_view utf8) {
  // Repair comes before the cut because it can lengthen the text.
  text_ = repairUtf8(utf8);
  text_.resize(wholeCharacters(text_, maxBytes_).size());
  length_ = countChars(text_);
  caret_ = anchor_ = {text_.size(), length_};
  column_.reset();
}

void TextEdit::setCaret(std::size_t chars, bool extend) {
  column_.reset();
  moveTo(advance({}, chars, text_.size()), extend);
}

// Every edit ends here, so the byte limit, the character count and the event are handled in one
// place. `repaired` must already be valid UTF-8. Text that does not fit is cut at a whole
// character; a selection is removed even if nothing of the new text fits.
std::optional<NoteInputEvent> TextEdit::replaceSelection(std::string_view repaired) {
  const Pos s = selectionStart(), e = selectionEnd();
  // What the maximum leaves room for once the selection is gone.
  const std::size_t kept = text_.size() - (e.byte - s.byte);
  // With a maximum of 10, 8 bytes of text and 3 of them selected, 5 are kept and 5 may come in.
  // The comparison keeps the unsigned subtraction from wrapping when the kept text already exceeds
  // the maximum.
  repaired = wholeCharacters(repaired, maxBytes_ > kept ? maxBytes_ - kept : 0);
  if (repaired.empty() && s.byte == e.byte) {
    anchor_ = caret_;
    return std::nullopt;
  }
  NoteInputEvent ev;
  ev.phase = NoteInputEvent::Phase::Editing;
  ev.newCharacters = std::string(repaired);
  ev.oldText = text_;
  ev.startPosition = static_cast<int>(s.chr);
  const std::size_t n = countChars(repaired);
  text_.replace(s.byte, e.byte - s.byte, repaired);
  // Adjusted by the difference, so the whole text need not be counted again.
  length_ = length_ - (e.chr - s.chr) + n;
  caret_ = anchor_ = {s.byte + repaired.size(), s.chr + n};
  column_.reset();
  ev.text = text_;
  return ev;
}

std::optional<NoteInputEvent> TextEdit::insert(std::string_view utf8) {
  // Without this an empty insertion would delete the selection.
  if (utf8.empty()) return std::nullopt;
  return replaceSelection(repairUtf8(utf8));
}

// With nothing selected, the anchor moves back over one whole character, making it the selection
// that replaceSelection() then deletes.
std::optional<NoteInputEvent> TextEdit::backspace() {
  if (!hasSelection()) {
    if (caret_.byte == 0) return std::nullopt;
    std::size_t p = caret_.byte - 1;
    while (p > 0 && isContinuation(static_cast<unsigned char>(text_[p]))) --p;
    anchor_ = {p, caret_.chr - 1};
  }
  return replaceSelection("");
}

std::optional<NoteInputEvent> TextEdit::deleteForward() {
  if (!hasSelection()) {
    if (caret_.byte == text_.size()) return std::nullopt;
    std::size_t n = 0;
    decodeAt(text_, caret_.byte, &n);
    anchor_ = {caret_.byte + n, caret_.chr + 1};
  }
  return replaceSelection("");
}

// Line ends become '\n' and NUL bytes are dropped: "a\r\nb\rc" pastes as "a\nb\nc". If nothing
// remains, the selection stays.
std::optional<NoteInputEvent> TextEdit::paste(std::string_view text) {
  std::string plain;
  plain.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') continue;
    if (c == '\r') {
      plain += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    plain += c;
  }
  if (plain.empty()) return std::nullopt;
  return replaceSelection(repairUtf8(plain));
}

std::string TextEdit::copy() const {
  const Pos s = selectionStart(), e = selectionEnd();
  return text_.substr(s.byte, e.byte - s.byte);
}

TextEdit::CutResult TextEdit::cut() {
  CutResult r;
  // Copied first, as the replacement takes the selection away.
  r.text = copy();
  if (hasSelection()) r.event = replaceSelection("");
  return r;
}

TextEdit::Pos TextEdit::lineStartOf(Pos p) const {
  // The search starts one byte before `p`, because a '\n' at `p` ends this line rather than the
  // one above. In "ab\ncd" from byte 4 it finds byte 2, so the line starts at 3. At byte 0 the
  // subtraction would wrap, hence the test.
  const std::size_t nl = p.byte == 0 ? std::string::npos : text_.rfind('\n', p.byte - 1);
  const std::size_t start = nl == std::string::npos ? 0 : nl + 1;
  return {start, p.chr - countChars(std::string_view(text_).substr(start, p.byte - start))};
}

TextEdit::Pos TextEdit::lineEndOf(Pos p) const {
  const std::size_t nl = text_.find('\n', p.byte);
  const std::size_t end = nl == std::string::npos ? text_.size() : nl;
  return {end, p.chr + countChars(std::string_view(text_).substr(p.byte, end - p.byte))};
}

// Stops at `limitByte` if the characters run out first, which is how up() and down() land at the
// end of a shorter line. The limit must be a character's start or the text's end, or the last step
// would pass it.
TextEdit::Pos TextEdit::advance(Pos from, std::size_t chars, std::size_t limitByte) const {
  while (chars > 0 && from.byte < limitByte) {
    std::size_t n = 0;
    decodeAt(text_, from.byte, &n);
    from.byte += n;
    ++from.chr;
    --chars;
  }
  return from;
}

void TextEdit::moveTo(Pos p, bool extend) {
  caret_ = p;
  if (!extend) anchor_ = p;
}

void TextEdit::left(bool extend) {
  column_.reset();
  // A plain arrow key with a selection only collapses it to the near edge; the caret goes no
  // further.
  if (!extend && hasSelection()) return moveTo(selectionStart(), false);
  if (caret_.byte == 0) return moveTo(caret_, extend);
  std::size_t p = caret_.byte - 1;
  while (p > 0 && isContinuation(static_cast<unsigned char>(text_[p]))) --p;
  moveTo({p, caret_.chr - 1}, extend);
}

void TextEdit::right(bool extend) {
  column_.reset();
  if (!extend && hasSelection()) return moveTo(selectionEnd(), false);
  moveTo(advance(caret_, 1, text_.size()), extend);
}

// Moves by lines between '\n's, not by wrapped lines. On the first line the caret goes to the
// start of the text, but the column is still remembered, so a following down() returns to it.
void TextEdit::up(bool extend) {
  const Pos start = lineStartOf(caret_);
  const std::size_t col = column_ ? *column_ : caret_.chr - start.chr;
  if (start.byte == 0) {
    moveTo({}, extend);
  } else {
    const Pos prevEnd{start.byte - 1, start.chr - 1};  // the '\n' ending the line above
    moveTo(advance(lineStartOf(prevEnd), col, prevEnd.byte), extend);
  }
  column_ = col;
}

// The remembered column outlives short lines: in "abcd\nx\nefgh" from after "d", the first down()
// stops after "x" and the second lands after "h", at column 4 again. Sideways moves and edits
// forget it.
void TextEdit::down(bool extend) {
  const std::size_t col = column_ ? *column_ : caret_.chr - lineStartOf(caret_).chr;
  const Pos end = lineEndOf(caret_);
  if (end.byte == text_.size()) {
    moveTo(end, extend);
  } else {
    const Pos next{end.byte + 1, end.chr + 1};
    const std::size_t nl = text_.find('\n', next.byte);
    moveTo(advance(next, col, nl == std::string::npos ? text_.size() : nl), extend);
  }
  column_ = col;
}

void TextEdit::home(bool extend) {
  column_.reset();
  moveTo(lineStartOf(caret_), extend);
}

void TextEdit::end(bool extend) {
  column_.reset();
  moveTo(lineEndOf(caret_), extend);
}

void TextEdit::selectAll() {
  column_.reset();
  anchor_ = {};
  caret_ = {text_.size(), length_};
}

// Fills each line greedily, with `advance` giving a character's width. Lines are half-open ranges:
// a '\n' lies in neither neighbour, while lines split by wrapping meet without a gap. Empty text
// gives one empty line, and a final '\n' gives an empty last line.
std::vector<VisualLine> wrapLines(std::string_view text, double width,
                                  const std::function<double(char32_t)>& advance) {
  std::vector<VisualLine> out;
  VisualLine line;
  std::size_t b = 0, c = 0;  // the character being placed
  double used = 0;           // width of the current line so far
  bool canBreak = false;     // whether the line has a space to break after
  std::size_t breakByte = 0, breakChar = 0;
  double usedAtBreak = 0;
  auto finish = [&](std::size_t endByte, std::size_t endChar) {
    line.byteEnd = endByte;
    line.charEnd = endChar;
    out.push_back(line);
    line = {endByte, endByte, endChar, endChar};
    canBreak = false;
  };
  while (b < text.size()) {
    std::size_t n = 0;
    const char32_t cp = decodeAt(text, b, &n);
    if (cp == '\n') {
      finish(b, c);
      // Replaces the start that finish() set, to step over the '\n'.
      line = {b + 1, b + 1, c + 1, c + 1};
      b += 1;
      c += 1;
      used = 0;
      continue;
    }
    const double w = advance(cp);
    if (cp == ' ' || cp == '\t') {
      // Blanks are placed without a width check, so they may hang past the edge and never begin a
      // line made by wrapping.
      used += w;
      b += n;
      c += 1;
      canBreak = true;
      breakByte = b;
      breakChar = c;
      usedAtBreak = used;
      continue;
    }
    // Two rounds at most: first back to the last space, then, if the word alone
    // is still too wide, right before this character.
    while (used + w > width && c > line.charBegin) {
      // At width 5 with characters 1 wide, "ab cdef" overflows at "e": the line ends after the
      // space, and `used` drops from 5 to 2, the width of the "cd" carried down. The loop's test
      // on charBegin lets a character wider than the whole line stand alone instead of looping
      // forever.
      if (canBreak) {
        finish(breakByte, breakChar);
        used -= usedAtBreak;
      } else {
        finish(b, c);
        used = 0;
      }
    }
    used += w;
    b += n;
    c += 1;
  }
  finish(b, c);
  return out;
}

std::size_t lineOfChar(const std::vector<VisualLine>& lines, std::size_t chars) {
  auto it = std::upper_bound(lines.begin(), lines.end(), chars,
                             [](std::size_t v, const VisualLine& l) { return v < l.charBegin; });
  return it == lines.begin() ? 0 : static_cast<std::size_t>(it - lines.begin()) - 1;
}

}  // namespace core
