/*
 * Drives zooming and panning through touches and checks the table layer's place and scale, the
 * tracking points and the touch focus. Most tests zoom in first and then send down, move and up;
 * the layer is expected to shift by as much as the finger does. The limits act only when a frame
 * runs, so the tests call frame() where clamping is expected.
 */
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

}  // namespace
}  // namespace board
