/*
 * Drives freehand drawing mostly with simulated touches and checks the stroke groups, the stage's
 * focus and the alerts that result. A touch becomes a group in tableLayer, whose handle is
 * appended to state.strokes; its children alternate between dots and segments, so n points make 2n
 * - 1 children. Most tests enter the draw mode through the panel, touch the table and then read
 * the newest stroke. The tests of the limits first fill the board with restoreStroke, which checks
 * no limit, and then draw by touch, where the limits hold.
 */
#include "board/freehand.h"

#include <algorithm>

#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

using Names = std::vector<std::string>;

struct Freehand : BoardFixture {
  // Chooses a mode as the user does: open the panel, press the mode's button.
  void choose(Handle modeButton) {
    // The panel must be closed on entry: the settings button flips it, so on an open panel this
    // press would close it. The mode's button closes it again, which is why nothing here does.
    press(b().settingsButton);
    press(modeButton);
    frame();  // the tray rule follows the lock
  }
  void drawMode() { choose(b().drawButton); }
  // Drags a ball in the move mode from where it lies to (x, y).
  void dragBall(Handle ball, double x, double y) {
    // The touch goes down on the ball's own position, read before any event moves it.
    down(obj(ball)->x, obj(ball)->y);
    move(x, y);
    up(x, y);
    frame();
  }
  // Both ends of a line, in stage coordinates.
  std::pair<core::Point, core::Point> ends(Handle line) {
    // A line keeps its points in its own coordinates; the world transform carries them to the
    // stage, where the touches were made.
    core::Affine w = rt.display.worldTransform(line);
    return {w.apply(obj(line)->points()[0]), w.apply(obj(line)->points()[1])};
  }
  // The local origin of a dot is its centre, so this gives the stage point at which it was drawn.
  core::Point onStage(Handle h) { return rt.display.worldTransform(h).apply({0, 0}); }
  // With no strokes this is the empty handle, which tests as false.
  Handle lastStroke() { return b().state.strokes.empty() ? Handle{} : b().state.strokes.back(); }
  std::size_t parts(Handle stroke) { return obj(stroke)->children().size(); }
  // The titles of the alerts shown so far.
  Names alerts() {
    Names titles;
    for (const auto& a : backend.alerts.shown) titles.push_back(a.title);
    return titles;
  }
  // The points a stroke holds: its dots.
  std::size_t dots(Handle stroke) {
    // Segments are lines and dots are circles, and every point has exactly one dot: the start dot
    // or the joint dot of an accepted move.
    std::size_t n = 0;
    for (Handle h : obj(stroke)->children()) n += obj(h)->kind == core::Kind::Circle;
    return n;
  }
};

TEST_F(Freehand, ATapLeavesOnlyTheStartDotAndUndoRemovesIt) {
  drawMode();
  tap(200, 150);

  ASSERT_EQ(b().state.strokes.size(), 1u);
  Handle stroke = lastStroke();
  EXPECT_EQ(obj(stroke)->parent, b().tableLayer);
  EXPECT_EQ(obj(b().tableLayer)->children().back(), stroke) << "a new stroke lies on top";
  ASSERT_EQ(childNames(stroke), (Names{"dot"}));
  core::Object* dot = obj(obj(stroke)->children()[0]);
  EXPECT_EQ(dot->kind, core::Kind::Circle);
  EXPECT_EQ(onStage(obj(stroke)->children()[0]), (core::Point{200, 150}));
  // The radius is half the pen's width: 4 / 2 = 2.
  EXPECT_EQ(dot->radius(), 2);
  EXPECT_EQ(dot->fill(), core::kBlack);
  EXPECT_FALSE(b().currentStroke) << "no stroke is current between touches";
  EXPECT_FALSE(rt.router.anyFocus()) << "the end gives the focus back";

  press(b().settingsButton);
  press(b().undoDrawButton);
  EXPECT_TRUE(b().state.strokes.empty());
  EXPECT_FALSE(rt.display.alive(stroke));
}

TEST_F(Freehand, EachAcceptedMoveAddsOneSegmentAndOneDot) {
  drawMode();
  // A move is dropped only if it equals the last accepted point, so a change in one coordinate is
  // enough, and a return to an earlier point counts as new.
  struct Case {
    const char* what;
    core::Point to;
    bool accepted;
  } cases[] = {
      {"x only", {110, 100}, true},
      {"the same point", {110, 100}, false},
      {"y only", {110, 107.5}, true},
      {"both", {90, 120}, true},
      {"back to the start", {100, 100}, true},  // only the last point counts
      {"again the same", {100, 100}, false},
  };
  down(100, 100);
  Handle stroke = lastStroke();
  core::Point last{100, 100};
  // The start dot is the first child and each accepted move adds a segment and a dot, so the count
  // runs 1, 3, 3, 5, 7, 9, 9 over the begin and the six cases.
  std::size_t expected = 1;
  for (const Case& c : cases) {
    move(c.to.x, c.to.y);
    if (c.accepted) expected += 2;
    ASSERT_EQ(parts(stroke), expected) << c.what;
    if (!c.accepted) continue;
    const auto& kids = obj(stroke)->children();
    // The dot is added after its segment so as to cover the joint; the newest segment is therefore
    // the last child but one.
    core::Object* seg = obj(kids[kids.size() - 2]);
    core::Object* dot = obj(kids.back());
    EXPECT_EQ(seg->name, "segment") << c.what;
    EXPECT_EQ(ends(kids[kids.size() - 2]), std::make_pair(last, c.to)) << c.what;
    EXPECT_EQ(seg->strokeWidth(), 4) << c.what;
    EXPECT_EQ(seg->strokeColor(), core::kBlack) << c.what;
    EXPECT_EQ(dot->name, "dot") << c.what;
    EXPECT_EQ(onStage(kids.back()), c.to) << c.what << ": the joint dot sits on the segment's end";
    EXPECT_EQ(dot->radius(), 2) << c.what;
    last = c.to;
  }
  // The start and the four accepted moves; the two repeated points were not recorded.
  EXPECT_EQ(b().linePoints.size(), 5u);
  EXPECT_FALSE(obj(stroke)->settled) << "still being drawn";
  up(last.x, last.y);
  EXPECT_EQ(parts(stroke), expected) << "the end adds nothing";
  EXPECT_TRUE(obj(stroke)->settled) << "finished: it never changes again";
  EXPECT_EQ(b().state.strokes.size(), 1u);
}

// A finished stroke, drawn or restored, is settled and holds exactly its own
// children and no points out of line; undone, its slots go to the next stroke,
// which ends the same way.
TEST_F(Freehand, AFinishedStrokeHoldsNoSpareRoomAndItsSlotsServeTheNext) {
  const core::Display& display = rt.display;  // const reads keep segments inline
  auto check = [&](Handle stroke, std::size_t points, const char* what) {
    const core::Object* s = display.get(stroke);
    ASSERT_TRUE(s) << what;
    EXPECT_TRUE(s->settled) << what;
    // One dot per point and one segment between neighbours: 9 points make 9 + 8 = 17 children.
    ASSERT_EQ(s->children().size(), 2 * points - 1) << what;
    EXPECT_EQ(s->children().capacity(), s->children().size()) << what << ": no spare room";
    // Segments sit at the odd indexes, after the start dot at 0. Segment i ends at point (i + 1) /
    // 2, so index 1 ends at x = 101 and index 3 at x = 102.
    for (std::size_t i = 1; i < s->children().size(); i += 2) {
      const core::Object* seg = display.get(s->children()[i]);
      ASSERT_EQ(seg->kind, core::Kind::Line) << what;
      EXPECT_TRUE(seg->points().heldInline()) << what << ": segment " << i;
      const core::Point end = display.worldTransform(seg->self).apply(seg->points().back());
      EXPECT_EQ(end, (core::Point{100.0 + (i + 1) / 2, 100}));
    }
  };
  // Sorted, because freed slots may be handed out in another order; only the set of slots matters,
  // that of the group included.
  auto slots = [&](Handle stroke) {
    std::vector<std::uint32_t> out{stroke.slot};
    for (Handle h : display.get(stroke)->children()) out.push_back(h.slot);
    std::sort(out.begin(), out.end());
    return out;
  };
  drawMode();
  // These make 1, 3, 17, 81 and 129 children. One point is the case without a segment, and 17 and
  // 129 lie just past a power of two, where a list that doubles as it grows would keep the most
  // unused room.
  for (std::size_t points : {1u, 2u, 9u, 41u, 65u}) {
    SCOPED_TRACE(testing::Message() << points << " points");
    down(100, 100);
    for (std::size_t i = 1; i < points; ++i) move(100.0 + i, 100);
    // The end comes at the last point reached, and an end adds no point of its own.
    up(100.0 + points - 1, 100);
    const Handle drawn = lastStroke();
    check(drawn, points, "drawn");
    const std::vector<std::uint32_t> used = slots(drawn);

    board::undoDraw(b());
    frame();  // the removed objects are freed at the frame's end
    std::vector<core::Point> line;
    for (std::size_t i = 0; i < points; ++i) line.push_back({100.0 + i, 100});
    const Handle restored = restoreStroke(b(), line, core::kBlack, 4);
    check(restored, points, "restored");
    EXPECT_EQ(slots(restored), used) << "the undone stroke's slots, reused";
    // The slot is the same but the handle is not, so an old handle to the undone stroke cannot be
    // taken for the new one.
    EXPECT_NE(restored, drawn);
    board::undoDraw(b());
    frame();
  }
}

TEST_F(Freehand, ATouchOnALockedBallDrawsAndTheBallStays) {
  // The ball has to reach the table before the draw mode locks the balls, because locking hides
  // those still in the tray and a hidden ball could not be touched.
  dragBall(b().eightballs, 300, 150);  // onto the table in the move mode
  drawMode();
  core::Object* ball = obj(b().eightballs);
  ASSERT_TRUE(ball->visible);
  const core::Point at{ball->x, ball->y};

  down(at.x, at.y);
  move(at.x + 40, at.y + 10);
  up(at.x + 40, at.y + 10);
  frame();

  ASSERT_EQ(b().state.strokes.size(), 1u);
  // One move gives one segment with its joint dot; the end at the same place adds nothing.
  EXPECT_EQ(childNames(lastStroke()), (Names{"dot", "segment", "dot"}));
  EXPECT_EQ(onStage(obj(lastStroke())->children()[0]), at);
  EXPECT_EQ((core::Point{ball->x, ball->y}), at) << "a locked ball does not move";
  EXPECT_FALSE(b().draggableOf(b().eightballs)->isFocus);
}

TEST_F(Freehand, TheAimingDotAndTheButtonsTakeTheirOwnTouches) {
  drawMode();
  // Freehand listens globally and comes last, so a touch that one of these objects takes must
  // never reach it, neither at its begin nor during the small move.
  for (Handle h : {b().aimingDot, b().commentButton, b().saveButton, b().magnifierButton}) {
    core::Point c = onStage(h);
    down(c.x, c.y);
    move(c.x + 3, c.y + 3);
    up(c.x + 3, c.y + 3);
    EXPECT_TRUE(b().state.strokes.empty()) << obj(h)->name;
    EXPECT_FALSE(b().currentStroke) << obj(h)->name;
  }
  EXPECT_NE(onStage(b().aimingDot), (core::Point{b().cx + 180, b().cy + 145})) << "it was dragged";
}

TEST_F(Freehand, OnThePanelShadeItDrawsBeneathThePanel) {
  drawMode();
  press(b().settingsButton);
  tick();
  ASSERT_TRUE(visible(b().panelShade));
  // Below the panel's buttons, on the dimmed table.
  down(b().cx, b().cy + 110);
  move(b().cx + 20, b().cy + 110);
  up(b().cx + 20, b().cy + 110);

  ASSERT_EQ(b().state.strokes.size(), 1u);
  EXPECT_EQ(parts(lastStroke()), 3u);
  // The stroke goes into tableLayer even with the panel open, so the shade lies over it and
  // closing the panel uncovers it.
  EXPECT_EQ(obj(lastStroke())->parent, b().tableLayer) << "beneath panelLayer";
  EXPECT_TRUE(b().state.panelShown);
}

TEST_F(Freehand, StrokesStayThroughModesAndOtherModesDrawNothing) {
  drawMode();
  down(100, 100);
  move(150, 120);
  up(150, 120);
  Handle stroke = lastStroke();

  // In the lines mode shotLinesEnabled is on, which alone keeps freehand from acting; in the move
  // mode freehand itself is off.
  choose(b().linesButton);
  down(100, 200);
  move(160, 200);
  up(160, 200);
  choose(b().moveButton);
  down(300, 100);
  move(320, 100);
  up(320, 100);
  // Zooms in and back out, with a refresh after each, to show that neither step touches a finished
  // stroke.
  press(b().magnifierButton);
  tick();
  press(b().magnifierButton);
  tick();

  // Comparing the whole list shows both that the stroke stayed and that the drags in the other
  // modes appended none.
  EXPECT_EQ(b().state.strokes, std::vector<Handle>{stroke});
  EXPECT_TRUE(visible(stroke));
  EXPECT_EQ(obj(stroke)->parent, b().tableLayer);
  EXPECT_EQ(parts(stroke), 3u);
}

TEST_F(Freehand, UndoDrawRemovesTheNewestFirstAndLeavesThePanelOpen) {
  struct Case {
    int drawn;
    int presses;
  } cases[] = {{0, 1}, {1, 1}, {3, 1}, {3, 2}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawn << " strokes, " << c.presses << " presses");
    drawMode();
    // Each case starts with no strokes. The list holds only handles, so the objects are removed
    // before it is cleared; clearing alone would leave them on the table.
    for (Handle s : b().state.strokes) rt.display.remove(s);
    b().state.strokes.clear();
    for (int i = 0; i < c.drawn; ++i) {
      down(100 + 30 * i, 100);
      move(110 + 30 * i, 120);
      up(110 + 30 * i, 120);
    }
    const std::vector<Handle> drawn = b().state.strokes;
    press(b().settingsButton);
    for (int i = 0; i < c.presses; ++i) {
      press(b().undoDrawButton);
      EXPECT_TRUE(b().state.panelShown);
      EXPECT_TRUE(visible(b().undoDrawButton));
    }
    // The difference is cut off at 0 while it is still an int: 2 strokes and 4 presses would give
    // -2, which as a size would be huge. The extra presses find an empty list, and undoDraw
    // returns at once.
    const std::size_t kept = std::max(0, c.drawn - c.presses);
    EXPECT_EQ(b().state.strokes, std::vector<Handle>(drawn.begin(), drawn.begin() + kept));
    // Undo takes strokes from the back of the list, so those below index `kept` live on and the
    // newer ones are gone: of 3 strokes after 2 presses only stroke 0 is left.
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(rt.display.alive(drawn[i]), i < kept) << "stroke " << i;
    }
    // Undo leaves the panel open, so it is closed here; otherwise the settings press in the next
    // drawMode() would close it instead of opening it.
    press(b().settingsButton);
  }
}

// A stroke whose touch outlives the draw mode ends in order, either at the
// refresh that turns the mode off or at the next event that reaches it.
TEST_F(Freehand, AnInterruptedStrokeEndsInOrder) {
  // Zoomed in and touched before the next refresh: off the doubled table, where
  // no pan takes the touch.
  drawMode();
  // The zoom level changes at the press but the modes go off only at the next refresh, and the
  // touch below falls in that gap.
  press(b().magnifierButton);
  ASSERT_EQ(b().state.zoomLevel, 2);
  ASSERT_TRUE(b().state.freehandEnabled);
  down(5, 200);
  move(7, 210);
  Handle stroke = lastStroke();
  ASSERT_TRUE(stroke);
  // At zoom level 2 a point is recorded without coordinates, so the move equals the begin and is
  // dropped. The start dot is there all the same, because it is placed through onTable and not
  // from the recorded point.
  EXPECT_EQ(childNames(stroke), (Names{"dot"})) << "nothing is drawn while zoomed";
  EXPECT_EQ(onStage(obj(stroke)->children()[0]), (core::Point{5, 200})) << "under the finger";
  // The begin gave the focus of touch 0 to the stage; whatever ends the stroke has to give it
  // back.
  EXPECT_EQ(rt.router.focusOf(0), rt.display.stage());

  tick();  // forces the modes off while the finger is still down
  EXPECT_FALSE(b().currentStroke);
  EXPECT_FALSE(rt.router.anyFocus());
  EXPECT_TRUE(obj(stroke)->settled) << "an interrupted stroke is finished too";
  // The finger is still down, but its stroke has ended and the mode is off, so the rest of the
  // touch adds nothing.
  move(9, 220);
  up(9, 220);
  EXPECT_EQ(b().state.strokes, std::vector<Handle>{stroke});
  EXPECT_EQ(childNames(stroke), (Names{"dot"}));
  // Back to zoom level 1, where points have coordinates again and the second half can draw.
  press(b().magnifierButton);
  tick();

  // The mode goes off between two events of a touch at zoom level 1.
  drawMode();
  down(100, 100);
  move(120, 100);
  // The flags are cleared by hand, with no refresh in between, so that the listener itself meets
  // the stroke with the mode off and has to end it.
  b().state.freehandEnabled = false;
  b().state.ballsLocked = false;
  move(140, 100);
  EXPECT_FALSE(b().currentStroke);
  EXPECT_FALSE(rt.router.anyFocus());
  // The start dot, and the segment and dot of the move to x = 120.
  EXPECT_EQ(parts(lastStroke()), 3u) << "the move after the mode went off draws nothing";
  up(140, 100);
  EXPECT_EQ(b().state.strokes.size(), 2u);
}

TEST_F(Freehand, AStrokeStopsGrowingAtItsLimitAndTheNextOneStartsAfresh) {
  drawMode();
  // The begin records the first point, so the loop below starts at 1 and makes one move fewer than
  // the limit. Its moves alternate between x = 201 and x = 200, because a repeated point would not
  // count.
  down(200, 150);
  // Moves to and fro between two points: each one is a new point.
  for (std::size_t i = 1; i < kMaxPointsPerStroke; ++i) move(200 + static_cast<double>(i % 2), 150);
  const Handle stroke = lastStroke();
  ASSERT_EQ(dots(stroke), kMaxPointsPerStroke) << "at the limit every move drew";
  EXPECT_EQ(parts(stroke), 2 * kMaxPointsPerStroke - 1);
  EXPECT_EQ(alerts(), Names{}) << "reaching the limit is not going past it";
  // Two refused moves but one alert: a refusal only notes the message, and the touch's end shows
  // it.
  move(260, 170);
  move(270, 180);
  EXPECT_EQ(dots(stroke), kMaxPointsPerStroke) << "past it the stroke stops growing";
  EXPECT_EQ(parts(stroke), 2 * kMaxPointsPerStroke - 1);
  EXPECT_EQ(alerts(), Names{}) << "nothing interrupts the touch";
  up(270, 180);
  EXPECT_TRUE(obj(stroke)->settled);
  ASSERT_EQ(alerts(), Names{"Stroke Ended"}) << "told once, at the touch's end";
  EXPECT_NE(backend.alerts.shown[0].message.find("new stroke"), std::string::npos);

  down(100, 100);
  move(110, 100);
  up(110, 100);
  EXPECT_EQ(dots(lastStroke()), 2u) << "a new stroke has its own limit";
  EXPECT_EQ(alerts().size(), 1u);
}

TEST_F(Freehand, TheBoardHoldsStrokesToItsOwnLimitsNotTheDocumentsConstants) {
  // Raised past the document's, as the benchmarks do, and lowered: the board
  // stops at the value it holds either way.
  b().limits.strokes = kMaxStrokes + 1;
  // Strokes of one dot each fill the board to the document's count. restoreStroke appends without
  // looking at the limits, so only the touch that follows is measured against them.
  for (std::size_t i = 0; i < kMaxStrokes; ++i) {
    restoreStroke(b(), {{100 + static_cast<double>(i % 100), 100}}, core::kBlack, 4);
  }
  drawMode();
  down(300, 150);
  move(310, 150);
  up(310, 150);
  ASSERT_EQ(b().state.strokes.size(), kMaxStrokes + 1) << "a stroke past the document's count";
  EXPECT_EQ(alerts(), Names{});

  b().limits.strokes = 2 * kMaxStrokes;
  // The begin uses one of the 3 points and leaves 2, so the first two of the five moves draw and
  // the other three are refused. The limit met is the stroke's own, hence "Stroke Ended" and not
  // "Sketch Full".
  b().limits.pointsPerStroke = 3;
  down(300, 160);
  for (int i = 1; i <= 5; ++i) move(300 + 10 * i, 160);
  up(350, 160);
  EXPECT_EQ(dots(lastStroke()), 3u) << "the stroke stops at the board's per-stroke limit";
  EXPECT_EQ(alerts(), Names{"Stroke Ended"});

  // The limit is set to the number of strokes already there; a begin is refused when the count has
  // reached it, not only when it is past it.
  b().limits.strokes = b().state.strokes.size();
  down(300, 170);
  move(310, 170);
  up(310, 170);
  EXPECT_EQ(b().state.strokes.size(), kMaxStrokes + 2) << "no stroke past the board's count";
  EXPECT_EQ(alerts(), (Names{"Stroke Ended", "Sketch Full"}));
}

TEST_F(Freehand, NoStrokeBeginsPastTheMostStrokesADocumentHolds) {
  // Stops one short of the limit, at kMaxStrokes - 1 strokes, so that exactly one touch may still
  // draw.
  for (std::size_t i = 0; i + 1 < kMaxStrokes; ++i) {
    restoreStroke(b(), {{100 + static_cast<double>(i % 100), 100}}, core::kBlack, 4);
  }
  drawMode();
  down(300, 150);
  move(310, 150);
  up(310, 150);
  ASSERT_EQ(b().state.strokes.size(), kMaxStrokes) << "the last stroke the limit leaves";
  EXPECT_EQ(dots(lastStroke()), 2u);
  EXPECT_EQ(alerts(), Names{});
  // This begin is refused and leaves no current stroke, so the moves are ignored; the notice is
  // set at the begin and waits for the end.
  down(320, 150);
  move(330, 150);
  move(340, 150);
  EXPECT_EQ(alerts(), Names{}) << "nothing interrupts the touch";
  up(340, 150);
  EXPECT_EQ(b().state.strokes.size(), kMaxStrokes) << "one past it draws nothing";
  // A refused begin returns before it takes the focus, so there is none to give back.
  EXPECT_FALSE(rt.router.anyFocus());
  ASSERT_EQ(alerts(), Names{"Sketch Full"}) << "told once, at the touch's end";
  EXPECT_NE(backend.alerts.shown[0].message.find("Undo a stroke"), std::string::npos);
  // The notice is set afresh by each refused begin, so a second touch is told again.
  tap(350, 150);
  EXPECT_EQ(alerts(), (Names{"Sketch Full", "Sketch Full"})) << "and at each touch after";
}

TEST_F(Freehand, NoPointIsAddedPastTheLimitOfAllStrokes) {
  // Strokes restored from a sketch up to one point short of the limit of all.
  std::size_t held = 0;
  // Fills the board to one point below the total, with strokes as long as allowed and a shorter
  // last one where needed. Were the limits 4 per stroke and 10 in all, the passes would add 4, 4
  // and 1 to hold 9.
  while (held + 1 < kMaxStrokePoints) {
    const std::size_t n = std::min(kMaxPointsPerStroke, kMaxStrokePoints - 1 - held);
    std::vector<core::Point> points;
    for (std::size_t i = 0; i < n; ++i) points.push_back({150 + static_cast<double>(i % 7), 120});
    restoreStroke(b(), points, core::kBlack, 4);
    held += n;
  }
  drawMode();
  const std::size_t before = b().state.strokes.size();
  // One point is left and the start dot takes it, so both moves are refused. Since the sketch left
  // less than a full stroke's worth, the notice is the sketch's and not the stroke's.
  down(300, 150);
  move(310, 150);
  move(320, 160);
  up(320, 160);
  ASSERT_EQ(b().state.strokes.size(), before + 1) << "the last point the limit leaves";
  EXPECT_EQ(childNames(lastStroke()), (Names{"dot"})) << "its moves add nothing";
  EXPECT_EQ(alerts(), Names{"Sketch Full"}) << "the sketch, not the stroke, is full";

  down(330, 150);
  move(340, 150);
  up(340, 150);
  EXPECT_EQ(b().state.strokes.size(), before + 1) << "at the limit a touch draws nothing";
  EXPECT_EQ(alerts(), (Names{"Sketch Full", "Sketch Full"}));
  EXPECT_FALSE(b().currentStroke);
  EXPECT_FALSE(rt.router.anyFocus());
  std::string error;
  // This is what the limits are for: a board filled to the total must still write a sketch that
  // the reader accepts.
  EXPECT_TRUE(readSketch(writeSketch(b()), error)) << error;

  // Undoing a stroke gives its points back.
  press(b().settingsButton);
  // The first undo removes the stroke of a single dot and frees one point, enough for a start dot
  // only. The second removes the last restored stroke and frees at least one more, so the drag
  // below can have its two dots.
  press(b().undoDrawButton);
  press(b().undoDrawButton);
  press(b().drawButton);
  frame();
  down(300, 150);
  move(310, 150);
  up(310, 150);
  EXPECT_EQ(dots(lastStroke()), 2u);
  EXPECT_EQ(alerts().size(), 2u) << "below the limit nothing is told";
}

}  // namespace
}  // namespace board
