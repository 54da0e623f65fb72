#include "board/shot_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace board {
namespace {

// The table of the 512 × 320 content area: centre (256, 160), so the cushion
// lines are x 19 and 493, y 43 and 277. Ball radius 9, contact at 18.
const PlayingArea kArea = playingArea(256, 160);
constexpr double kR = 9;

TEST(PlayingAreaOfTheTable, CushionLinesMeasuredFromThePicture) {
  EXPECT_EQ(kArea.left, 19);
  EXPECT_EQ(kArea.right, 493);
  EXPECT_EQ(kArea.top, 43);
  EXPECT_EQ(kArea.bottom, 277);
  EXPECT_TRUE(kArea.contains({19, 277}));
  EXPECT_FALSE(kArea.contains({18.9, 160}));
  EXPECT_FALSE(kArea.contains({256, 290})) << "the tray row is off the table";
}

// A ball's centre runs one radius inside the cushion lines: x 28 to 484, y 52
// to 268. The holes: corners (17, 41), (495, 41), (17, 279), (495, 279); the
// side pockets (256, 37.5) and (256, 282.5).

Point unit(double x, double y) {
  const double n = std::hypot(x, y);
  return {x / n, y / n};
}
Point dirOf(Point from, Point to) {
  return unit(to.x - from.x, to.y - from.y);
}
double degreesBetween(Point a, Point b) {
  return std::atan2(std::abs(a.x * b.y - a.y * b.x), a.x * b.x + a.y * b.y) * 180 / M_PI;
}
// The direction in which a path leaves its start.
Point leaves(const BallPath& p) {
  return dirOf(p.start, p.bounced ? p.bounce : p.end);
}

void expectNear(Point actual, Point expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 0.01) << what;
  EXPECT_NEAR(actual.y, expected.y, 0.01) << what;
}

void expectSamePath(const BallPath& a, const BallPath& b, const char* what) {
  expectNear(a.start, b.start, what);
  EXPECT_EQ(a.bounced, b.bounced) << what;
  if (a.bounced && b.bounced) expectNear(a.bounce, b.bounce, what);
  expectNear(a.end, b.end, what);
  EXPECT_EQ(a.ends, b.ends) << what;
}

// Cuts to either side at the table's angles, the line drawn from the cue ball's
// centre and from 5 units off it in four directions toward the same end: the
// figure is the same from every start. The cue ball at (100, 160) aims along
// y 160 at the end (140, 160); the ghost ball is (200, 160) and the object
// ball 18 from it at the cut angle, above the line (the cue ball deflects
// down) or below it (it deflects up).
TEST(ShotFigureOfALine, FromTheCueBallsCentreWhereverTheLineStartsOnIt) {
  const Point cue{100, 160}, end{140, 160}, ghost{200, 160};
  struct Cut {
    double degrees;
    double carom;  // worked out by hand from tan θc = sin θ cos θ / (sin² θ + 2/5)
  };
  for (const Cut& cut :
       {Cut{0, 0}, Cut{10, 21.68}, Cut{30, 33.67}, Cut{45, 29.05}, Cut{60, 20.63}, Cut{80, 7.12}}) {
    for (const int above : {1, -1}) {
      const double a = cut.degrees * M_PI / 180;
      const Point object{ghost.x + 18 * std::cos(a), ghost.y - above * 18 * std::sin(a)};
      const std::string what =
          std::to_string(static_cast<int>(cut.degrees)) + "° " + (above == 1 ? "above" : "below");
      SCOPED_TRACE(what);
      const std::vector<Point> cues{cue}, objects{object};
      const auto atCentre = shotFigure(kArea, kR, cue, end, cues, objects);
      ASSERT_TRUE(atCentre);
      const ShotFigure& f = *atCentre;
      expectNear(f.cueBall, cue, "the cue ball's centre");
      expectNear(f.ghost, ghost, "ghost ball");
      EXPECT_NEAR(f.cutDegrees, cut.degrees, 1e-6);
      EXPECT_EQ(f.cutWhole, cut.degrees);
      expectNear(f.objectPath.start, object, "the object ball's path starts at its centre");
      EXPECT_NEAR(degreesBetween(leaves(f.objectPath), f.aim), cut.degrees, 1e-6);
      ASSERT_EQ(f.hasTangent, cut.degrees != 0);
      ASSERT_EQ(f.hasRolling, cut.degrees != 0);
      if (cut.degrees != 0) {
        const Point tangent = leaves(f.tangent), rolling = leaves(f.rolling);
        EXPECT_NEAR(degreesBetween(tangent, leaves(f.objectPath)), 90, 1e-6);
        EXPECT_EQ(tangent.y > 0, above == 1) << "away from the object ball";
        EXPECT_NEAR(f.caromDegrees, cut.carom, 0.005);
        EXPECT_NEAR(degreesBetween(rolling, f.aim), cut.carom, 0.005);
        EXPECT_EQ(rolling.y > 0, above == 1) << "turned toward the tangent line's side";
        EXPECT_NEAR(degreesBetween(rolling, tangent), 90 - cut.degrees - cut.carom, 0.005)
            << "between the line of travel and the tangent line";
      }
      for (const Point off : {Point{5, 0}, Point{-5, 0}, Point{0, 5}, Point{0, -5}}) {
        const auto moved =
            shotFigure(kArea, kR, {cue.x + off.x, cue.y + off.y}, end, cues, objects);
        ASSERT_TRUE(moved) << off.x << ", " << off.y;
        expectNear(moved->ghost, f.ghost, "ghost ball");
        EXPECT_EQ(moved->cutWhole, f.cutWhole);
        EXPECT_NEAR(moved->cutDegrees, f.cutDegrees, 1e-9);
        expectSamePath(moved->objectPath, f.objectPath, "object ball's path");
        if (f.hasTangent) expectSamePath(moved->tangent, f.tangent, "tangent line");
        if (f.hasRolling) expectSamePath(moved->rolling, f.rolling, "rolling path");
      }
    }
  }
}

// The cue ball frozen to the 8, their line of centres at the top side pocket,
// aimed 20° off it: the line drawn from anywhere from 5 left to 5 right of the
// cue ball's centre reads 20°, and the 8 goes along the line of centres into
// the pocket.
TEST(ShotFigureOfALine, AFrozenShotReadsTheSameWhereverTheLineStarts) {
  const Point cue{256, 200}, eight{256, 182};
  const double a = 20 * M_PI / 180;
  const Point end{cue.x + 50 * std::sin(a), cue.y - 50 * std::cos(a)};
  for (double dx = -5; dx <= 5; dx += 1) {
    SCOPED_TRACE(dx);
    const auto f = shotFigure(kArea, kR, {cue.x + dx, cue.y}, end, std::vector<Point>{cue},
                              std::vector<Point>{eight});
    ASSERT_TRUE(f);
    expectNear(f->ghost, cue, "the ghost ball is the cue ball itself");
    EXPECT_NEAR(f->cutDegrees, 20, 1e-9);
    EXPECT_EQ(f->objectPath.ends, PathEnd::Pocket);
    EXPECT_FALSE(f->objectPath.bounced);
    expectNear(f->objectPath.end, {256, 37.5}, "in the side pocket");
    // The stunned cue ball goes straight across at right angles, off the
    // right rail and back to the left one.
    ASSERT_TRUE(f->hasTangent);
    expectNear(f->tangent.bounce, {484, 200}, "tangent's rebound");
    expectNear(f->tangent.end, {28, 200}, "tangent's end");
  }
}

struct Case {
  const char* what;
  Point from, to;
  std::vector<Point> cue, object;
  // Expected, worked out by hand; shown == false: no figure.
  bool shown;
  Point ghost{};
  int degrees = 0;
};

std::vector<Case> cases() {
  const Point cue{60, 160}, aim{100, 160};
  return {
      {"passes the object ball 18.5 off: nothing", cue, aim, {cue}, {{200, 141.5}}, false},
      {"passes exactly 2R off, a graze: nothing", cue, aim, {cue}, {{200, 142}}, false},
      {"the object ball behind the cue ball: nothing", cue, aim, {cue}, {{30, 160}}, false},
      {"two object balls along the line, the far one listed first: the near one counts",
       cue,
       aim,
       {cue},
       {{300, 160}, {200, 160}},
       true,
       {182, 160},
       0},
      {"starts within R of the second cue ball, the first in the tray: from its centre",
       {205, 105},
       {215, 115},
       {{386, 290}, {200, 100}},
       {{250, 150}},
       true,
       {237.27, 137.27},
       0},
      {"starts where two cue balls overlap: the nearer centre counts",
       {104, 160},
       {150, 160},
       {{96, 175}, {100, 160}},
       {{218, 160}},
       true,
       {200, 160},
       0},
      {"starts on an object ball, no cue ball near: nothing",
       {168, 160},
       {200, 160},
       {cue},
       {{168, 160}, {250, 160}},
       false},
      {"starts 9.5 from the cue ball's centre: nothing",
       {60, 169.5},
       {100, 169.5},
       {cue},
       {{168, 169.5}},
       false},
      {"the object ball off the table (in the tray): nothing",
       {256, 270},
       {256, 275},
       {{256, 260}},
       {{256, 292}},
       false},
      {"laid a little over the object ball: contact at once",
       {100, 160},
       {120, 160},
       {{100, 160}},
       {{116, 160}},
       true,
       {100, 160},
       0},
      {"a line that ends at the cue ball's centre: nothing",
       {95, 160},
       cue,
       {cue},
       {{168, 160}},
       false},
  };
}

TEST(ShotFigureOfALine, WhichLinesHaveAFigure) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const auto f = shotFigure(kArea, kR, c.from, c.to, c.cue, c.object);
    ASSERT_EQ(f.has_value(), c.shown);
    if (!f) continue;
    expectNear(f->ghost, c.ghost, "ghost ball");
    EXPECT_EQ(f->cutWhole, c.degrees);
  }
}

// The paths stop at other real object balls only: a cue ball (solid or ghost,
// all places of the one ball that moves) is in nobody's way.
TEST(ShotFigureOfALine, PathsStopAtOtherObjectBallsOnly) {
  // A 30° cut (the 8 above the line), with the 3 frozen to the 8 along its
  // path and a ghost cue ball on the tangent line, 40 out from the ghost ball.
  const Point cue{100, 160}, ghost{200, 160};
  const double a = M_PI / 6;
  const Point u{std::cos(a), -std::sin(a)};
  const Point eight{ghost.x + 18 * u.x, ghost.y + 18 * u.y};
  const Point three{eight.x + 18 * u.x, eight.y + 18 * u.y};
  const Point onTangent{ghost.x + 40 * 0.5, ghost.y + 40 * std::sqrt(0.75)};
  const auto f = shotFigure(kArea, kR, cue, {150, 160}, std::vector<Point>{cue, onTangent},
                            std::vector<Point>{eight, three});
  ASSERT_TRUE(f);
  EXPECT_EQ(f->objectPath.ends, PathEnd::Ball);
  expectNear(f->objectPath.end, eight, "frozen to the 3, the 8 stops where it is");
  ASSERT_TRUE(f->hasTangent);
  EXPECT_NEAR(degreesBetween(leaves(f->tangent), unit(0.5, std::sqrt(0.75))), 0, 1e-6);
  EXPECT_NE(f->tangent.ends, PathEnd::Ball);
  EXPECT_GT(f->tangent.length(), 100);
}

// ballPath: the centre's path off one cushion, into pockets and to balls.
TEST(BallPathOnTheTable, BanksPocketsAndBalls) {
  struct PathCase {
    const char* what;
    Point from, dir;
    std::vector<Point> balls;
    bool bounced;
    Point bounce;
    Point end;
    PathEnd ends;
  };
  const std::vector<PathCase> cases = {
      {"off the top rail, to the bottom one",
       {100, 200},
       unit(1, -2),
       {},
       true,
       {174, 52},
       {282, 268},
       PathEnd::Cushion},
      {"off the bottom rail, to the right one",
       {300, 100},
       unit(1, 2),
       {},
       true,
       {384, 268},
       {484, 68},
       PathEnd::Cushion},
      {"off the left rail, to the bottom one",
       {200, 100},
       unit(-2, 1),
       {},
       true,
       {28, 186},
       {192, 268},
       PathEnd::Cushion},
      {"off the right rail, to the top one",
       {300, 200},
       unit(2, -1),
       {},
       true,
       {484, 108},
       {372, 52},
       PathEnd::Cushion},
      {"straight back off the right rail",
       {218, 160},
       {1, 0},
       {},
       true,
       {484, 160},
       {28, 160},
       PathEnd::Cushion},
      // Reaching the bottom rail 4 from the corner of the centre's lines: the
      // path runs on to the place nearest the hole's centre (17, 279).
      {"into the bottom-left corner",
       {100, 200},
       unit(-1, 1),
       {},
       false,
       {},
       {19, 281},
       PathEnd::Pocket},
      {"frozen to the bottom rail, along it into the bottom-right corner",
       {100, 268},
       {1, 0},
       {},
       false,
       {},
       {495, 268},
       PathEnd::Pocket},
      {"straight up into the top side pocket",
       {256, 160},
       {0, -1},
       {},
       false,
       {},
       {256, 37.5},
       PathEnd::Pocket},
      {"into the top side pocket 2 from its middle",
       {200, 160},
       unit(1, -2),
       {},
       false,
       {},
       {260.2, 39.6},
       PathEnd::Pocket},
      {"a ball in the tray is in nobody's way: into the bottom side pocket",
       {256, 160},
       {0, 1},
       {{256, 290}},
       false,
       {},
       {256, 282.5},
       PathEnd::Pocket},
      // 10 from the corner of the centre's lines, past the jaw: a cushion.
      {"just past the corner's jaw, off the top rail",
       {100, 160},
       dirOf({100, 160}, {38, 52}),
       {},
       true,
       {38, 52},
       {28, 52 + 10 * 108.0 / 62},
       PathEnd::Cushion},
      {"off the bottom rail into the top-right corner",
       {200, 200},
       unit(1, 1),
       {},
       true,
       {268, 268},
       {495, 41},
       PathEnd::Pocket},
      {"a ball 5 off its line: stopped where they touch",
       {100, 160},
       {1, 0},
       {{200, 165}},
       false,
       {},
       {182.71, 160},
       PathEnd::Ball},
      {"a ball on the leg after the rebound",
       {300, 200},
       unit(2, -1),
       {{428, 80}},
       true,
       {484, 108},
       {444.10, 88.05},
       PathEnd::Ball},
      {"a ball frozen to it, ahead: stopped at once",
       {200, 160},
       {1, 0},
       {{218, 160}},
       false,
       {},
       {200, 160},
       PathEnd::Ball},
      {"a ball frozen to it, behind: no matter",
       {200, 160},
       {1, 0},
       {{182, 160}},
       true,
       {484, 160},
       {200, 160},
       PathEnd::Ball},
      {"laid into the top cushion, heading up: off it at once",
       {100, 46},
       unit(1, -1),
       {},
       true,
       {100, 46},
       {322, 268},
       PathEnd::Cushion},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    const BallPath p = ballPath(kArea, kR, c.from, c.dir, c.balls);
    expectNear(p.start, c.from, "start");
    ASSERT_EQ(p.bounced, c.bounced);
    if (c.bounced) {
      expectNear(p.bounce, c.bounce, "rebound");
      // The angle of reflection is the angle of incidence.
      const Point in = dirOf(p.start, p.bounce), out = dirOf(p.bounce, p.end);
      const bool sideRail = p.bounce.x == 28 || p.bounce.x == 484;
      if (p.start.x != p.bounce.x || p.start.y != p.bounce.y) {
        EXPECT_NEAR(out.x, sideRail ? -in.x : in.x, 1e-9);
        EXPECT_NEAR(out.y, sideRail ? in.y : -in.y, 1e-9);
      }
    }
    expectNear(p.end, c.end, "end");
    EXPECT_EQ(p.ends, c.ends);
  }
}

TEST(CaromAngle, ThirtyDegreesBetweenAQuarterAndAThreeQuarterBall) {
  EXPECT_NEAR(caromDegrees(0), 0, 1e-12);
  EXPECT_NEAR(caromDegrees(90), 0, 1e-9);
  // A quarter-ball hit is a cut of 48.6°, a three-quarter-ball hit one of 14.5°.
  for (double cut = 14.5; cut <= 48.6; cut += 0.5) {
    EXPECT_NEAR(caromDegrees(cut), 30, 4.2) << cut;
  }
  EXPECT_NEAR(caromDegrees(30), 33.67, 0.005);
}

TEST(ShotFigureOfALine, TheAngleIsWrittenBehindTheGhostBallOnTheDeflectionSide) {
  const Point cue{60, 160}, aim{100, 160};
  const double h = std::sqrt(0.5);
  struct LabelCase {
    const char* what;
    Point object;
    Point direction;
  };
  for (const LabelCase& c : {
           LabelCase{"object ball above: the cue ball goes down", {165.5885, 151}, {-h, h}},
           LabelCase{"object ball below: the cue ball goes up", {165.5885, 169}, {-h, -h}},
           LabelCase{"straight in: the side higher on the screen", {168, 160}, {-h, -h}},
       }) {
    SCOPED_TRACE(c.what);
    const auto f = shotFigure(kArea, kR, cue, aim, std::vector<Point>{cue}, {&c.object, 1});
    ASSERT_TRUE(f);
    EXPECT_NEAR(f->labelDirection.x, c.direction.x, 1e-9);
    EXPECT_NEAR(f->labelDirection.y, c.direction.y, 1e-9);
  }
}

TEST(Diamonds, CornerPocketsMiddleAndRails) {
  // The table picture's top-left corner is (6, 30); its corner pockets are
  // drawn centred 11 in from both edges, a hair beyond the cushion lines'
  // corners, which is where the count starts and ends.
  struct DiamondCase {
    const char* what;
    Point at;
    const char* text;
  };
  for (const DiamondCase& c : {
           DiamondCase{"bottom-left pocket", {17, 279}, "0.0 · 0.0"},
           DiamondCase{"bottom-right pocket", {495, 279}, "8.0 · 0.0"},
           DiamondCase{"top-left pocket", {17, 41}, "0.0 · 4.0"},
           DiamondCase{"top-right pocket", {495, 41}, "8.0 · 4.0"},
           DiamondCase{"the cushion lines' bottom-left corner", {19, 277}, "0.0 · 0.0"},
           DiamondCase{"the middle of the table", {256, 160}, "4.0 · 2.0"},
           // Frozen on a rail: the centre lies 9 off the cushion line, 9 / 58.5
           // of a short diamond or 9 / 59.25 of a long one.
           DiamondCase{"on the bottom rail at its third sight", {19 + 3 * 59.25, 268}, "3.0 · 0.2"},
           DiamondCase{"on the top rail at its fifth sight", {19 + 5 * 59.25, 52}, "5.0 · 3.8"},
           DiamondCase{"on the left rail at its first sight", {28, 277 - 58.5}, "0.2 · 1.0"},
           DiamondCase{"on the right rail at its third sight", {484, 277 - 3 * 58.5}, "7.8 · 3.0"},
           DiamondCase{"3.5 · 1.2", {19 + 3.5 * 59.25, 277 - 1.2 * 58.5}, "3.5 · 1.2"},
       }) {
    EXPECT_EQ(diamondText(diamondsOf(kArea, c.at)), c.text) << c.what;
  }
}

TEST(CutText, WholeDegrees) {
  EXPECT_EQ(cutText(0), "0°");
  EXPECT_EQ(cutText(32), "32°");
}

}  // namespace
}  // namespace board
