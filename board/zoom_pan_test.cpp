#include "board/zoom_pan.h"

#include "board/board_fixture.h"
#include "board/panel.h"

namespace board {
namespace {

struct ZoomPan : BoardFixture {
  core::Object* layer() { return obj(b().tableLayer); }
  void zoomIn() {
    press(b().magnifierButton);
    tick();
  }
  // Finds a tracking point by its name among the stage's children; an empty handle means none is
  // left, which the tests check after a touch ends.
  Handle stageDots() {
    for (Handle h : obj(rt.display.stage())->children()) {
      if (obj(h)->name == "trackDot") return h;
    }
    return {};
  }
};

TEST_F(ZoomPan, ZoomInStandsAtOriginZoomOutReturnsFromAnyPan) {
  zoomIn();
  EXPECT_EQ(b().state.zoomLevel, 2);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->y, 0);
  EXPECT_EQ(layer()->xScale(), 2);
  EXPECT_EQ(layer()->yScale(), 2);
  EXPECT_FALSE(obj(b().drawButton)->visible);
  EXPECT_TRUE(visible(b().zoomHint));
  down(200, 200);
  move(100, 150);
  up(100, 150);
  EXPECT_EQ(layer()->x, -100);
  press(b().magnifierButton);
  EXPECT_EQ(b().state.zoomLevel, 1);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->y, 0);
  EXPECT_EQ(layer()->xScale(), 1);
  EXPECT_TRUE(obj(b().drawButton)->visible);
}

TEST_F(ZoomPan, PanFollowsTheFingerAndTheLimitsHoldFromTheNextFrame) {
  zoomIn();
  down(300, 200);
  move(280, 190);
  EXPECT_EQ(layer()->x, -20);
  EXPECT_EQ(layer()->y, -10);
  // Far past the right and bottom limits (x 800, y 200).
  move(1500, 900);
  // The move adds 1500 - 280 = 1220 to -20, and 900 - 190 = 710 to -10.
  EXPECT_EQ(layer()->x, 1200);  // not clamped within the frame
  EXPECT_EQ(layer()->y, 700);
  frame();
  EXPECT_EQ(layer()->x, 800);
  EXPECT_EQ(layer()->y, 200);
  // Turning back moves the layer back at once, without making up the overshoot.
  move(1400, 850);
  // Counted from the clamped place: 800 - 100 and 200 - 50.
  EXPECT_EQ(layer()->x, 700);
  EXPECT_EQ(layer()->y, 150);
  // And far past the left and top limits.
  move(-5000, -5000);
  frame();
  EXPECT_EQ(layer()->x, -1500);
  EXPECT_EQ(layer()->y, -1200);
  up(-5000, -5000);
}

TEST_F(ZoomPan, WhatATouchLandsOnDecidesWhetherItPans) {
  zoomIn();
  // At zoom 2 this line runs on screen from (40, 40) to (240, 40), so the touch at (100, 40) lands
  // on it.
  Handle line = rt.display.newLine(b().shotLineLayer, {20, 20}, {120, 20});
  obj(line)->strokeWidth() = 4;
  obj(line)->name = "line";
  struct Case {
    const char* what;
    double x, y;  // content coordinates at zoom 2, layer at (0, 0)
    bool pans;
  } cases[] = {
      {"table picture", 300, 200, true},
      {"shot line above the cloth", 100, 40, true},
      {"nothing of the table layer", 256, 30, false},
  };
  for (const auto& c : cases) {
    // A case that pans leaves the layer 10 units off, which would shift what the next touch lands
    // on.
    layer()->x = layer()->y = 0;
    down(c.x, c.y);
    move(c.x + 10, c.y + 10);
    EXPECT_EQ(layer()->x != 0, c.pans) << c.what;
    up(c.x + 10, c.y + 10);
    EXPECT_FALSE(stageDots()) << c.what;
    EXPECT_TRUE(b().dots.empty()) << c.what;
    EXPECT_FALSE(rt.router.anyFocus()) << c.what;
  }
}

TEST_F(ZoomPan, ABallIsDraggedNotPanned) {
  zoomIn();
  Handle ball = b().eightballs;
  ASSERT_TRUE(ball);
  core::Point at = rt.display.worldTransform(ball).apply({0, 0});
  // The rack lies at y cy + 130 = 290; at zoom 2 that is off screen: bring the
  // layer so the ball shows.
  layer()->y = -300;
  // Taken again because the layer has moved: the ball now shows at y 290 * 2 - 300 = 280.
  at = rt.display.worldTransform(ball).apply({0, 0});
  double x = obj(ball)->x, y = obj(ball)->y;
  down(at.x, at.y);
  move(at.x + 20, at.y - 40);
  up(at.x + 20, at.y - 40);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->y, -300);
  // The ball's place is in layer units, so at scale 2 the finger's (20, -40) moves it by (10,
  // -20).
  EXPECT_DOUBLE_EQ(obj(ball)->x, x + 10);
  EXPECT_DOUBLE_EQ(obj(ball)->y, y - 20);
}

TEST_F(ZoomPan, AtZoomOneNothingPans) {
  down(300, 200);
  move(100, 100);
  up(100, 100);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->y, 0);
  EXPECT_FALSE(stageDots());
}

TEST_F(ZoomPan, TrackingPointHoldsTheTouchAndACancelEndsThePan) {
  zoomIn();
  down(300, 200);
  Handle dot = stageDots();
  ASSERT_TRUE(dot);
  EXPECT_EQ(b().dots, std::vector<Handle>{dot});
  EXPECT_EQ(obj(dot)->radius(), 50);
  EXPECT_EQ(obj(dot)->alpha(), 0);
  EXPECT_EQ(rt.router.focusOf(0), dot);
  move(290, 200);
  EXPECT_EQ(obj(dot)->x, 290);
  rt.touch(core::Phase::Cancelled, 290, 200, 0);
  EXPECT_FALSE(rt.display.alive(dot));
  EXPECT_TRUE(b().dots.empty());
  EXPECT_FALSE(rt.router.anyFocus());
  // A cancel ends the pan but does not take it back: the 10 units already moved stay.
  EXPECT_EQ(layer()->x, -10);
}

TEST_F(ZoomPan, TableLayerContentKeepsItsPositionsThroughZoomsAndPans) {
  Handle mark = rt.display.newCircle(b().tableLayer, 123, 45, 2);
  for (int i = 0; i < 3; ++i) {
    zoomIn();
    down(300, 200);
    // Each round pans further, x by -50, -80 and then -110, so a remainder from one round would
    // show in the final place.
    move(250 - i * 30, 180);
    up(250 - i * 30, 180);
    press(b().magnifierButton);
    tick();
  }
  EXPECT_EQ(obj(mark)->x, 123);
  EXPECT_EQ(obj(mark)->y, 45);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->xScale(), 1);
}

// Two fingers, identities 1 and 2, as a phone's or the desktop's touch screen
// gives them.
struct Pinch : ZoomPan {
  void finger(core::Phase p, int id, double x, double y) { rt.touch(p, x, y, id); }
  // Both fingers land `span` apart about `c`, and move apart to `to` apart in
  // `steps` moves each; the fingers stay down.
  void spread(core::Point c, double span, double to, int steps = 4) {
    finger(core::Phase::Began, 1, c.x - span / 2, c.y);
    finger(core::Phase::Began, 2, c.x + span / 2, c.y);
    for (int i = 1; i <= steps; ++i) {
      const double s = span + (to - span) * i / steps;
      finger(core::Phase::Moved, 1, c.x - s / 2, c.y);
      finger(core::Phase::Moved, 2, c.x + s / 2, c.y);
    }
  }
  void lift(core::Point c, double span) {
    finger(core::Phase::Ended, 1, c.x - span / 2, c.y);
    finger(core::Phase::Ended, 2, c.x + span / 2, c.y);
  }
  // Where a table-layer point shows on the screen.
  core::Point shown(core::Point t) {
    return {layer()->x + t.x * layer()->xScale(), layer()->y + t.y * layer()->yScale()};
  }
};

TEST_F(Pinch, SpreadZoomsInAboutThePointBetweenTheFingersAndPinchZoomsOut) {
  const core::Point c{300, 140};  // over the table, away from every ball
  spread(c, 60, 120);
  EXPECT_EQ(b().state.zoomLevel, 2);
  EXPECT_EQ(layer()->xScale(), 2);
  EXPECT_FALSE(obj(b().drawButton)->visible);  // as the magnifier zooms
  // The table point that was between the fingers is between them still.
  const core::Point under = shown(c);
  EXPECT_DOUBLE_EQ(under.x, c.x);
  EXPECT_DOUBLE_EQ(under.y, c.y);
  frame();  // within the pan limits: the per-frame clamp leaves it
  EXPECT_EQ(shown(c), under);

  // Spreading further does nothing more; pinched together, back to the whole table.
  for (double s = 120; s <= 200; s += 20) finger(core::Phase::Moved, 2, c.x + s / 2, c.y);
  EXPECT_EQ(b().state.zoomLevel, 2);
  for (double s = 200; s >= 100; s -= 20) {
    finger(core::Phase::Moved, 1, c.x - s / 2, c.y);
    finger(core::Phase::Moved, 2, c.x + s / 2, c.y);
  }
  EXPECT_EQ(b().state.zoomLevel, 1);
  EXPECT_EQ(layer()->x, 0);
  EXPECT_EQ(layer()->y, 0);
  EXPECT_EQ(layer()->xScale(), 1);
  lift(c, 100);
  EXPECT_FALSE(rt.gestures.active());
  EXPECT_FALSE(rt.router.anyFocus());
  EXPECT_FALSE(stageDots());
}

TEST_F(Pinch, SmallChangesOfTheSpreadDoNotZoom) {
  struct Case {
    const char* what;
    double from, to;
  } cases[] = {
      {"spread by less than the ratio", 100, 120},
      {"spread by the ratio but only a few units (fingers close together)", 12, 24},
      {"pinched together at zoom level 1", 120, 40},
  };
  for (const auto& c : cases) {
    spread({300, 140}, c.from, c.to);
    EXPECT_EQ(b().state.zoomLevel, 1) << c.what;
    lift({300, 140}, c.to);
  }
  // With the settings panel open the magnifier is hidden, and a spread waits too.
  press(b().settingsButton);
  spread({300, 140}, 60, 160);
  EXPECT_EQ(b().state.zoomLevel, 1);
  lift({300, 140}, 160);
}

TEST_F(Pinch, ZoomedTwoFingersPanByTheirCentre) {
  zoomIn();
  finger(core::Phase::Began, 1, 200, 150);
  EXPECT_TRUE(stageDots());  // the first finger's pan ...
  finger(core::Phase::Moved, 1, 190, 150);
  EXPECT_EQ(layer()->x, -10);
  finger(core::Phase::Began, 2, 300, 150);
  EXPECT_FALSE(stageDots());  // ... is ended when the second lands, without a jump
  EXPECT_TRUE(b().dots.empty());
  EXPECT_EQ(layer()->x, -10);
  // Both fingers move by (-30, -20): the table follows the centre.
  finger(core::Phase::Moved, 1, 160, 130);
  finger(core::Phase::Moved, 2, 270, 130);
  EXPECT_EQ(layer()->x, -40);
  EXPECT_EQ(layer()->y, -20);
  EXPECT_EQ(b().state.zoomLevel, 2);
  // One lifts: the other pans on by itself, from where it is.
  finger(core::Phase::Ended, 1, 160, 130);
  finger(core::Phase::Moved, 2, 260, 130);
  EXPECT_EQ(layer()->x, -50);
  finger(core::Phase::Moved, 2, 5000, 130);
  frame();
  EXPECT_EQ(layer()->x, 800);  // the limits hold from the next frame as for a finger
  finger(core::Phase::Ended, 2, 5000, 130);
  EXPECT_FALSE(rt.router.anyFocus());
}

// Whatever the first finger was doing is ended as its cancel ends it, and the
// second finger never draws, lays a line or drags a ball.
TEST_F(Pinch, TheSecondFingerEndsTheFirstFingersTouchAndDoesNothingItself) {
  struct Case {
    const char* what;
    Handle Board::*mode;  // the mode button, or none for the move mode
    core::Point first;    // where the first finger lands
  } cases[] = {
      {"a stroke in the draw mode", &Board::drawButton, {200, 100}},
      {"a shot line in the line mode", &Board::linesButton, {200, 100}},
      {"a ball dragged in the move mode", nullptr, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt.reset();
    open(512, 320);
    if (c.mode) {
      press(b().settingsButton);
      press(b().*c.mode);
      frame();
    }
    Handle ball = b().eightballs;
    const core::Point rack{obj(ball)->x, obj(ball)->y};
    const core::Point first = c.mode ? c.first : rack;
    const std::size_t strokes = b().state.strokes.size();
    const std::size_t lines = obj(b().shotLineLayer)->children().size();

    finger(core::Phase::Began, 1, first.x, first.y);
    finger(core::Phase::Moved, 1, first.x + 40, first.y + 10);
    const Handle stroke = b().currentStroke;
    const std::size_t strokeParts = stroke ? obj(stroke)->children().size() : 0;
    finger(core::Phase::Began, 2, first.x + 140, first.y + 10);
    EXPECT_FALSE(rt.router.anyFocus());
    EXPECT_FALSE(b().currentStroke);
    EXPECT_EQ(b().startRotation, 0u) << "the target's spin stopped";
    EXPECT_FALSE(b().draggableOf(ball)->isFocus);
    EXPECT_FALSE(obj(b().guideVertical)->visible);

    // Both fingers move and lift: nothing is drawn, laid or dragged.
    const core::Point ballAt{obj(ball)->x, obj(ball)->y};
    for (int i = 1; i <= 5; ++i) {
      finger(core::Phase::Moved, 1, first.x + 40 - 8 * i, first.y + 10 + 6 * i);
      finger(core::Phase::Moved, 2, first.x + 140 - 8 * i, first.y + 10 + 6 * i);
    }
    finger(core::Phase::Ended, 1, first.x, first.y + 40);
    finger(core::Phase::Ended, 2, first.x + 100, first.y + 40);
    frame();
    if (c.mode == &Board::drawButton) {
      // The first finger's stroke stays as a cancelled touch leaves it.
      ASSERT_EQ(b().state.strokes.size(), strokes + 1);
      EXPECT_EQ(obj(stroke)->children().size(), strokeParts);
      EXPECT_EQ(strokeParts, 3u);  // the start dot, one segment and its dot
    } else {
      EXPECT_EQ(b().state.strokes.size(), strokes);
    }
    // The line laid by the first finger is committed as at its end, and no other.
    const std::size_t laid = c.mode == &Board::linesButton ? 1 : 0;
    EXPECT_EQ(obj(b().shotLineLayer)->children().size(), lines + laid);
    if (c.mode) {
      EXPECT_EQ(obj(ball)->x, rack.x);
    } else {
      // The ball stays where the first finger had it, a legal place on the table.
      EXPECT_EQ(obj(ball)->x, rack.x + 40);
      EXPECT_EQ(obj(ball)->x, ballAt.x);
      EXPECT_EQ(obj(ball)->y, ballAt.y);
    }
    EXPECT_EQ(b().state.zoomLevel, 1);
    EXPECT_FALSE(rt.router.anyFocus());
    // And a finger by itself acts again.
    const std::size_t before = b().state.strokes.size();
    tap(250, 120);
    EXPECT_EQ(b().state.strokes.size(), before + (c.mode == &Board::drawButton ? 1 : 0));
  }
}

}  // namespace
}  // namespace board
