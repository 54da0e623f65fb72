/*
 * Checks that a board survives the trip into a document and back. Each case sketches on an open
 * board through touches and button presses; the board is then written, read and applied to a
 * second, freshly opened one, and the two are compared as document bytes, as display trees and as
 * note text. Each board has a backend and runtime of its own, so what the second one shows beyond
 * an empty board came through the document. Two further tests look at the document's opening keys
 * and at how out-of-range values are written.
 */
#include "board/sketch_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <sstream>

#include "board/ball_set.h"
#include "board/board_scene.h"
#include "board/panel.h"
#include "null_services.h"
#include "runtime.h"

namespace board {
namespace {

// A board opened as the user opens it, on the null backend of its own.
struct OpenBoard {
  // The order of these members matters: rt is built from backend.services, so the backend must be
  // constructed before it and, being destroyed after it, outlives it.
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<Board> board;

  OpenBoard() {
    rt.content.longSide = 512;
    rt.content.shortSide = 320;
    board = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
    rt.advance(100);
  }
  Board& b() { return *board; }
  core::Object* obj(Handle h) { return rt.display.get(h); }

  // Splits the way into equal moves, the last of which lands on `to`: four steps from x 100 to 200
  // move to 125, 150, 175 and 200. The closing frame lets per-frame work see the result before the
  // caller goes on.
  void drag(core::Point from, core::Point to, int steps = 4) {
    rt.touch(core::Phase::Began, from.x, from.y);
    for (int i = 1; i <= steps; ++i) {
      const double t = double(i) / steps;
      rt.touch(core::Phase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    }
    rt.touch(core::Phase::Ended, to.x, to.y);
    rt.advance(core::Runtime::kFrameMs);
  }
  void press(Handle button) {
    // The button's own origin taken to content coordinates, so the touch lands on it wherever its
    // group stands.
    core::Point c = rt.display.worldTransform(button).apply({0, 0});
    rt.touch(core::Phase::Began, c.x, c.y);
    rt.touch(core::Phase::Ended, c.x, c.y);
  }
  core::Point at(Handle h) { return {obj(h)->x, obj(h)->y}; }
  // Expects the panel to be closed: the press opens it, and the action is called directly rather
  // than by touching its button.
  void mode(void (*action)(Board&)) {
    press(b().settingsButton);
    action(b());  // closes the panel again
  }
};

// The display tree under a group as text: every object's kind, name, place,
// size, look and visibility, children in order.
void describe(OpenBoard& o, Handle h, std::ostringstream& out, int depth) {
  const core::Object* x = o.obj(h);
  out << std::string(depth, ' ') << int(x->kind) << ' ' << std::string(x->name);
  // The spin target shows only while a line is drawn, from under the finger: its
  // place between lines is nobody's to see.
  if (h != o.b().targetSpin) out << " at " << x->x << ',' << x->y;
  out << " size " << x->width() << 'x' << x->height() << " r " << x->radius() << " a " << x->alpha()
      << (x->visible ? " shown" : " hidden");
  if (x->kind == core::Kind::Line) {
    for (const core::Point& p : x->points()) out << " (" << p.x << ',' << p.y << ')';
    out << " w " << x->strokeWidth();
  }
  if (x->kind == core::Kind::Text) out << " \"" << x->text() << '"';
  out << '\n';
  // Depth becomes indentation, so an object under the wrong parent changes the text, and so do two
  // siblings in swapped order.
  for (Handle c : x->children()) describe(o, c, out, depth + 1);
}

std::string tree(OpenBoard& o) {
  std::ostringstream out;
  // Seventeen significant digits tell any two different doubles apart; the default six would let
  // slightly different places print alike.
  out.precision(17);
  describe(o, o.b().tableLayer, out, 0);
  describe(o, o.b().aimLayer, out, 0);
  return out.str();
}

struct Case {
  const char* name;
  std::function<void(OpenBoard&)> sketch;
};

// Each action starts on a freshly opened board in the move mode, so balls can be dragged without a
// call to mode() first.
const Case kCases[] = {
    {"empty", [](OpenBoard&) {}},
    {"the README's sketch",
     [](OpenBoard& o) {
       o.drag(o.at(o.b().eightballs), {300, 150});
       o.mode(onDrawLines);
       o.drag(o.at(o.b().cueballs), {290, 155}, 6);
       o.press(o.b().commentButton);
       o.backend.noteBox.type("Stun, then draw back");
       o.press(o.b().commentButton);
       o.mode(onDraw);
       o.drag({290, 155}, {200, 200}, 12);
       o.rt.advance(300);
     }},
    {"every ball on the table",
     [](OpenBoard& o) {
       for (std::size_t i = 0; i < o.b().balls.size(); ++i) {
         // Spreads the balls along a diagonal, from (40, 60) for slot 0 to (448, 230) for slot 34,
         // each 13 units from the one before.
         o.drag(o.at(o.b().balls[i].obj), {40.0 + 12 * i, 60.0 + 5 * i});
       }
     }},
    {"ghosts a to d placed",
     [](OpenBoard& o) {
       const Handle ghosts[] = {o.b().cueballs2, o.b().cueballs3, o.b().cueballs4, o.b().cueballs5};
       // The solid cue ball lies over them: move it away first.
       o.drag(o.at(o.b().cueballs), {100, 100});
       for (int i = 0; i < 4; ++i) o.drag(o.at(ghosts[i]), {150.0 + 40 * i, 120.0 - 10 * i});
     }},
    {"green table, a ball dropped back in the tray",
     [](OpenBoard& o) {
       o.press(o.b().settingsButton);
       o.press(o.b().table2);
       o.press(o.b().settingsButton);
       o.drag(o.at(o.b().threeballs), {200, 100});
       // Picks the ball up where the first drag dropped it. Its "place" has to go back to "tray"
       // together with its y, since the two must agree.
       o.drag({200, 100}, {260, 300});
       o.drag(o.at(o.b().aimingDot), {400, 300});
     }},
    {"a 10,000-point stroke",
     [](OpenBoard& o) {
       o.mode(onDraw);
       // One begin and 9,999 moves make the 10,000 points, with no frame in between. x swings
       // between -100 and 300, so part of the stroke has negative coordinates, while y creeps from
       // 100 to just under 230.
       o.rt.touch(core::Phase::Began, 100, 100);
       for (int i = 1; i < 10000; ++i) {
         o.rt.touch(core::Phase::Moved, 100 + 200 * std::sin(i * 0.01), 100 + i * 0.013);
       }
       o.rt.touch(core::Phase::Ended, 100, 230);
     }},
    {"a note with non-ASCII text and newlines",
     [](OpenBoard& o) {
       o.press(o.b().commentButton);
       // Mixes characters that JSON must escape (quote, newline, tab) with UTF-8 sequences of two,
       // three and four bytes.
       o.backend.noteBox.type("Kopfstoß — 8 in die Ecke\n\"tief\" ziehen\n\t½ Kugel 🎱");
       o.press(o.b().commentButton);
     }},
    {"strokes and lines between drags, then undo and reset",
     [](OpenBoard& o) {
       o.mode(onDraw);
       o.drag({50, 50}, {80, 90});
       o.drag({60, 50}, {90, 90});
       o.mode(onDrawLines);
       o.drag({100, 100}, {300, 120});
       o.drag({110, 100}, {310, 130});
       o.press(o.b().settingsButton);
       o.press(o.b().undoLinesButton);
       o.press(o.b().settingsButton);
       o.mode(onMoveBalls);
       o.drag(o.at(o.b().nineballs), {70, 70});  // above the strokes
       o.drag(o.at(o.b().cueballs3), {130, 80});
     }},
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a Case, so it has to
// stay in the same namespace as the type.
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, GivesTheSameBytesAndTheSameDisplayTree) {
  OpenBoard original;
  GetParam().sketch(original);
  // A sketch opens in the move mode, which shows the tray: compare it so.
  if (original.b().state.ballsLocked) original.mode(onMoveBalls);
  original.rt.advance(300);  // fades end, the note label is rebuilt
  const std::string doc = writeSketch(original.b());

  std::string error;
  std::optional<Sketch> sketch = readSketch(doc, error);
  // Must stop the test here: the sketch is dereferenced below, which is undefined for an empty
  // optional.
  ASSERT_TRUE(sketch) << error;
  OpenBoard restored;
  applySketch(restored.b(), *sketch);
  // Sizes, tray visibility and the note label follow only in later frames and ticks, so the
  // comparison has to wait for them.
  restored.rt.advance(300);

  EXPECT_EQ(writeSketch(restored.b()), doc);
  // Catches what equal bytes cannot show, such as a wrong size or visibility, which the document
  // does not hold.
  EXPECT_EQ(tree(restored), tree(original));
  EXPECT_EQ(restored.backend.noteBox.text(), original.backend.noteBox.text());
  // It opens in the move mode, unzoomed, with the panel closed.
  EXPECT_FALSE(restored.b().state.panelShown);
  EXPECT_FALSE(restored.b().state.ballsLocked || restored.b().state.freehandEnabled);
  EXPECT_EQ(restored.b().state.zoomLevel, 1);
}

// Test names may hold only letters, digits and underscores, so "ghosts a to d placed" becomes
// "ghosts_a_to_d_placed". Case names must still differ after this, as duplicate test names are
// refused.
INSTANTIATE_TEST_SUITE_P(Boards, RoundTrip, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (char c : std::string(info.param.name)) {
    n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  }
  return n;
});

TEST(SketchDocument, StartsWithItsFormatAndVersion) {
  OpenBoard o;
  const std::string doc = writeSketch(o.b());
  // rfind from position 0 can match only at the very start, so a result of 0 means that the
  // document begins with this text.
  EXPECT_EQ(doc.rfind(R"({"format":"shotboard-sketch","version":1,"table":"blue",)", 0), 0u)
      << doc.substr(0, 80);
}

TEST(SketchDocument, ValuesNoScreenGivesAreWrittenInRange) {
  // A ball pushed to a non-finite or huge place by a stray value: the document
  // still reads, with the place clamped.
  OpenBoard o;
  o.obj(o.b().eightballs)->x = std::nan("");
  o.obj(o.b().eightballs)->y = 1e300;
  // The byte 0xff never occurs in UTF-8; the document carries U+FFFD in its place, the three bytes
  // ef bf bd expected below.
  o.backend.noteBox.setText("bad \xff bytes");
  const std::string doc = writeSketch(o.b());
  std::string error;
  std::optional<Sketch> s = readSketch(doc, error);
  ASSERT_TRUE(s) << error;
  // Slot 7 is the solid 8, as the solids 1 to 15 fill slots 0 to 14. Its NaN reads back as 0 and
  // its 1e300 as the limit.
  EXPECT_EQ(s->balls[7].x, 0);
  EXPECT_EQ(s->balls[7].y, kMaxCoordinate);
  EXPECT_EQ(s->note, "bad \xef\xbf\xbd bytes");
}

}  // namespace
}  // namespace board
