#include "board/shot_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A cushion line lies on x == left/right or y == top/bottom, exactly.
bool onCushionLine(Point p) {
  const bool onSide =
      (p.x == kArea.left || p.x == kArea.right) && p.y >= kArea.top && p.y <= kArea.bottom;
  const bool onEnd =
      (p.y == kArea.top || p.y == kArea.bottom) && p.x >= kArea.left && p.x <= kArea.right;
  return onSide || onEnd;
}

struct Case {
  const char* what;
  Point from, to;
  std::vector<Point> cue, object;
  // Expected, worked out by hand; shown == false: no figure.
  bool shown;
  Point ghost{};
  int degrees = 0;
  Point objectEnd{};
  bool hasTangent = false;
  Point tangentEnd{};
};

// The cuts: the line runs right along y 160 from the cue ball at (60, 160), and
// each object ball lies 18 from the ghost ball (150, 160) at the cut angle,
// above the line (cue ball deflects down) or below it (deflects up). So the
// object ball's path leaves at the cut angle and the tangent at 90° to it:
// e.g. 30° above: O = (150 + 18 cos 30°, 160 - 18 sin 30°) = (165.5885, 151);
// its path rises 1 in 1.732 to the top cushion: x = 165.59 + 108 × 1.732
// = 352.65; the tangent falls 1.732 in 1 to the bottom: x = 150 + 117 / 1.732
// = 217.55.
std::vector<Case> cases() {
  const Point cue{60, 160}, aim{100, 160};
  return {
      {"straight in (0°): no tangent",
       cue,
       aim,
       {cue},
       {{168, 160}},
       true,
       {150, 160},
       0,
       {493, 160},
       false},
      {"15° above",
       cue,
       aim,
       {cue},
       {{167.3867, 155.3413}},
       true,
       {150, 160},
       15,
       {493, 68.09},
       true,
       {181.35, 277}},
      {"15° below",
       cue,
       aim,
       {cue},
       {{167.3867, 164.6587}},
       true,
       {150, 160},
       15,
       {493, 251.91},
       true,
       {181.35, 43}},
      {"30° above",
       cue,
       aim,
       {cue},
       {{165.5885, 151}},
       true,
       {150, 160},
       30,
       {352.65, 43},
       true,
       {217.55, 277}},
      {"30° below",
       cue,
       aim,
       {cue},
       {{165.5885, 169}},
       true,
       {150, 160},
       30,
       {352.65, 277},
       true,
       {217.55, 43}},
      {"45° above",
       cue,
       aim,
       {cue},
       {{162.7279, 147.2721}},
       true,
       {150, 160},
       45,
       {267, 43},
       true,
       {267, 277}},
      {"45° below",
       cue,
       aim,
       {cue},
       {{162.7279, 172.7279}},
       true,
       {150, 160},
       45,
       {267, 277},
       true,
       {267, 43}},
      {"60° above",
       cue,
       aim,
       {cue},
       {{159, 144.4115}},
       true,
       {150, 160},
       60,
       {217.55, 43},
       true,
       {352.65, 277}},
      {"60° below",
       cue,
       aim,
       {cue},
       {{159, 175.5885}},
       true,
       {150, 160},
       60,
       {217.55, 277},
       true,
       {352.65, 43}},
      {"85° above",
       cue,
       aim,
       {cue},
       {{151.5688, 142.0685}},
       true,
       {150, 160},
       85,
       {160.24, 43},
       true,
       {493, 190.01}},
      {"85° below",
       cue,
       aim,
       {cue},
       {{151.5688, 177.9315}},
       true,
       {150, 160},
       85,
       {160.24, 277},
       true,
       {493, 129.99}},
      {"passes the object ball 18.5 off: nothing", cue, aim, {cue}, {{200, 141.5}}, false},
      {"passes exactly 2R off, a graze: nothing", cue, aim, {cue}, {{200, 142}}, false},
      {"the object ball behind the start: nothing", cue, aim, {cue}, {{30, 160}}, false},
      {"two object balls along the line, the far one listed first: the near one counts",
       cue,
       aim,
       {cue},
       {{300, 160}, {200, 160}},
       true,
       {182, 160},
       0,
       {493, 160},
       false},
      {"starts within R of the second cue ball, the first in the tray",
       {205, 105},
       {215, 115},
       {{386, 290}, {200, 100}},
       {{250, 150}},
       true,
       {237.27, 137.27},
       0,
       {377, 277},
       false},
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
       {{256, 270}},
       {{256, 292}},
       false},
      // Frozen: the ghost ball is the cue ball itself, and the object ball goes
      // along the line of centres whatever the aim; aimed 30° down, the cue ball
      // leaves straight down.
      {"balls frozen together, aimed 30° down",
       {100, 160},
       {100 + 0.866025, 160.5},
       {{100, 160}},
       {{118, 160}},
       true,
       {100, 160},
       30,
       {493, 160},
       true,
       {100, 277}},
      // Both balls frozen to the bottom cushion (centres 9 above it).
      {"along the bottom cushion, both frozen to it",
       {100, 268},
       {150, 268},
       {{100, 268}},
       {{200, 268}},
       true,
       {182, 268},
       0,
       {493, 268},
       false},
      // Laid on the cushion nose itself, 9 below both centres: a 30° cut whose
      // ghost ball lies on the cushion line, so the cue ball has nowhere to go.
      {"laid along the cushion line",
       {100, 277},
       {150, 277},
       {{100, 268}},
       {{200, 268}},
       true,
       {184.41, 277},
       30,
       {493, 98.83},
       false},
      {"a line of no length: nothing", cue, cue, {cue}, {{168, 160}}, false},
  };
}

TEST(ShotFigureOfALine, AgainstHandWorkedCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    const auto f = shotFigure(kArea, kR, c.from, c.to, c.cue, c.object);
    ASSERT_EQ(f.has_value(), c.shown);
    if (!f) continue;
    EXPECT_NEAR(f->ghost.x, c.ghost.x, 0.01);
    EXPECT_NEAR(f->ghost.y, c.ghost.y, 0.01);
    EXPECT_EQ(f->cutWhole, c.degrees);
    EXPECT_NEAR(f->cutDegrees, c.degrees, 0.01);
    EXPECT_NEAR(f->objectEnd.x, c.objectEnd.x, 0.01);
    EXPECT_NEAR(f->objectEnd.y, c.objectEnd.y, 0.01);
    EXPECT_TRUE(onCushionLine(f->objectEnd));
    EXPECT_EQ(f->hasTangent, c.hasTangent);
    if (c.hasTangent) {
      EXPECT_NEAR(f->tangentEnd.x, c.tangentEnd.x, 0.01);
      EXPECT_NEAR(f->tangentEnd.y, c.tangentEnd.y, 0.01);
      EXPECT_TRUE(onCushionLine(f->tangentEnd));
      // At right angles to the object ball's path.
      const Point path{f->objectEnd.x - f->objectBall.x, f->objectEnd.y - f->objectBall.y};
      const Point tangent{f->tangentEnd.x - f->ghost.x, f->tangentEnd.y - f->ghost.y};
      EXPECT_NEAR((path.x * tangent.x + path.y * tangent.y) /
                      (std::hypot(path.x, path.y) * std::hypot(tangent.x, tangent.y)),
                  0, 1e-4);
    }
  }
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

TEST(ToCushion, FromInsideToTheNearestCushionLineAndNowhereFromOutside) {
  EXPECT_EQ(toCushion(kArea, {256, 160}, {0, -1}), (Point{256, 43}));
  EXPECT_EQ(toCushion(kArea, {256, 160}, {-1, 0}), (Point{19, 160}));
  const double h = std::sqrt(0.5);
  EXPECT_EQ(toCushion(kArea, {100, 200}, {h, h}), (Point{177, 277}));
  EXPECT_EQ(toCushion(kArea, {19, 100}, {-1, 0}), (Point{19, 100})) << "on the line, heading out";
  EXPECT_EQ(toCushion(kArea, {10, 100}, {1, 0}), (Point{10, 100})) << "off the cloth";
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
