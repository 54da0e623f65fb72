#include "board/ball_drag.h"

#include <cmath>

#include "board/ball_set.h"
#include "board/board_fixture.h"

namespace board {
namespace {

struct BallDrag : BoardFixture {
  // Stage position of an object's origin.
  core::Point onScreen(Handle h) { return rt.display.worldTransform(h).apply({0, 0}); }
  // Both ends of a guide line, in stage coordinates.
  std::pair<core::Point, core::Point> ends(Handle line) {
    core::Affine w = rt.display.worldTransform(line);
    return {w.apply(obj(line)->points()[0]), w.apply(obj(line)->points()[1])};
  }
  std::vector<Handle> guides() {
    return {b().guideHorizontal, b().guideVertical, b().line45, b().line135};
  }
  // Every guide lies at its parked place, wholly off screen.
  void expectParked(const char* when) {
    using P = std::pair<core::Point, core::Point>;
    EXPECT_EQ(ends(b().guideHorizontal), (P{{0, -1000}, {4000, -1000}})) << when;
    EXPECT_EQ(ends(b().guideVertical), (P{{-1000, -1000}, {-1000, 3000}})) << when;
    EXPECT_EQ(ends(b().line45), (P{{-1000, -1000}, {-500, -1500}})) << when;
    EXPECT_EQ(ends(b().line135), (P{{-1000, -1000}, {-500, -500}})) << when;
  }
  void expectCrossingAt(double x, double y) {
    using P = std::pair<core::Point, core::Point>;
    EXPECT_EQ(ends(b().guideHorizontal), (P{{x - 600, y}, {x + 3400, y}}));
    EXPECT_EQ(ends(b().guideVertical), (P{{x, y - 600}, {x, y + 3400}}));
    EXPECT_EQ(ends(b().line45), (P{{x - 250, y + 250}, {x + 250, y - 250}}));
    EXPECT_EQ(ends(b().line135), (P{{x - 250, y - 250}, {x + 250, y + 250}}));
  }
  void zoomTo(double panX, double panY) {
    b().state.zoomLevel = 2;
    core::Object* layer = obj(b().tableLayer);
    layer->xScale() = layer->yScale() = 2;
    layer->x = panX;
    layer->y = panY;
  }
  // Counts the events that a ball let pass: they go on to the table layer's own
  // listener, which still runs as before.
  int passed = 0;
  void countPassed() {
    core::TouchListener pan = obj(b().tableLayer)->touch();
    obj(b().tableLayer)->touch() = [this, pan](core::TouchEvent& e) {
      ++passed;
      return pan(e);
    };
  }
};

TEST_F(BallDrag, GuidesAndAimIndicatorAsMade) {
  for (Handle h : guides()) {
    core::Object* o = obj(h);
    EXPECT_FALSE(o->visible) << o->name;
    EXPECT_EQ(o->strokeColor(), (core::Color{0.8, 0.8, 0.8, 0.2})) << o->name;
    EXPECT_EQ(o->strokeWidth(), 1) << o->name;
  }
  core::Object* grid = obj(b().gridImage);
  EXPECT_EQ(grid->path(), "images/grid.png");
  EXPECT_EQ(grid->width(), 2000);
  EXPECT_EQ(grid->height(), 1250);
  EXPECT_EQ(grid->x, b().cx);
  EXPECT_EQ(grid->y, b().cy);
  EXPECT_EQ(grid->alpha(), 0.2);
  EXPECT_FALSE(grid->visible);

  EXPECT_EQ(childNames(b().aimLayer), (std::vector<std::string>{"aimImage", "aimingDot"}));
  core::Object* aim = obj(b().aimImage);
  core::Object* dot = obj(b().aimingDot);
  EXPECT_EQ(aim->path(), "images/aim-1a.png");
  EXPECT_EQ(aim->x, b().cx + 180);
  EXPECT_EQ(aim->y, b().cy + 140);
  EXPECT_EQ(aim->alpha(), 0.5);
  EXPECT_FALSE(aim->touch());
  EXPECT_EQ(dot->path(), "images/aimingDot.png");
  EXPECT_EQ(dot->width(), 56);
  EXPECT_EQ(dot->x, b().cx + 180);
  EXPECT_EQ(dot->y, b().cy + 145);  // inside its box: the clamp leaves it there
  EXPECT_EQ(dot->alpha(), 0.8);
  EXPECT_EQ(dot->tint(), core::kBlack);
  EXPECT_EQ(b().aimingDotRecord.id, "aimingDotID");
  EXPECT_FALSE(b().aimingDotRecord.validX);
}

TEST_F(BallDrag, NormalViewDragFollowsWithTheGrabOffsetUnderCrossingGuides) {
  Handle ball = b().eightballs;
  // Strokes and lines drawn earlier lie above the ball set.
  rt.display.newGroup(b().tableLayer);
  rt.display.newLine(b().tableLayer, {10, 10}, {300, 300});
  const double bx = obj(ball)->x, by = obj(ball)->y;

  down(bx + 3, by - 2);
  EXPECT_EQ(obj(b().tableLayer)->children().back(), ball);
  EXPECT_EQ(rt.router.focusOf(0), ball);
  EXPECT_TRUE(b().draggableOf(ball)->isFocus);
  for (Handle h : guides()) EXPECT_TRUE(obj(h)->visible);
  expectParked("at the begin");
  EXPECT_FALSE(obj(b().gridImage)->visible);

  for (core::Point p : {core::Point{180, 250}, core::Point{120, 90}, core::Point{400, 20}}) {
    move(p.x, p.y);
    EXPECT_EQ(obj(ball)->x, p.x - 3);
    EXPECT_EQ(obj(ball)->y, p.y + 2);
    expectCrossingAt(p.x - 3, p.y + 2);
  }
  // Where the finger lifts does not matter: the drag ends at its last move.
  up(410, 30);
  EXPECT_EQ(obj(ball)->x, 397);
  EXPECT_EQ(obj(ball)->y, 22);
  EXPECT_EQ(b().draggableOf(ball)->validX, 397);
  EXPECT_FALSE(b().draggableOf(ball)->isFocus);
  EXPECT_FALSE(rt.router.anyFocus());
  for (Handle h : guides()) EXPECT_FALSE(obj(h)->visible);
  EXPECT_EQ(obj(b().tableLayer)->children().back(), ball) << "the raise outlasts the drag";
  EXPECT_EQ(obj(ball)->width(), 26);
  frame();
  EXPECT_EQ(obj(ball)->width(), 18);
  EXPECT_EQ(obj(ball)->height(), 18);
}

TEST_F(BallDrag, ZoomedDragKeepsTheBallUnderTheFingerWhateverThePan) {
  struct Case {
    double panX, panY;
    core::Phase last;
  } cases[] = {
      {0, -300, core::Phase::Ended},
      {-150, -330, core::Phase::Cancelled},
      {-300, -460, core::Phase::Ended},
  };
  for (const Case& c : cases) {
    zoomTo(c.panX, c.panY);
    Handle ball = b().eightballs;
    core::Point start = onScreen(ball);
    const double gx = 4, gy = -3;  // where on the ball it is grabbed, on screen
    down(start.x + gx, start.y + gy);
    EXPECT_TRUE(visible(b().gridImage));
    for (core::Point d : {core::Point{30, -40}, core::Point{-75, -110}}) {
      move(start.x + gx + d.x, start.y + gy + d.y);
      core::Point now = onScreen(ball);
      EXPECT_DOUBLE_EQ(now.x, start.x + d.x) << c.panX;
      EXPECT_DOUBLE_EQ(now.y, start.y + d.y) << c.panX;
      expectParked("zoomed move");
      EXPECT_TRUE(visible(b().gridImage));
    }
    core::Point end = onScreen(ball);
    rt.touch(c.last, 0, 0, 0);
    EXPECT_EQ(onScreen(ball), end) << c.panX;
    EXPECT_FALSE(visible(b().gridImage)) << c.panX;
    for (Handle h : guides()) EXPECT_FALSE(obj(h)->visible);
    EXPECT_FALSE(rt.router.anyFocus());
    // Back into the rack for the next pan.
    rackAll(b());
  }
}

TEST_F(BallDrag, ABallLetGoOffTheScreenGoesBackToItsLastPlaceOnIt) {
  // Screen places in content units; the 512 x 320 content area is what every
  // window shows whole. Each drag passes through `via`, which shows, then ends
  // at `drop`: the ball stays at the drop if its centre shows there, else it
  // goes back to `via`.
  const double w = b().contentWidth, h = b().contentHeight, cx = b().cx;
  struct Case {
    const char* what;
    int zoom;
    core::Point drop;
    bool stays;
  } cases[] = {
      {"the left edge", 1, {0, 100}, true},
      {"just past the left edge", 1, {-0.5, 100}, false},
      {"the right edge", 1, {w, 200}, true},
      {"just past the right edge", 1, {w + 0.5, 200}, false},
      {"the top edge", 1, {300, 0}, true},
      {"just past the top edge", 1, {300, -0.5}, false},
      {"the bottom edge, in the tray", 1, {300, h}, true},
      {"just past the bottom edge", 1, {300, h + 0.5}, false},
      {"the toolbar band, by the comment button", 1, {cx - 30, 20}, true},
      {"the toolbar band, left of the save button", 1, {cx + 160, 25}, true},
      {"far outside the window", 1, {-400, -300}, false},
      {"the tray", 1, {cx + 40, 300}, true},
      {"the top rail", 1, {cx + 60, 36}, true},
      {"zoomed: the right edge", 2, {w, 160}, true},
      {"zoomed: past the right edge", 2, {w + 1, 160}, false},
      {"zoomed: past the left edge", 2, {-1, 90}, false},
      {"zoomed: past the top edge", 2, {200, -1}, false},
      {"zoomed: past the bottom edge", 2, {200, h + 1}, false},
      {"zoomed: the tray at the screen's bottom", 2, {200, 300}, true},
      {"zoomed: far outside the window", 2, {1500, 900}, false},
  };
  Handle ball = b().eightballs;
  for (const Case& c : cases) {
    if (c.zoom == 2) {
      zoomTo(-150, -300);
    } else {
      b().state.zoomLevel = 1;
      core::Object* layer = obj(b().tableLayer);
      layer->x = layer->y = 0;
      layer->xScale() = layer->yScale() = 1;
    }
    const core::Point start = onScreen(ball), via{220, 150};
    down(start.x, start.y);
    move(via.x, via.y);
    move(c.drop.x, c.drop.y);
    EXPECT_EQ(onScreen(ball), c.drop) << c.what << ": the ball follows the finger anywhere";
    up(c.drop.x, c.drop.y);
    EXPECT_EQ(onScreen(ball), c.stays ? c.drop : via) << c.what;
    EXPECT_FALSE(rt.router.anyFocus()) << c.what;
  }
  // Let go off the screen without a move that showed, it stays where it was.
  zoomTo(0, 0);
  const core::Point start = onScreen(ball);
  down(start.x, start.y);
  move(-50, 500);
  up(-50, 500);
  EXPECT_EQ(onScreen(ball), start);
}

TEST_F(BallDrag, ATapLeavesTheBallWhereItIs) {
  // A ball dragged once, then re-racked, keeps the stored position of that drag.
  Handle racked = b().nineballs;
  down(obj(racked)->x, obj(racked)->y);
  move(200, 120);
  up(200, 120);
  rackAll(b());
  frame();
  struct Case {
    const char* what;
    Handle ball;
  } cases[] = {
      {"a tray ball never dragged", b().threeballs},
      {"a ball after the re-rack", racked},
  };
  for (const Case& c : cases) {
    core::Point at{obj(c.ball)->x, obj(c.ball)->y};
    tap(at.x + 5, at.y + 1);
    EXPECT_EQ(obj(c.ball)->x, at.x) << c.what;
    EXPECT_EQ(obj(c.ball)->y, at.y) << c.what;
    frame();
    EXPECT_EQ(obj(c.ball)->width(), 26) << c.what << ": still in the tray";
  }
}

TEST_F(BallDrag, LockedBallsLetTheTouchPass) {
  Handle ball = b().eightballs;
  down(obj(ball)->x, obj(ball)->y);
  move(200, 150);
  up(200, 150);
  Handle above = rt.display.newGroup(b().tableLayer);
  b().state.ballsLocked = true;  // as the draw and line modes set it
  countPassed();
  down(200, 150);
  move(260, 100);
  up(260, 100);
  EXPECT_EQ(passed, 3);
  EXPECT_EQ(obj(ball)->x, 200);
  EXPECT_EQ(obj(ball)->y, 150);
  EXPECT_EQ(obj(b().tableLayer)->children().back(), above) << "a locked ball is not raised";
  EXPECT_FALSE(b().draggableOf(ball)->isFocus);
  for (Handle h : guides()) EXPECT_FALSE(obj(h)->visible);
}

TEST_F(BallDrag, EventsOfATouchThatBeganElsewhereChangeNothing) {
  Handle ball = b().eightballs;
  const double bx = obj(ball)->x, by = obj(ball)->y;
  std::vector<Handle> stack = obj(b().tableLayer)->children().toVector();
  countPassed();
  down(256, 160);  // on the bare table: nobody takes it in the move mode
  move(bx, by);
  up(bx + 1, by);
  EXPECT_EQ(passed, 1) << "the move and the release over the ball are reported handled";
  EXPECT_EQ(obj(ball)->x, bx);
  EXPECT_EQ(obj(ball)->y, by);
  EXPECT_EQ(b().draggableOf(ball)->validX, 100);
  EXPECT_EQ(obj(b().tableLayer)->children(), stack);
  for (Handle h : guides()) EXPECT_FALSE(obj(h)->visible);
  EXPECT_FALSE(rt.router.anyFocus());
}

TEST_F(BallDrag, AimingDotDragsInEveryModeAndHalvesAtZoomTwo) {
  struct Case {
    const char* mode;
    bool freehand, locked, lines;
    int zoom;
  } cases[] = {
      {"move", false, false, false, 1},
      {"draw", true, true, false, 1},
      {"lines", false, true, true, 1},
      {"zoomed", false, false, false, 2},
      {"zoomed, locked before a tick", true, true, false, 2},
  };
  Handle dot = b().aimingDot;
  for (const Case& c : cases) {
    b().state.freehandEnabled = c.freehand;
    b().state.ballsLocked = c.locked;
    b().state.shotLinesEnabled = c.lines;
    if (c.zoom == 2) zoomTo(-100, -100);
    obj(dot)->x = b().cx + 170;
    obj(dot)->y = b().cy + 150;
    const double x = obj(dot)->x, y = obj(dot)->y;
    rt.display.raise(b().aimImage);
    down(x + 2, y + 2);
    EXPECT_EQ(obj(b().aimLayer)->children().back(), dot) << c.mode;
    move(x + 22, y + 18);
    up(x + 22, y + 18);
    double k = c.zoom == 2 ? 0.5 : 1;
    EXPECT_EQ(obj(dot)->x, x + 20 * k) << c.mode;
    EXPECT_EQ(obj(dot)->y, y + 16 * k) << c.mode;
    EXPECT_FALSE(rt.router.anyFocus()) << c.mode;
    EXPECT_FALSE(visible(b().gridImage)) << c.mode;
    // A touch on the dot that ends without a move leaves it in place.
    tap(obj(dot)->x, obj(dot)->y);
    EXPECT_EQ(obj(dot)->x, x + 20 * k) << c.mode;
  }
}

TEST_F(BallDrag, AimingDotIsHeldInItsBoxFromTheNextFrame) {
  struct Case {
    double toX, toY;  // far beyond one corner
    double boxX, boxY;
  } cases[] = {
      {-2000, -2000, 160, 120},
      {3000, 3000, 200, 160},
  };
  Handle dot = b().aimingDot;
  for (const Case& c : cases) {
    core::Object* o = obj(dot);
    down(o->x, o->y);
    move(c.toX, c.toY);
    EXPECT_EQ(o->x, c.toX) << "moves are not limited as they happen";
    frame();
    EXPECT_EQ(o->x, b().cx + c.boxX);
    EXPECT_EQ(o->y, b().cy + c.boxY);
    // The stored position is the unlimited one: the release puts it outside again.
    up(c.toX, c.toY);
    EXPECT_EQ(o->x, c.toX);
    EXPECT_EQ(o->y, c.toY);
    frame();
    EXPECT_EQ(o->x, b().cx + c.boxX);
    EXPECT_EQ(o->y, b().cy + c.boxY);
  }
}

// The box is centred on the cue ball's picture (cx + 180, cy + 140): each
// corner and the middle of each side can be marked, from follow at the top to
// draw at the bottom, and the mark stays on the picture.
TEST_F(BallDrag, AimingDotReachesEveryEdgeOfTheCueBallPicture) {
  Handle dot = b().aimingDot;
  const core::Object* aim = obj(b().aimImage);
  for (double dx : {-20, 0, 20}) {
    for (double dy : {-20, 0, 20}) {
      core::Object* o = obj(dot);
      const double fromX = o->x, fromY = o->y;
      const double toX = aim->x + dx, toY = aim->y + dy;
      down(fromX, fromY);
      move((fromX + toX) / 2, (fromY + toY) / 2);
      move(toX, toY);
      up(toX, toY);
      frame();
      EXPECT_EQ(o->x, toX) << dx << ", " << dy;
      EXPECT_EQ(o->y, toY) << dx << ", " << dy;
      EXPECT_LE(std::abs(o->x - aim->x), aim->width() / 2) << "on the picture";
      EXPECT_LE(std::abs(o->y - aim->y), aim->height() / 2) << "on the picture";
    }
  }
}

}  // namespace
}  // namespace board
