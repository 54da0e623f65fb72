#include "text_edit.h"

#include <gtest/gtest.h>

namespace {

using core::TextEdit;
using Phase = core::NoteInputEvent::Phase;

void expectEdit(const std::optional<core::NoteInputEvent>& ev, const std::string& inserted,
                const std::string& before, int start, const std::string& after) {
  ASSERT_TRUE(ev.has_value());
  EXPECT_EQ(ev->phase, Phase::Editing);
  EXPECT_EQ(ev->newCharacters, inserted);
  EXPECT_EQ(ev->oldText, before);
  EXPECT_EQ(ev->startPosition, start);
  EXPECT_EQ(ev->text, after);
}

TEST(TextEdit, TypingReportsEachInsertionInCharacters) {
  TextEdit t;
  expectEdit(t.insert("a"), "a", "", 0, "a");
  expectEdit(t.insert("é"), "é", "a", 1, "aé");
  expectEdit(t.insert("🎱"), "🎱", "aé", 2, "aé🎱");
  expectEdit(t.newline(), "\n", "aé🎱", 3, "aé🎱\n");
  EXPECT_EQ(t.caret(), 4u);
  EXPECT_EQ(t.length(), 4u);
  t.setCaret(1);
  expectEdit(t.insert("xy"), "xy", "aé🎱\n", 1, "axyé🎱\n");
  EXPECT_EQ(t.caret(), 3u);
  EXPECT_FALSE(t.insert("").has_value());
}

TEST(TextEdit, BackspaceAndDeleteRemoveOneWholeCharacter) {
  struct Case {
    const char* text;
    std::size_t caret;
    bool forward;
    const char* after;
    int start;
  } cases[] = {
      {"aé", 2, false, "a", 1},         // two-byte character
      {"a🎱", 2, false, "a", 1},         // four-byte character
      {"€", 1, false, "", 0},           // three-byte character, text empties
      {"🎱é", 1, false, "é", 0},         // in the middle, before a multi-byte one
      {"é🎱x", 0, true, "🎱x", 0},        // forward from the start
      {"é🎱x", 1, true, "éx", 1},        // forward over four bytes
      {"ab\ncd", 3, false, "abcd", 2},  // joins lines
  };
  for (const auto& c : cases) {
    TextEdit t;
    t.setText(c.text);
    t.setCaret(c.caret);
    auto ev = c.forward ? t.deleteForward() : t.backspace();
    SCOPED_TRACE(c.text);
    expectEdit(ev, "", c.text, c.start, c.after);
    EXPECT_EQ(t.caret(), static_cast<std::size_t>(c.start));
    EXPECT_EQ(t.length(), core::countChars(c.after));
  }

  TextEdit t;
  t.setText("é");
  t.setCaret(0);
  EXPECT_FALSE(t.backspace().has_value());  // nothing before the caret
  t.setCaret(1);
  EXPECT_FALSE(t.deleteForward().has_value());  // nothing after it
  EXPECT_EQ(t.text(), "é");
}

// Moves as letters (L R U D H E, lower case extends the selection), then "|" is
// typed: the result shows where the caret went and that its byte and character
// positions agree.
TEST(TextEdit, CaretMovesAcrossMultiByteCharactersAndLines) {
  const std::string text = "aé🎱\nxy\n€€€€";
  struct Case {
    const char* moves;
    const char* result;
  } cases[] = {
      {"", "aé🎱\nxy\n€€€€|"},
      {"L", "aé🎱\nxy\n€€€|€"},
      {"RRR", "aé🎱\nxy\n€€€€|"},  // stays at the end
      {"U", "aé🎱\nxy|\n€€€€"},    // column 4 on a line of 2: its end
      {"UU", "aé🎱|\nxy\n€€€€"},   // the column is remembered, line of 3
      {"UUD", "aé🎱\nxy|\n€€€€"},
      {"UUDD", "aé🎱\nxy\n€€€€|"},  // back to column 4
      {"LLUU", "aé|🎱\nxy\n€€€€"},
      {"UUU", "|aé🎱\nxy\n€€€€"},  // up from the first line: the start
      {"H", "aé🎱\nxy\n|€€€€"},
      {"HL", "aé🎱\nxy|\n€€€€"},  // left over a line break
      {"UUHR", "a|é🎱\nxy\n€€€€"},
      {"UUHRRRR", "aé🎱\n|xy\n€€€€"},  // right over a line break
      {"HUUUUD", "aé🎱\n|xy\n€€€€"},
      {"UUHE", "aé🎱|\nxy\n€€€€"},
      {"LLLLLLLLLLLLLL", "|aé🎱\nxy\n€€€€"},  // stays at the start
      {"llR", "aé🎱\nxy\n€€€€|"},             // right collapses to the selection's end
      {"llL", "aé🎱\nxy\n€€|€€"},             // left collapses to its start
      {"uUR", "aé🎱\n|xy\n€€€€"},             // up without shift drops the selection
  };
  for (const auto& c : cases) {
    TextEdit t;
    t.setText(text);
    for (const char* m = c.moves; *m; ++m) {
      const bool extend = *m >= 'a';
      switch (*m & ~0x20) {
        case 'L':
          t.left(extend);
          break;
        case 'R':
          t.right(extend);
          break;
        case 'U':
          t.up(extend);
          break;
        case 'D':
          t.down(extend);
          break;
        case 'H':
          t.home(extend);
          break;
        case 'E':
          t.end(extend);
          break;
      }
    }
    t.insert("|");
    EXPECT_EQ(t.text(), c.result) << "moves " << c.moves;
  }
}

TEST(TextEdit, SelectionIsCopiedCutAndReplaced) {
  TextEdit t;
  t.setText("héllo wörld");
  t.setCaret(6);
  for (int i = 0; i < 5; ++i) t.right(true);
  EXPECT_EQ(t.copy(), "wörld");
  EXPECT_EQ(t.selectionStart().chr, 6u);
  EXPECT_EQ(t.selectionEnd().chr, 11u);
  expectEdit(t.insert("🎱"), "🎱", "héllo wörld", 6, "héllo 🎱");
  EXPECT_FALSE(t.hasSelection());
  EXPECT_EQ(t.caret(), 7u);

  // A selection made backwards (anchor after the caret) is the same range.
  t.setCaret(5);
  t.setCaret(1, true);
  EXPECT_EQ(t.copy(), "éllo");
  auto cut = t.cut();
  EXPECT_EQ(cut.text, "éllo");
  expectEdit(cut.event, "", "héllo 🎱", 1, "h 🎱");
  EXPECT_TRUE(t.cut().text.empty());
  EXPECT_FALSE(t.cut().event.has_value());  // nothing selected: no edit

  t.selectAll();
  EXPECT_EQ(t.copy(), "h 🎱");
  expectEdit(t.backspace(), "", "h 🎱", 0, "");
  EXPECT_EQ(t.length(), 0u);

  t.setText("ab");
  t.selectAll();
  expectEdit(t.deleteForward(), "", "ab", 0, "");
}

TEST(TextEdit, PasteNormalisesLineEndsAndReplacesTheSelection) {
  TextEdit t;
  t.setText("[x]");
  t.setCaret(1);
  t.setCaret(2, true);
  const std::string clip("a\r\nb\rc\0d\xff", 9);
  expectEdit(t.paste(clip), "a\nb\ncd\xEF\xBF\xBD", "[x]", 1, "[a\nb\ncd\xEF\xBF\xBD]");
  EXPECT_EQ(t.caret(), 8u);
  EXPECT_FALSE(t.paste(std::string("\0", 1)).has_value());
  EXPECT_FALSE(t.paste("").has_value());
}

TEST(TextEdit, EditsStopAtTheMaximumInWholeCharacters) {
  TextEdit t;
  t.setMaxBytes(6);
  expectEdit(t.insert("abcé"), "abcé", "", 0, "abcé");  // 5 bytes
  EXPECT_FALSE(t.insert("🎱")) << "four bytes do not fit in one: no edit";
  expectEdit(t.insert("xy"), "x", "abcé", 4, "abcéx");  // at the limit
  EXPECT_FALSE(t.insert("z")) << "one past it";
  EXPECT_FALSE(t.paste("z\r\n"));
  EXPECT_FALSE(t.newline());
  EXPECT_EQ(t.text(), "abcéx");

  // A selection makes room for what replaces it, up to the same maximum.
  t.setCaret(1);
  t.setCaret(3, true);  // "bc"
  expectEdit(t.paste("1\r\n23"), "1\n", "abcéx", 1, "a1\néx");
  t.setCaret(0);
  t.setCaret(2, true);  // "a1"
  expectEdit(t.insert("é🎱"), "é", "a1\néx", 0, "é\néx");
  expectEdit(t.backspace(), "", "é\néx", 0, "\néx");
  // Room again once a character is taken out.
  expectEdit(t.insert("ü🎱"), "ü", "\néx", 0, "ü\néx");

  t.setText("0123456789");
  EXPECT_EQ(t.text(), "012345") << "a text set by the program is cut too";
  t.setText("01234é");
  EXPECT_EQ(t.text(), "01234") << "at a character's start";
}

TEST(TextEdit, InvalidUtf8IsRepairedBytewise) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Case {
    std::string in, out;
  } cases[] = {
      {"\xff", r},
      {"a\x80z", "a" + r + "z"},                 // stray continuation byte
      {"\xC0\xAF", r + r},                       // overlong '/'
      {"\xE0\x80\xAF", r + r + r},               // overlong, three bytes
      {"\xED\xA0\x80", r + r + r},               // a surrogate
      {"\xE2\x82", r + r},                       // cut short at the end
      {"\xE2\x82z", r + r + "z"},                // cut short in the middle
      {"\xF4\x90\x80\x80", r + r + r + r},       // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},  // U+10FFFF itself is fine
      {"é€🎱", "é€🎱"},                            // valid text is untouched
      {r, r},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::repairUtf8(c.in), c.out) << testing::PrintToString(c.in);
    TextEdit t;
    expectEdit(t.insert(c.in), c.out, "", 0, c.out);
    EXPECT_EQ(t.caret(), core::countChars(c.out));
    t.setText("a" + c.in);
    EXPECT_EQ(t.text(), "a" + c.out);
    EXPECT_EQ(t.length(), 1 + core::countChars(c.out));
  }
}

// One unit a character; the lines are given as the text they show.
std::vector<std::string> wrapped(const std::string& text, double width) {
  std::vector<std::string> out;
  for (const auto& l : core::wrapLines(text, width, [](char32_t) { return 1.0; })) {
    EXPECT_EQ(l.charEnd - l.charBegin,
              core::countChars(text.substr(l.byteBegin, l.byteEnd - l.byteBegin)));
    out.push_back(text.substr(l.byteBegin, l.byteEnd - l.byteBegin));
  }
  return out;
}

TEST(WrapLines, BreaksAtSpacesNewlinesAndInsideLongWords) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    double width;
    V lines;
  } cases[] = {
      {"", 5, {""}},
      {"abc def", 5, {"abc ", "def"}},
      {"abcde", 5, {"abcde"}},  // exactly fits
      {"abcdefghij", 5, {"abcde", "fghij"}},
      {"abc defghijkl", 5, {"abc ", "defgh", "ijkl"}},
      {"a     b", 5, {"a     ", "b"}},  // spaces hang past the edge
      {"ab\n\ncd", 5, {"ab", "", "cd"}},
      {"ab\n", 5, {"ab", ""}},
      {"ééé ééé", 5, {"ééé ", "ééé"}},
      {"🎱🎱🎱", 2, {"🎱🎱", "🎱"}},
      {"ab", 0, {"a", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrapped(c.text, c.width), c.lines) << c.text;

  // Character positions run on across lines, counting the '\n' between them.
  auto lines = core::wrapLines("ab\ncdefg", 3, [](char32_t) { return 1.0; });
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1].charBegin, 3u);
  EXPECT_EQ(lines[2].charBegin, 6u);
  EXPECT_EQ(lines[2].byteBegin, 6u);
}

TEST(WrapLines, CaretLineAtBreaks) {
  // "abc " | "def" (soft) and "def" \n "g" (hard)
  auto lines = core::wrapLines("abc def\ng", 5, [](char32_t) { return 1.0; });
  ASSERT_EQ(lines.size(), 3u);
  struct Case {
    std::size_t caret, line;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {8, 2}, {9, 2}, {100, 2}};
  for (const auto& c : cases) EXPECT_EQ(core::lineOfChar(lines, c.caret), c.line) << c.caret;
}

}  // namespace
