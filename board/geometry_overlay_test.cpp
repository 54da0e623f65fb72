#include "board/geometry_overlay.h"

#include <cmath>
#include <sstream>

#include "board/ball_set.h"
#include "board/board_fixture.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/shot_geometry.h"
#include "board/shot_lines.h"
#include "board/zoom_pan.h"

namespace board {
namespace {

using core::Point;

// The 512 × 320 board: cue ball at (100, 160), the 8 ball placed for a 30° cut
// along the line y 160: the ghost ball at (200, 160), the 8 ball 18 from it at
// 30° above the line.
const Point kCue{100, 160};
const Point kGhost{200, 160};
const Point kEight{200 + 18 * std::cos(M_PI / 6), 160 - 18 * std::sin(M_PI / 6)};

struct Geometry : BoardFixture {
  void place(Handle ball, Point p) {
    obj(ball)->x = p.x;
    obj(ball)->y = p.y;
  }
  void lineMode() {
    press(b().settingsButton);
    press(b().linesButton);
    frame();
  }
  void moveMode() {
    press(b().settingsButton);
    press(b().moveButton);
    frame();
  }
  // A shot line from `from` to `to`, with a frame after each event.
  void layLine(Point from, Point to, bool lift = true) {
    down(from.x, from.y);
    frame();
    move((from.x + to.x) / 2, (from.y + to.y) / 2);
    frame();
    move(to.x, to.y);
    frame();
    if (lift) {
      up(to.x, to.y);
      frame();
    }
  }
  std::vector<Handle> figures() { return obj(b().shotGeometryLayer)->children().toVector(); }
  // A figure's part by name, or a null handle.
  Handle part(Handle figure, const char* name) {
    for (Handle h : obj(figure)->children()) {
      if (obj(h)->name == name) return h;
    }
    return Handle{};
  }
  Point at(Handle h) { return {obj(h)->x, obj(h)->y}; }
  Point lineStart(Handle line) {
    return rt.display.worldTransform(line).apply(obj(line)->points().front());
  }
  Point lineEnd(Handle line) {
    return rt.display.worldTransform(line).apply(obj(line)->points().back());
  }
  // A run of a path ("run", then "rebound" after a cushion): its first and last
  // pieces' outer ends, and its pieces' names.
  Point runStart(Handle run) {
    const Handle first = obj(run)->children().toVector().front();
    return obj(first)->kind == core::Kind::Line ? lineStart(first) : at(first);
  }
  Point runEnd(Handle run) {
    const Handle last = obj(run)->children().toVector().back();
    return obj(last)->kind == core::Kind::Line ? lineEnd(last) : at(last);
  }
  std::vector<std::string> pieces(Handle run) { return childNames(run); }
};

double degreesBetween(Point a, Point b) {
  return std::atan2(std::abs(a.x * b.y - a.y * b.x), a.x * b.x + a.y * b.y) * 180 / M_PI;
}

TEST_F(Geometry, A30DegreeCutShowsWhileTheLineIsLaidAndAfter) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  lineMode();
  layLine(kCue, {150, 160}, false);
  ASSERT_EQ(figures().size(), 1u) << "live, while the finger is down";
  up(150, 160);
  frame();
  ASSERT_EQ(figures().size(), 1u) << "and once the line is committed";
  Handle f = figures()[0];
  Handle ghost = part(f, "ghostBall");
  ASSERT_TRUE(ghost);
  EXPECT_NEAR(at(ghost).x, kGhost.x, 0.01);
  EXPECT_NEAR(at(ghost).y, kGhost.y, 0.01);
  EXPECT_EQ(obj(ghost)->children().size(), 16u) << "dashes";
  for (Handle dash : obj(ghost)->children()) {
    const Point p = rt.display.worldTransform(dash).apply({0, 0});
    EXPECT_NEAR(std::hypot(p.x - kGhost.x, p.y - kGhost.y), 9, 1e-9) << "the table ball size";
  }
  EXPECT_EQ(obj(part(f, "cutAngle"))->text(), "30°");
  const Handle aim = part(f, "aimLine");
  ASSERT_TRUE(aim);
  EXPECT_EQ(lineStart(aim), kCue);
  EXPECT_NEAR(lineEnd(aim).x, kGhost.x, 1e-9);

  // The 8 goes up at 30° to the aim, meets the top rail one radius inside its
  // cushion line (y 52) at x 215.59 + 99 × 1.732 = 387.06, and comes back down,
  // dashed, to the right rail (x 484) at y 52 + 96.94 / 1.732 = 107.97.
  const Handle path = part(f, "objectPath");
  ASSERT_EQ(childNames(path), (std::vector<std::string>{"run", "rebound"}));
  const Handle run = part(path, "run"), rebound = part(path, "rebound");
  EXPECT_EQ(pieces(run), (std::vector<std::string>{"segment"}));
  EXPECT_NEAR(runStart(run).x, kEight.x, 1e-9);
  EXPECT_NEAR(runEnd(run).x, 387.06, 0.01);
  EXPECT_NEAR(runEnd(run).y, 52, 1e-9);
  EXPECT_GT(pieces(rebound).size(), 10u);
  for (const std::string& name : pieces(rebound)) EXPECT_EQ(name, "dash");
  EXPECT_NEAR(runEnd(rebound).x, 484, 1e-9);
  EXPECT_NEAR(runEnd(rebound).y, 107.97, 0.01);

  // The stunned cue ball goes down at 60° to the aim, into the bottom side
  // pocket (it reaches y 268 at x 262.35, within its mouth).
  const Handle tangent = part(f, "tangentLine");
  ASSERT_EQ(childNames(tangent), (std::vector<std::string>{"run"}));
  const Point tangentEnd = runEnd(part(tangent, "run"));
  EXPECT_GT(tangentEnd.y, 268) << "past the cushion line, into the pocket";
  EXPECT_NEAR(degreesBetween({tangentEnd.x - kGhost.x, tangentEnd.y - kGhost.y}, {1, 0}), 60, 1e-6);

  // Rolling, it turns 33.7° from the aim toward the same side, dotted.
  const Handle rolling = part(f, "rollingPath");
  ASSERT_TRUE(rolling);
  const Handle rollingRun = part(rolling, "run");
  for (const std::string& name : pieces(rollingRun)) EXPECT_EQ(name, "dot");
  const Point rollingEnd = runEnd(rollingRun);
  EXPECT_GT(rollingEnd.y, kGhost.y) << "on the tangent line's side";
  EXPECT_NEAR(runStart(rollingRun).x, kGhost.x, 1e-9) << "the dots start at the ghost ball";
  EXPECT_NEAR(runStart(rollingRun).y, kGhost.y, 1e-9);
  EXPECT_NEAR(degreesBetween({rollingEnd.x - kGhost.x, rollingEnd.y - kGhost.y}, {1, 0}), 33.67,
              0.01);

  // The figure lies above the shot lines and beneath the balls.
  core::Display& d = rt.display;
  EXPECT_GT(d.indexInParent(b().shotGeometryLayer), d.indexInParent(b().shotLineLayer));
  EXPECT_LT(d.indexInParent(b().shotGeometryLayer), d.indexInParent(b().cb5_text));
  EXPECT_LT(d.indexInParent(b().diamondLayer), d.indexInParent(b().cb5_text));
}

// The same figure from wherever on the cue ball the line starts, and a ghost
// 8 on the line in front of the real one is passed through.
TEST_F(Geometry, FromTheCueBallsCentrePastAGhostBall) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  place(b().eightballs2, {160, 160});
  lineMode();
  for (const Point off : {Point{0, 0}, Point{5, 0}, Point{-5, 0}, Point{0, 5}, Point{0, -5}}) {
    SCOPED_TRACE(::testing::Message() << off.x << ", " << off.y);
    layLine({kCue.x + off.x, kCue.y + off.y}, {150, 160});
    ASSERT_EQ(figures().size(), 1u);
    Handle f = figures()[0];
    EXPECT_NEAR(at(part(f, "ghostBall")).x, kGhost.x, 1e-9);
    EXPECT_NEAR(at(part(f, "ghostBall")).y, kGhost.y, 1e-9);
    EXPECT_EQ(obj(part(f, "cutAngle"))->text(), "30°");
    EXPECT_EQ(lineStart(part(f, "aimLine")), kCue);
    undoLines(b());
    frame();
  }
}

// A path that meets another ball stops where they touch, with a dashed
// contact circle there.
TEST_F(Geometry, APathStopsAtABallInItsWay) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  const Point u{std::cos(M_PI / 6), -std::sin(M_PI / 6)};
  const Point three{kEight.x + 60 * u.x, kEight.y + 60 * u.y};
  place(b().threeballs, three);
  lineMode();
  layLine(kCue, {150, 160});
  ASSERT_EQ(figures().size(), 1u);
  const Handle path = part(figures()[0], "objectPath");
  ASSERT_EQ(childNames(path), (std::vector<std::string>{"run", "contact"}));
  const Point touching{kEight.x + 42 * u.x, kEight.y + 42 * u.y};
  const Point end = runEnd(part(path, "run"));
  EXPECT_NEAR(end.x, touching.x, 1e-9);
  EXPECT_NEAR(end.y, touching.y, 1e-9);
  const Handle contact = part(path, "contact");
  EXPECT_EQ(obj(contact)->children().size(), 16u);
  EXPECT_NEAR(at(contact).x, touching.x, 1e-9);
  EXPECT_NEAR(at(contact).y, touching.y, 1e-9);
}

TEST_F(Geometry, UndoLinesAndTheResetTakeTheFigureWithTheirLine) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  lineMode();
  layLine(kCue, {150, 160});
  layLine({60, 60}, {80, 60});  // a line from nowhere: no figure
  layLine(kCue, {150, 159});
  EXPECT_EQ(figures().size(), 2u);
  undoLines(b());
  frame();
  EXPECT_EQ(figures().size(), 1u);
  undoLines(b());
  frame();
  EXPECT_EQ(figures().size(), 1u) << "the line without a figure went";
  undoLines(b());
  frame();
  EXPECT_EQ(figures().size(), 0u);

  layLine(kCue, {150, 160});
  EXPECT_EQ(figures().size(), 1u);
  showSettings(b());  // "Undo All (Reset)" lies in the panel, and closes it
  resetBoard(b());
  frame();
  EXPECT_EQ(figures().size(), 0u);
}

TEST_F(Geometry, MovingABallMovesItsFigure) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  lineMode();
  layLine(kCue, {150, 160});
  ASSERT_EQ(figures().size(), 1u);
  // The 8 ball dragged straight onto the line's path: a straight-in shot.
  moveMode();
  down(kEight.x, kEight.y);
  move(250, kEight.y);
  move(250, 160);
  frame();
  ASSERT_EQ(figures().size(), 1u);
  Handle f = figures()[0];
  EXPECT_NEAR(at(part(f, "ghostBall")).x, 232, 1e-9);
  EXPECT_EQ(obj(part(f, "cutAngle"))->text(), "0°");
  EXPECT_FALSE(part(f, "tangentLine")) << "no tangent for a straight-in shot";
  // Off the line altogether: the figure goes.
  move(250, 100);
  frame();
  EXPECT_EQ(figures().size(), 0u);
  up(250, 100);
  // The cue ball moved away from the line's start: no figure either.
  place(b().eightballs, kEight);
  frame();
  EXPECT_EQ(figures().size(), 1u);
  place(b().cueballs, {100, 180});
  frame();
  EXPECT_EQ(figures().size(), 0u);
  // Back on the line's start: the figure again.
  place(b().cueballs, kCue);
  frame();
  EXPECT_EQ(figures().size(), 1u);
  // A second line from where no cue ball lies has none, until the cue ball
  // is moved onto its start (and off the first one's).
  const Point second{kEight.x, 100};  // straight down at the 8 ball
  lineMode();
  layLine(second, {kEight.x, 120});
  ASSERT_EQ(figures().size(), 1u);
  const Point firstGhost = at(part(figures()[0], "ghostBall"));
  place(b().cueballs, second);
  frame();
  ASSERT_EQ(figures().size(), 1u);
  EXPECT_GT(std::hypot(at(part(figures()[0], "ghostBall")).x - firstGhost.x,
                       at(part(figures()[0], "ghostBall")).y - firstGhost.y),
            5)
      << "the second line's figure";
}

TEST_F(Geometry, WhichBallsCount) {
  struct Case {
    const char* what;
    Handle cue;
    Handle object;
    Point from;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"from ghost cue ball \"c\"", b().cueballs4, b().eightballs, kCue, true},
      {"to a ghost object ball: a later place of a ball, no target", b().cueballs, b().eightballs2,
       kCue, false},
      {"from an object ball", b().nineballs, b().eightballs, kCue, false},
      {"from a cue ball in the tray", b().cueballs, b().eightballs, rackPlace(b(), 15), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    showSettings(b());  // "Undo All (Reset)" lies in the panel, and closes it
    resetBoard(b());
    // Placed while the tray shows, as a drag would leave them, then the line mode.
    moveMode();
    if (c.from == kCue) place(c.cue, kCue);
    place(c.object, kEight);
    lineMode();
    // Aimed straight at the object ball.
    layLine(c.from, {c.from.x + (kEight.x - c.from.x) / 3, c.from.y + (kEight.y - c.from.y) / 3});
    EXPECT_EQ(figures().size(), c.shown ? 1u : 0u);
  }
}

// Everything of the board as a text: each object's kind, name, place, size,
// looks and children, skipping the given groups.
std::string describe(core::Display& d, Handle h, Handle skipA, Handle skipB) {
  const core::Object* o = d.get(h);
  std::ostringstream s;
  s << static_cast<int>(o->kind) << ' ' << o->name.str() << ' ' << o->x << ',' << o->y << ' '
    << o->xScale() << ',' << o->yScale() << ' ' << o->rotation() << ' ' << o->alpha() << ' '
    << o->visible << ' ' << o->touchable << ' ' << o->width() << 'x' << o->height() << ' '
    << o->strokeWidth() << ' ' << o->radius() << ' ' << o->text() << ' ' << bool(o->touch())
    << " [";
  for (const Point& p : o->points()) s << p.x << ',' << p.y << ' ';
  for (Handle c : o->children()) {
    if (c == skipA || c == skipB) continue;
    s << describe(d, c, skipA, skipB) << "; ";
  }
  s << ']';
  return s.str();
}

TEST_F(Geometry, TheBoardsOwnObjectsAndTouchesAreAsWithoutTheFeature) {
  nullsvc::Backend plainBackend;
  core::Runtime plain{plainBackend.services};
  plain.content = rt.content;
  auto plainBoard = registerBoardScene(plain);
  plainBoard->shotGeometryOn = false;
  plain.scenes.gotoScene(kSceneName);
  plain.advance(100);
  EXPECT_FALSE(plain.display.alive(plainBoard->shotGeometryLayer));

  // The same use of both boards: balls placed, a line laid, a ball held mid-drag.
  auto use = [](core::Runtime& r, Board& board) {
    for (auto [ball, p] : {std::pair{board.cueballs, kCue}, {board.eightballs, kEight}}) {
      r.display.get(ball)->x = p.x;
      r.display.get(ball)->y = p.y;
    }
    board.state.ballsLocked = board.state.shotLinesEnabled = true;
    r.touch(core::Phase::Began, kCue.x, kCue.y);
    r.touch(core::Phase::Moved, 150, 160);
    r.touch(core::Phase::Ended, 150, 160);
    r.advance(200);
    board.state.ballsLocked = board.state.shotLinesEnabled = false;
    r.advance(50);  // the tray shows again
    const core::Object* nine = r.display.get(board.nineballs);
    r.touch(core::Phase::Began, nine->x, nine->y);
    r.touch(core::Phase::Moved, 300, 200);
    r.advance(50);
  };
  use(rt, b());
  use(plain, *plainBoard);
  ASSERT_EQ(figures().size(), 1u);
  ASSERT_TRUE(obj(b().diamondLabel)->visible);
  EXPECT_EQ(describe(rt.display, rt.display.stage(), b().shotGeometryLayer, b().diamondLayer),
            describe(plain.display, plain.display.stage(), {}, {}));

  // Touches on the figure and on the label find what they find without them.
  std::vector<Point> probes{at(b().diamondLabel),
                            runEnd(part(part(figures()[0], "objectPath"), "run"))};
  for (Handle h : obj(figures()[0])->children()) probes.push_back(at(h));
  for (Handle dash : obj(part(figures()[0], "ghostBall"))->children()) {
    probes.push_back(rt.display.worldTransform(dash).apply({0, 0}));
  }
  auto hitNames = [](core::Display& d, Point p) {
    std::vector<Handle> hits;
    d.hitTest(p, hits);
    std::string names;
    for (Handle h : hits) names += d.get(h)->name.str() + " ";
    return names;
  };
  for (Point p : probes) {
    EXPECT_EQ(hitNames(rt.display, p), hitNames(plain.display, p)) << p.x << ", " << p.y;
  }
}

TEST_F(Geometry, DiamondsOfADraggedBallAtBothZoomLevels) {
  // The table picture's top-left corner is (6, 30); its corner pockets are
  // drawn 11 in from both edges.
  struct Case {
    Point at;
    const char* text;
  };
  const std::vector<Case> cases = {
      {{17, 279}, "0.0 · 0.0"},    {{495, 279}, "8.0 · 0.0"},  {{17, 41}, "0.0 · 4.0"},
      {{495, 41}, "8.0 · 4.0"},    {{256, 160}, "4.0 · 2.0"},  {{196.75, 268}, "3.0 · 0.2"},
      {{315.25, 52}, "5.0 · 3.8"}, {{28, 218.5}, "0.2 · 1.0"}, {{484, 101.5}, "7.8 · 3.0"},
  };
  double onScreenHeight[2] = {0, 0};
  for (int zoom : {1, 2}) {
    if (zoom == 2) toggleZoom(b());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + " at zoom " + std::to_string(zoom));
      // The 8 ball from wherever it is to the place, in table-layer units.
      const Point from = at(b().eightballs);
      down(zoom * from.x, zoom * from.y);
      frame();
      move(zoom * (from.x + c.at.x) / 2, zoom * (from.y + c.at.y) / 2);
      move(zoom * c.at.x, zoom * c.at.y);
      frame();
      ASSERT_NEAR(at(b().eightballs).x, c.at.x, 1e-9);
      core::Object* label = obj(b().diamondLabel);
      ASSERT_TRUE(visible(b().diamondLabel));
      EXPECT_EQ(label->text(), c.text);
      // Above the ball, at the same size on screen at both zoom levels.
      const core::Affine w = rt.display.worldTransform(b().diamondLabel);
      const double top = w.apply({0, -label->height() / 2}).y;
      const double bottom = w.apply({0, label->height() / 2}).y;
      EXPECT_LT(bottom, zoom * (c.at.y - 9));
      onScreenHeight[zoom - 1] = bottom - top;
      up(zoom * c.at.x, zoom * c.at.y);
      frame();
      EXPECT_FALSE(visible(b().diamondLabel)) << "hidden with the guides at the end";
    }
  }
  EXPECT_GT(onScreenHeight[0], 0);
  EXPECT_DOUBLE_EQ(onScreenHeight[0], onScreenHeight[1]);
}

TEST_F(Geometry, NoDiamondsOffTheTableNorForTheAimingDot) {
  const Point rack = rackPlace(b(), 7);
  down(rack.x, rack.y);
  frame();
  EXPECT_FALSE(visible(b().diamondLabel)) << "a ball in the tray";
  move(rack.x, 200);
  frame();
  EXPECT_TRUE(visible(b().diamondLabel)) << "once its centre is on the cloth";
  move(256, 20);
  frame();
  EXPECT_FALSE(visible(b().diamondLabel)) << "over the rail, off the cloth";
  up(256, 20);
  const Point dot = at(b().aimingDot);
  down(dot.x, dot.y);
  move(dot.x + 5, dot.y);
  frame();
  EXPECT_FALSE(visible(b().diamondLabel));
  up(dot.x + 5, dot.y);
}

TEST_F(Geometry, AnIdleFrameRedrawsNothing) {
  place(b().cueballs, kCue);
  place(b().eightballs, kEight);
  lineMode();
  layLine(kCue, {150, 160});
  const Handle before = figures().at(0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(figures().at(0), before) << "the same objects";
  toggleZoom(b());
  frame();
  ASSERT_EQ(figures().size(), 1u);
  EXPECT_NE(figures()[0], before) << "redrawn for the zoomed text size";
  EXPECT_EQ(obj(part(figures()[0], "cutAngle"))->xScale(), 0.5);
}

}  // namespace
}  // namespace board
