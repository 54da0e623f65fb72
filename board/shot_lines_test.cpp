/*
 * Drives the line mode of a whole board with simulated touches and checks what a drag leaves
 * behind. The fixture's helpers switch the mode through the panel buttons, replay touches in stage
 * coordinates and read lines back in the same coordinates. A line is followed through its two
 * homes: a loose child of tableLayer while the finger moves, then a child of shotLineLayer once
 * the touch ends. Tests that watch a fade or the spin must advance time or frames themselves
 * between the touch and the check.
 */
#include "board/shot_lines.h"

#include <algorithm>

#include "board/board_fixture.h"

namespace board {
namespace {

using Names = std::vector<std::string>;
using Ends = std::pair<core::Point, core::Point>;

struct ShotLines : BoardFixture {
  // The panel has to be closed on entry, since the first press is what opens it to reach the mode
  // button.
  void choose(Handle modeButton) {
    press(b().settingsButton);
    press(modeButton);
    frame();  // the tray rule follows the lock
  }
  void lineMode() { choose(b().linesButton); }
  // Moves twice, so each drag also runs the replacement of a temporary line: from {100, 100} to
  // {200, 100} a line to (150, 100) is drawn first, then removed for the one to (200, 100). The
  // lift lays nothing by itself.
  void drag(core::Point from, core::Point to) {
    down(from.x, from.y);
    move((from.x + to.x) / 2, (from.y + to.y) / 2);
    move(to.x, to.y);
    up(to.x, to.y);
  }
  // A line's points are in its own coordinates. Taking them through the world transform lets a
  // test compare them with touch positions, whichever layer holds the line and whatever the zoom.
  Ends ends(Handle line) {
    core::Affine w = rt.display.worldTransform(line);
    return {w.apply(obj(line)->points()[0]), w.apply(obj(line)->points()[1])};
  }
  core::Point onStage(Handle h) { return rt.display.worldTransform(h).apply({0, 0}); }
  std::vector<Handle> lines() { return obj(b().shotLineLayer)->children().toVector(); }
  // A higher index is drawn later, so on top. Two indices can be compared only when both objects
  // have the same parent.
  int indexIn(Handle h) { return rt.display.indexInParent(h); }
  // Lines anywhere in tableLayer outside shotLineLayer: the temporary one.
  int loose() {
    // Looks at direct children only, so a committed line, one level deeper in shotLineLayer, is
    // not counted.
    const auto& kids = obj(b().tableLayer)->children();
    return static_cast<int>(std::count_if(kids.begin(), kids.end(),
                                          [&](Handle h) { return obj(h)->name == "shotLine"; }));
  }
  void expectIdle(const char* when) {
    EXPECT_FALSE(b().stageIsFocus) << when;
    EXPECT_FALSE(rt.router.anyFocus()) << when;
    // Zero is what endShot stores once the spin's frame listener is removed.
    EXPECT_EQ(b().startRotation, 0u) << when;
    // A spin listener left behind would make this 2, even with startRotation already cleared.
    EXPECT_EQ(rt.frames.count(), 1u) << when << ": only everyFrame runs";
  }
};

TEST_F(ShotLines, TargetMadeHiddenAtTheCueBallsRackPlace) {
  core::Object* t = obj(b().targetSpin);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->name, "targetSpin");
  EXPECT_EQ(t->parent, b().tableLayer);
  EXPECT_EQ(t->path(), "images/target.png");
  EXPECT_EQ((core::Size{t->width(), t->height()}),
            *rt.services.pictures.naturalSize("images/target.png"));
  EXPECT_EQ((core::Point{t->x, t->y}), (core::Point{obj(b().cueballs)->x, obj(b().cueballs)->y}));
  EXPECT_EQ((core::Point{t->x, t->y}), (core::Point{b().cx + 130, b().cy + 130}));
  EXPECT_EQ(t->alpha(), 0);
  EXPECT_EQ(t->rotation(), 0);
  EXPECT_EQ(indexIn(b().targetSpin), indexIn(b().cueballs2) + 1);
}

TEST_F(ShotLines, ADragCommitsOneLineFromTheBeginToTheLastMove) {
  lineMode();
  down(100, 100);
  EXPECT_EQ(rt.router.focusOf(0), rt.display.stage());
  EXPECT_TRUE(b().stageIsFocus);
  // Half of the 200 ms fade-in. The two bounds below only require the alpha to be on its way, so
  // they don't depend on the exact easing.
  rt.advance(100);
  core::Object* t = obj(b().targetSpin);
  EXPECT_EQ((core::Point{t->x, t->y}), (core::Point{100, 100}));
  EXPECT_GT(t->alpha(), 0.1);
  EXPECT_LT(t->alpha(), 0.4) << "fading in over 200 ms";

  move(150, 120);
  Handle first = b().myLine;
  move(200, 140);
  frame();  // frees the replaced line
  EXPECT_FALSE(rt.display.alive(first)) << "each move replaces the temporary line";
  EXPECT_EQ(loose(), 1);
  Handle temp = b().myLine;
  core::Object* l = obj(temp);
  EXPECT_EQ(obj(b().tableLayer)->children().back(), temp) << "on top of tableLayer";
  EXPECT_EQ(ends(temp), (Ends{{100, 100}, {200, 140}}));
  EXPECT_EQ(l->strokeWidth(), 4);
  EXPECT_EQ(l->strokeColor(), (core::Color{0, 0.3, 0.3, 50.0 / 255.0}));
  EXPECT_FALSE(l->settled) << "the temporary line is replaced at every move";
  EXPECT_EQ((core::Point{t->x, t->y}), (core::Point{200, 140}));
  EXPECT_TRUE(lines().empty());
  // With the 100 ms above this passes the end of the fade-in, so the alpha can be compared
  // exactly.
  rt.advance(200);
  EXPECT_EQ(t->alpha(), 0.4);

  up(210, 145);  // the line ends at the last move
  EXPECT_EQ(lines(), std::vector<Handle>{temp});
  EXPECT_TRUE(obj(temp)->settled) << "committed: it never changes again";
  // The handle still names the committed line. The next Began has to clear it, or the first move
  // of that touch would remove this line as if it were temporary.
  EXPECT_EQ(b().myLine, temp);
  EXPECT_EQ(loose(), 0);
  EXPECT_EQ(ends(temp), (Ends{{100, 100}, {200, 140}})) << "same place on the board";
  expectIdle("after the end");
  rt.advance(200);
  EXPECT_EQ(t->alpha(), 0);
  EXPECT_EQ(t->xScale(), 1);
  EXPECT_EQ(t->yScale(), 1);
}

TEST_F(ShotLines, ATapAddsNoLineAndUndoThenRemovesThePreviousOne) {
  lineMode();
  drag({100, 100}, {200, 100});
  Handle previous = lines().back();

  // No move follows, so nothing is made after beginShot clears myLine, and endShot finds no line
  // to commit.
  down(300, 200);
  rt.advance(50);
  EXPECT_EQ((core::Point{obj(b().targetSpin)->x, obj(b().targetSpin)->y}), (core::Point{300, 200}));
  EXPECT_GT(obj(b().targetSpin)->alpha(), 0);
  up(300, 200);
  rt.advance(200);
  EXPECT_EQ(obj(b().targetSpin)->alpha(), 0);
  EXPECT_EQ(lines(), std::vector<Handle>{previous});
  EXPECT_FALSE(b().myLine);
  expectIdle("after the tap");

  press(b().settingsButton);
  press(b().undoLinesButton);
  EXPECT_TRUE(lines().empty());
}

TEST_F(ShotLines, ACancelCommitsLikeAnEnd) {
  // Both rounds use one board and the first round's line stays, so the count is compared with
  // `before` and not with 1.
  for (core::Phase end : {core::Phase::Ended, core::Phase::Cancelled}) {
    SCOPED_TRACE(end == core::Phase::Ended ? "ended" : "cancelled");
    lineMode();
    const std::size_t before = lines().size();
    down(100, 100);
    move(180, 60);
    rt.touch(end, 180, 60, 0);
    ASSERT_EQ(lines().size(), before + 1);
    EXPECT_EQ(ends(lines().back()), (Ends{{100, 100}, {180, 60}}));
    expectIdle("after the end");
    rt.advance(200);
    EXPECT_EQ(obj(b().targetSpin)->alpha(), 0);
  }
}

TEST_F(ShotLines, TheTemporaryLineLiesAboveBallsAndStrokesTheCommittedOneBeneath) {
  // A ball and a stroke on the table first.
  down(obj(b().eightballs)->x, obj(b().eightballs)->y);
  move(250, 150);
  up(250, 150);
  choose(b().drawButton);
  down(240, 120);
  move(260, 180);
  up(260, 180);
  Handle stroke = b().state.strokes.back();

  lineMode();
  down(200, 150);  // on the table, across the ball and the stroke
  move(300, 150);
  Handle temp = b().myLine;
  // All of these are siblings in tableLayer, where the temporary line was added last.
  EXPECT_GT(indexIn(temp), indexIn(b().eightballs));
  EXPECT_GT(indexIn(temp), indexIn(b().cueballs));
  EXPECT_GT(indexIn(temp), indexIn(stroke));
  up(300, 150);
  // The commit moves the same object to another parent. From here its depth is that of
  // shotLineLayer, which the checks below compare.
  EXPECT_EQ(obj(temp)->parent, b().shotLineLayer);
  // shotLineLayer lies beneath every ball, label, the target and the strokes.
  const int layer = indexIn(b().shotLineLayer);
  for (const Draggable& d : b().balls) EXPECT_LT(layer, indexIn(d.obj)) << obj(d.obj)->name;
  EXPECT_LT(layer, indexIn(b().targetSpin));
  EXPECT_LT(layer, indexIn(stroke));
}

TEST_F(ShotLines, TheSpinGoesOnFromWhereTheLastOneStopped) {
  lineMode();
  core::Object* t = obj(b().targetSpin);
  down(100, 100);
  EXPECT_TRUE(rt.frames.has(b().startRotation));
  // Four degrees a frame: 4, 8, 12, 16, 20 after five frames.
  for (int i = 1; i <= 5; ++i) {
    frame();
    EXPECT_EQ(t->rotation(), 4 * i);
  }
  move(150, 150);
  up(150, 150);
  frame();
  frame();
  EXPECT_EQ(t->rotation(), 20) << "the spin stops at the end";

  down(200, 100);
  // One frame of the second touch adds 4 to the 20 kept from the first.
  frame();
  EXPECT_EQ(t->rotation(), 24);
  up(200, 100);
  EXPECT_EQ(t->rotation(), 24) << "never reset";
}

TEST_F(ShotLines, TheAimingDotAndTheButtonsLayNoLine) {
  lineMode();
  for (Handle h : {b().aimingDot, b().saveButton, b().commentButton}) {
    core::Point c = onStage(h);
    down(c.x, c.y);
    // Had the Began reached cueShot, this move would leave a loose line and the lift would commit
    // it; a small move is enough to show either.
    move(c.x + 3, c.y + 3);
    up(c.x + 3, c.y + 3);
    EXPECT_TRUE(lines().empty()) << obj(h)->name;
    EXPECT_EQ(loose(), 0) << obj(h)->name;
    expectIdle(obj(h)->name.c_str());
  }
}

TEST_F(ShotLines, OnThePanelShadeALineLiesBeneathThePanel) {
  lineMode();
  press(b().settingsButton);
  tick();
  // Laid with the panel open: the touch must reach the stage through the shade and must not close
  // the panel.
  drag({b().cx - 100, b().cy + 110}, {b().cx + 100, b().cy + 110});
  ASSERT_EQ(lines().size(), 1u);
  EXPECT_TRUE(b().state.panelShown);
  EXPECT_TRUE(visible(b().panelShade));
}

TEST_F(ShotLines, UndoLinesRemovesTheNewestFirstAndLeavesThePanelOpen) {
  struct Case {
    int laid;
    int presses;
  } cases[] = {{0, 1}, {1, 1}, {3, 1}, {3, 2}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.laid << " lines, " << c.presses << " presses");
    lineMode();
    while (!lines().empty()) rt.display.removeLastChild(b().shotLineLayer);
    for (int i = 0; i < c.laid; ++i) drag({100, 100.0 + 20 * i}, {200, 100.0 + 20 * i});
    // Oldest first, so the lines that survive are the first `kept` handles.
    const std::vector<Handle> laid = lines();
    press(b().settingsButton);
    for (int i = 0; i < c.presses; ++i) {
      press(b().undoLinesButton);
      EXPECT_TRUE(b().state.panelShown);
      EXPECT_TRUE(visible(b().undoLinesButton));
    }
    // Three lines and two presses keep 1; two lines and four presses would give -2, which is held
    // at 0 before it becomes unsigned.
    const std::size_t kept = std::max(0, c.laid - c.presses);
    EXPECT_EQ(lines(), std::vector<Handle>(laid.begin(), laid.begin() + kept));
    for (std::size_t i = 0; i < laid.size(); ++i) {
      // An undone line must be freed, not merely taken out of the layer.
      EXPECT_EQ(rt.display.alive(laid[i]), i < kept) << "line " << i;
    }
    // Closes the panel, because the next round's lineMode() presses this button to open it.
    press(b().settingsButton);
  }
}

// A line whose touch outlives the line mode ends in order, either at the
// refresh that turns the mode off or at the next event that reaches it.
TEST_F(ShotLines, AnInterruptedLineEndsInOrder) {
  // Zoomed in and touched before the next refresh, off the doubled table and
  // beside the settings button, which the refresh has yet to hide.
  lineMode();
  press(b().magnifierButton);
  ASSERT_EQ(b().state.zoomLevel, 2);
  ASSERT_TRUE(b().state.shotLinesEnabled);
  down(4, 100);
  move(8, 40);
  // The table is doubled here, so the target's own x and y differ from the touch position; only
  // its place on the stage can be compared.
  EXPECT_EQ(onStage(b().targetSpin), (core::Point{8, 40})) << "under the finger";
  ASSERT_TRUE(rt.display.alive(b().myLine));
  EXPECT_EQ(ends(b().myLine), (Ends{{4, 100}, {8, 40}}));
  tick();  // forces the modes off while the finger is still down
  expectIdle("after the refresh");
  ASSERT_EQ(lines().size(), 1u) << "what was drawn is committed";
  EXPECT_TRUE(obj(lines().back())->settled);
  EXPECT_EQ(ends(lines().back()), (Ends{{4, 100}, {8, 40}}));
  rt.advance(200);
  EXPECT_EQ(obj(b().targetSpin)->alpha(), 0) << "faded out";
  const double angle = obj(b().targetSpin)->rotation();
  // The touch goes on after its line was committed. With the mode off and stageIsFocus false,
  // cueShot ignores these events and lets them pass on.
  move(10, 30);
  up(10, 30);
  frame();
  EXPECT_EQ(lines().size(), 1u);
  EXPECT_EQ(obj(b().targetSpin)->rotation(), angle);
  press(b().magnifierButton);
  tick();

  // A touch with nothing drawn, the mode going off between two events.
  lineMode();
  down(100, 100);
  // Set directly, with no refresh in between, so that the move itself has to end the touch inside
  // cueShot.
  b().state.shotLinesEnabled = false;
  b().state.ballsLocked = false;
  move(150, 100);
  expectIdle("after the move");
  // The one line is from the first half of the test.
  EXPECT_EQ(lines().size(), 1u) << "nothing drawn, nothing added";
  EXPECT_EQ(loose(), 0);
  up(150, 100);
  rt.advance(200);
  EXPECT_EQ(obj(b().targetSpin)->alpha(), 0);
}

TEST_F(ShotLines, TheBoardHoldsLinesToItsOwnLimit) {
  b().limits.shotLines = 1;
  lineMode();
  drag({120, 80}, {250, 160});
  // The layer already holds 1 of 1, so both moves of this drag are refused, yet one alert is
  // shown.
  drag({130, 90}, {260, 170});
  EXPECT_EQ(lines().size(), 1u);
  ASSERT_EQ(backend.alerts.shown.size(), 1u);
  EXPECT_EQ(backend.alerts.shown[0].title, "Sketch Full");
}

TEST_F(ShotLines, NoLineIsLaidPastTheMostADocumentHolds) {
  // Stops one short of the limit, leaving room for exactly one drawn line.
  for (std::size_t i = 0; i + 1 < kMaxShotLines; ++i) {
    restoreShotLine(b(), {100, 100 + static_cast<double>(i % 50)}, {300, 200});
  }
  lineMode();
  drag({120, 80}, {250, 160});
  ASSERT_EQ(lines().size(), kMaxShotLines) << "the last line the limit leaves is laid";
  EXPECT_EQ(ends(lines().back()), (Ends{{120, 80}, {250, 160}}));
  EXPECT_TRUE(backend.alerts.shown.empty()) << "the last line the limit leaves is not refused";

  down(130, 90);
  // Two refused moves each ask for the notice, which must still be shown once.
  move(200, 120);
  move(210, 130);
  EXPECT_EQ(onStage(b().targetSpin), (core::Point{210, 130})) << "the target still follows";
  EXPECT_EQ(loose(), 0) << "but no line is drawn";
  EXPECT_TRUE(backend.alerts.shown.empty()) << "nothing interrupts the touch";
  up(210, 130);
  frame();
  EXPECT_EQ(lines().size(), kMaxShotLines);
  ASSERT_EQ(backend.alerts.shown.size(), 1u) << "told once, at the touch's end";
  EXPECT_EQ(backend.alerts.shown[0].title, "Sketch Full");
  EXPECT_NE(backend.alerts.shown[0].message.find("Undo a line"), std::string::npos);
  expectIdle("after a touch at the limit");
  std::string error;
  // A full board must remain readable: the reader refuses a count above the limit, not one equal
  // to it.
  EXPECT_TRUE(readSketch(writeSketch(b()), error)) << error;

  press(b().settingsButton);
  press(b().undoLinesButton);
  press(b().linesButton);
  frame();
  // The undo left kMaxShotLines - 1 in the layer. The temporary line is not counted there, so the
  // second move passes the check as the first did.
  drag({120, 80}, {260, 170});
  EXPECT_EQ(lines().size(), kMaxShotLines) << "an undone line makes room for one";
  EXPECT_EQ(ends(lines().back()), (Ends{{120, 80}, {260, 170}}));
  EXPECT_EQ(backend.alerts.shown.size(), 1u) << "below the limit nothing is told";
}

}  // namespace
}  // namespace board
