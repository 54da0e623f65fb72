#include "board/undo.h"

#include <sstream>

#include "board/autosave.h"
#include "board/board_fixture.h"
#include "board/cleared_banner.h"
#include "board/panel.h"

namespace board {
namespace {

using core::Phase;
using core::Shortcut;

struct Undo : BoardFixture {
  // For the changes' table, whose steps are handed the fixture.
  using BoardFixture::b;
  using BoardFixture::backend;
  using BoardFixture::press;
  using BoardFixture::tick;
  std::string doc() { return writeSketch(b()); }
  // What the board shows of its sketch besides the document: the table
  // layer's things in stacking order, each with its place, visibility and
  // parts, the shot lines, the note box's text, the modes.
  std::string scene() {
    std::ostringstream out;
    auto describe = [&](Handle h) {
      const core::Object* o = obj(h);
      out << o->name << '@' << o->x << ',' << o->y << (o->visible ? "" : " hidden") << " ["
          << o->children().size() << "]\n";
    };
    for (Handle h : obj(b().tableLayer)->children()) {
      if (h == b().noteLabel) continue;  // made anew at every refresh tick
      if (h == b().targetSpin) {
        out << "target\n";  // stays where the last line ended, faded out
        continue;
      }
      describe(h);
    }
    for (Handle h : obj(b().shotLineLayer)->children()) describe(h);
    out << "note: " << backend.noteBox.text() << "\nmodes: " << b().state.freehandEnabled
        << b().state.ballsLocked << b().state.shotLinesEnabled << b().state.zoomLevel;
    return out.str();
  }
  Handle ball(int index) { return b().balls[index].obj; }
  core::Point at(Handle h) { return rt.display.worldTransform(h).apply({0, 0}); }
  void drag(core::Point from, core::Point to) {
    down(from.x, from.y);
    move((from.x + to.x) / 2, (from.y + to.y) / 2);
    move(to.x, to.y);
    up(to.x, to.y);
  }
  void mode(Handle button) {
    press(b().settingsButton);
    press(button);
  }
  void key(Shortcut s) { rt.shortcut(s); }
  // Fingers 1.. landing at `places` one after another, held `ms`, lifted.
  void fingers(const std::vector<core::Point>& places, double ms,
               const std::vector<core::Point>& to = {}) {
    for (std::size_t i = 0; i < places.size(); ++i) {
      rt.touch(Phase::Began, places[i].x, places[i].y, static_cast<int>(i) + 1);
    }
    rt.advance(ms);
    for (std::size_t i = 0; i < places.size(); ++i) {
      const core::Point p = to.empty() ? places[i] : to[i];
      rt.touch(Phase::Moved, p.x, p.y, static_cast<int>(i) + 1);
      rt.touch(Phase::Ended, p.x, p.y, static_cast<int>(i) + 1);
    }
    frame();
  }
  bool bannerShown() { return visible(b().clearedBanner); }
};

// Every kind of change, one after another on one board: each is undone (the
// board and its document as before it, byte for byte) and redone (as after
// it); then the whole run is undone to the empty board and redone to its end.
TEST_F(Undo, EveryChangeUndoneAndRedone) {
  struct Change {
    const char* what;
    std::function<void(Undo&)> make;
    std::function<void(Undo&)> setUp = nullptr;  // a mode picked first: no change
  };
  auto drawMode = [](Undo& t) { t.mode(t.b().drawButton); };
  auto linesMode = [](Undo& t) { t.mode(t.b().linesButton); };
  auto inPanel = [](Handle Board::*button) {
    return [button](Undo& t) {
      t.press(t.b().settingsButton);
      t.tick();  // the table thumbnails show at the refresh
      t.press(t.b().*button);
      if (t.b().state.panelShown) t.press(t.b().settingsButton);
    };
  };
  const Change changes[] = {
      {"a ball from the tray onto the table",
       [](Undo& t) {
         t.drag(t.at(t.ball(7)), {300, 150});
       }},
      {"the ball moved again",
       [](Undo& t) {
         t.drag({300, 150}, {340, 120});
       }},
      {"a ball moved in the zoomed view",
       [](Undo& t) {
         t.press(t.b().magnifierButton);
         const core::Point from = t.at(t.ball(15));
         t.drag(from, {from.x - 30, from.y - 60});
         t.press(t.b().magnifierButton);
       }},
      {"the aiming dot",
       [](Undo& t) {
         const core::Point dot = t.at(t.b().aimingDot);
         t.drag(dot, {dot.x - 12, dot.y - 16});
       }},
      {"a stroke",
       [](Undo& t) {
         t.drag({100, 100}, {160, 130});
       },
       drawMode},
      {"a second stroke",
       [](Undo& t) {
         t.drag({120, 60}, {180, 70});
       }},
      {"a shot line",
       [](Undo& t) {
         t.drag({200, 200}, {260, 170});
       },
       linesMode},
      {"a second shot line",
       [](Undo& t) {
         t.drag({300, 200}, {330, 150});
       }},
      {"the newest stroke taken back by its button", inPanel(&Board::undoDrawButton)},
      {"the newest line taken back by its button", inPanel(&Board::undoLinesButton)},
      {"the green table picked", inPanel(&Board::table2)},
      {"the note typed, its box closed",
       [](Undo& t) {
         t.press(t.b().commentButton);
         t.backend.noteBox.type("Stun the 8");
         t.press(t.b().commentButton);
       },
       [](Undo& t) { t.mode(t.b().moveButton); }},
      {"the blue table picked again", inPanel(&Board::table1)},
      {"Undo All (Reset)", inPanel(&Board::resetButton)},
      {"a ball after the reset",
       [](Undo& t) {
         t.drag(t.at(t.ball(0)), {150, 150});
       }},
      {"Undo All (Reset) in a drawing mode", inPanel(&Board::resetButton), drawMode},
  };
  std::vector<std::string> docs{doc()};
  for (const Change& c : changes) {
    if (c.setUp) c.setUp(*this);
    tick();
    ASSERT_EQ(doc(), docs.back()) << c.what << ": picking the mode changes nothing";
    const std::string before = doc(), beforeScene = scene();
    c.make(*this);
    tick();
    const std::string after = doc(), afterScene = scene();
    ASSERT_NE(after, before) << c.what << " changes the sketch";
    key(Shortcut::Undo);
    tick();
    EXPECT_EQ(doc(), before) << c.what << " undone";
    EXPECT_EQ(scene(), beforeScene) << c.what << " undone";
    key(Shortcut::Redo);
    tick();
    EXPECT_EQ(doc(), after) << c.what << " redone";
    EXPECT_EQ(scene(), afterScene) << c.what << " redone";
    docs.push_back(after);
  }
  for (std::size_t i = docs.size() - 1; i-- > 0;) {
    key(Shortcut::Undo);
    EXPECT_EQ(doc(), docs[i]) << "undone back to step " << i;
  }
  key(Shortcut::Undo);  // nothing older than the empty board
  EXPECT_EQ(doc(), docs[0]);
  for (std::size_t i = 1; i < docs.size(); ++i) {
    key(Shortcut::Redo);
    EXPECT_EQ(doc(), docs[i]) << "redone to step " << i;
  }
  key(Shortcut::Redo);  // nothing newer
  EXPECT_EQ(doc(), docs.back());
}

TEST_F(Undo, ANewChangeAfterAnUndoDropsTheRedoSide) {
  mode(b().drawButton);
  drag({100, 100}, {150, 120});
  drag({100, 150}, {150, 170});
  key(Shortcut::Undo);
  ASSERT_EQ(b().state.strokes.size(), 1u);
  drag({200, 100}, {250, 120});  // a new stroke in place of the one undone
  const std::string now = doc();
  key(Shortcut::Redo);
  EXPECT_EQ(doc(), now) << "nothing to redo";
  key(Shortcut::Undo);
  key(Shortcut::Undo);
  EXPECT_TRUE(b().state.strokes.empty());
  EXPECT_FALSE(boardHistory(b()).undoable());
}

TEST_F(Undo, ATouchThatChangesNothingIsNoStep) {
  drag(at(ball(7)), {300, 150});
  press(b().settingsButton);  // the panel open and closed, a mode picked, a zoom
  press(b().moveButton);
  press(b().magnifierButton);
  press(b().magnifierButton);
  tap(300, 60);  // the empty cloth
  EXPECT_EQ(boardHistory(b()).undoable(), 1u);
}

TEST_F(Undo, TheNoteTypedBesideAnotherChangeIsAStepOfItsOwn) {
  press(b().commentButton);
  backend.noteBox.type("Draw");
  drag(at(ball(7)), {300, 150});  // while the box is still open
  key(Shortcut::Undo);
  EXPECT_EQ(backend.noteBox.text(), "Draw") << "the ball first";
  EXPECT_NE(obj(ball(7))->x, 300);
  key(Shortcut::Undo);
  EXPECT_EQ(backend.noteBox.text(), "");
  key(Shortcut::Redo);
  key(Shortcut::Redo);
  EXPECT_EQ(backend.noteBox.text(), "Draw");
  EXPECT_EQ(obj(ball(7))->x, 300);
}

TEST_F(Undo, AResetInADrawingModeKeepsTheTrayHiddenUndoneOrNot) {
  drag(at(ball(7)), {300, 150});
  mode(b().drawButton);
  press(b().settingsButton);
  press(b().resetButton);
  frame();
  EXPECT_FALSE(visible(ball(7))) << "racked, and the tray hidden while drawing";
  key(Shortcut::Undo);
  frame();
  EXPECT_TRUE(visible(ball(7))) << "back on the table";
  EXPECT_EQ(obj(ball(7))->x, 300);
  EXPECT_TRUE(b().state.freehandEnabled) << "still drawing";
  key(Shortcut::Redo);
  frame();
  EXPECT_FALSE(visible(ball(7)));
}

TEST_F(Undo, TheBannerAfterAResetUndoesItForFiveSeconds) {
  drag(at(ball(7)), {300, 150});
  const std::string before = doc();
  press(b().settingsButton);
  press(b().resetButton);
  EXPECT_TRUE(bannerShown());
  press(b().clearedUndoButton);
  frame();
  EXPECT_EQ(doc(), before) << "the reset taken back";
  EXPECT_FALSE(bannerShown());

  press(b().settingsButton);
  press(b().resetButton);
  rt.advance(kClearedBannerMs - 200);
  EXPECT_TRUE(bannerShown());
  rt.advance(300);
  EXPECT_FALSE(bannerShown()) << "gone after five seconds";

  key(Shortcut::Undo);
  press(b().settingsButton);
  press(b().resetButton);
  mode(b().drawButton);
  drag({100, 100}, {150, 120});
  EXPECT_FALSE(bannerShown()) << "a change after the reset takes it away";
  key(Shortcut::Undo);
  key(Shortcut::Undo);
  EXPECT_EQ(doc(), before);
}

// The save banner (under the toolbar, as high as its reason) and the reset's
// banner both show on every content area without covering each other.
TEST_F(Undo, TheResetsBannerLeavesRoomForTheSaveBanner) {
  for (auto [w, h] : {std::pair{512, 320}, {480, 360}, {570, 320}}) {
    rt.reset();  // a fresh board, as the app builds one
    open(w, h);
    backend.library.create({});
    backend.library.failWrites =
        "the folder for sketches is a file, not a folder, so nothing can be written there";
    drag(at(ball(7)), {300, 150});
    rt.advance(1000);
    press(b().settingsButton);
    press(b().resetButton);
    ASSERT_TRUE(visible(b().saveBanner)) << w << "x" << h;
    ASSERT_TRUE(bannerShown());
    const core::Object* save = obj(b().saveBannerBar);
    const core::Object* cleared = obj(obj(b().clearedBanner)->children().front());
    EXPECT_LE(save->y + save->height() / 2, cleared->y - cleared->height() / 2) << w << "x" << h;
    EXPECT_LE(cleared->y + cleared->height() / 2, b().cy + 117) << "above the tray's cushion";
    backend.library.failWrites.clear();
  }
}

TEST_F(Undo, TwoFingersTappedUndoAndThreeRedo) {
  drag(at(ball(7)), {300, 150});
  const std::string moved = doc();
  fingers({{200, 100}, {260, 120}}, 120);
  EXPECT_NE(obj(ball(7))->x, 300) << "two fingers: undone";
  fingers({{200, 100}, {260, 120}, {230, 160}}, 120);
  EXPECT_EQ(doc(), moved) << "three fingers: redone";

  // Held too long, or moved as far as a pinch: not a tap.
  fingers({{200, 100}, {260, 120}}, kTapMs + 50);
  EXPECT_EQ(doc(), moved);
  fingers({{200, 100}, {260, 120}}, 100, {{190, 100}, {270, 120}});
  EXPECT_EQ(doc(), moved);
  EXPECT_EQ(b().state.zoomLevel, 1);
}

TEST_F(Undo, APinchZoomsAndTakesNothingBack) {
  drag(at(ball(7)), {300, 150});
  const std::string moved = doc();
  fingers({{230, 150}, {270, 150}}, 100, {{170, 150}, {330, 150}});
  EXPECT_EQ(b().state.zoomLevel, 2);
  EXPECT_EQ(doc(), moved);
}

TEST_F(Undo, TheFirstFingerOfATapLeavesNoMarkAndAPinchKeepsItsDot) {
  mode(b().drawButton);
  drag({100, 100}, {150, 120});
  const std::string drawn = doc();
  // The first finger alone begins a stroke; the second makes it a gesture.
  rt.touch(Phase::Began, 200, 100, 1);
  rt.touch(Phase::Began, 260, 120, 2);
  rt.advance(100);
  rt.touch(Phase::Ended, 200, 100, 1);
  rt.touch(Phase::Ended, 260, 120, 2);
  frame();
  EXPECT_TRUE(b().state.strokes.empty()) << "the tap undid the stroke, and no dot is left";
  key(Shortcut::Redo);
  EXPECT_EQ(doc(), drawn) << "the dot was never a change";

  // Not a tap: the first finger's dot stays, as a change.
  rt.touch(Phase::Began, 200, 100, 1);
  rt.touch(Phase::Began, 260, 120, 2);
  rt.advance(kTapMs + 100);
  rt.touch(Phase::Ended, 200, 100, 1);
  rt.touch(Phase::Ended, 260, 120, 2);
  frame();
  EXPECT_EQ(b().state.strokes.size(), 2u);
  key(Shortcut::Undo);
  EXPECT_EQ(doc(), drawn);
}

TEST_F(Undo, NoKeyOrTapActsWhileATouchIsDown) {
  drag(at(ball(7)), {300, 150});
  mode(b().drawButton);
  down(100, 100);
  key(Shortcut::Undo);
  EXPECT_EQ(obj(ball(7))->x, 300);
  up(100, 100);
}

// Each sketch of the library has its own history, which it keeps while the
// app runs when another is opened and it again.
TEST_F(Undo, EachSketchKeepsItsOwnHistory) {
  core::SketchLibrary& library = backend.services.library;
  const std::string first = library.create({});
  drag(at(ball(7)), {300, 150});
  const std::string firstMoved = doc();

  const std::string other = aSketch(100, "Other");
  library.create(other);
  std::string error;
  continueSketch(b(), *readSketch(other, error));
  key(Shortcut::Undo);
  EXPECT_EQ(doc(), other) << "the other sketch has no change to take back";
  drag(at(ball(3)), {200, 100});

  library.open(first);
  rt.reset();
  board = registerBoardScene(rt, b().histories);  // a fresh board, as opening builds
  rt.scenes.gotoScene(kSceneName);
  rt.advance(100);
  continueSketch(b(), *readSketch(firstMoved, error));
  key(Shortcut::Undo);
  EXPECT_NE(obj(ball(7))->x, 300) << "the first sketch's ball move taken back";
  key(Shortcut::Redo);
  EXPECT_EQ(doc(), firstMoved);
}

TEST_F(Undo, ASketchGivenAnIdKeepsTheHistoryBegunWithout) {
  ASSERT_EQ(backend.services.library.openId(), "");
  drag(at(ball(7)), {300, 150});
  backend.services.library.create(doc());  // its first save gives it an id
  drag({300, 150}, {320, 160});
  key(Shortcut::Undo);
  key(Shortcut::Undo);
  EXPECT_NE(obj(ball(7))->x, 300);
  EXPECT_NE(obj(ball(7))->x, 320);
  EXPECT_EQ(b().histories->sketches(), 1u);
}

}  // namespace
}  // namespace board
