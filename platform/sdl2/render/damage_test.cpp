// Damage merges what lies together, keeps apart what a merge would bloat,
// stays on the output, and says when it is too much to be worth drawing.
#include "damage.h"

#include <gtest/gtest.h>

namespace sdl2 {
namespace {

bool holds(const Damage& d, int x, int y) {
  const SDL_Point p{x, y};
  for (const SDL_Rect& r : d.rects()) {
    if (SDL_PointInRect(&p, &r)) return true;
  }
  return false;
}

TEST(DamageTest, MergesBoxesThatNearlyTouchAndKeepsFarOnesApart) {
  struct Case {
    const char* name;
    SDL_Rect second;
    std::size_t rects;
  } cases[] = {
      {"overlapping", {20, 20, 30, 30}, 1},
      {"a gap of kNear - 1", {40 + Damage::kNear - 1, 10, 30, 30}, 1},
      {"a gap of kNear", {40 + Damage::kNear, 10, 30, 30}, 2},
      {"far apart", {300, 300, 30, 30}, 2},
      // Overlapping at a corner, but the union would be mostly empty.
      {"diagonal neighbours", {39, 39, 40, 40}, 2},
  };
  for (const Case& c : cases) {
    Damage d;
    d.reset(640, 480);
    d.add({10, 10, 30, 30});
    d.add(c.second);
    EXPECT_EQ(d.rects().size(), c.rects) << c.name;
    EXPECT_TRUE(holds(d, 20, 20)) << c.name;
    EXPECT_TRUE(holds(d, c.second.x + 1, c.second.y + 1)) << c.name;
  }
}

TEST(DamageTest, AMergeThatReachesAnEarlierBoxTakesItIn) {
  Damage d;
  d.reset(640, 480);
  d.add({0, 0, 20, 20});
  d.add({60, 0, 20, 20});
  ASSERT_EQ(d.rects().size(), 2u);
  // Bridges both: the one rectangle left covers all three.
  d.add({15, 0, 50, 20});
  ASSERT_EQ(d.rects().size(), 1u);
  const SDL_Rect all{0, 0, 80, 20};
  EXPECT_TRUE(SDL_RectEquals(&d.rects()[0], &all));
}

TEST(DamageTest, KeepsOnlyWhatLiesOnTheOutput) {
  Damage d;
  d.reset(100, 100);
  d.add({-50, -50, 70, 70});
  d.add({200, 0, 10, 10});  // off the output: nothing
  d.add({50, 50, 0, 10});   // empty: nothing
  ASSERT_EQ(d.rects().size(), 1u);
  const SDL_Rect clipped{0, 0, 20, 20};
  EXPECT_TRUE(SDL_RectEquals(&d.rects()[0], &clipped));
  EXPECT_TRUE(d.meets({10, 10, 1, 1}));
  EXPECT_FALSE(d.meets({30, 30, 5, 5}));
}

TEST(DamageTest, ALongSlantedLineIsDamagedAlongItNotOverItsBox) {
  Damage d;
  d.reset(1000, 1000);
  d.addAlong({100, 100}, {900, 900}, 3);
  EXPECT_GT(d.rects().size(), 1u);
  for (int t : {100, 350, 500, 899}) EXPECT_TRUE(holds(d, t, t)) << t;
  // The corners of its bounding box, far from the line, stay clean.
  EXPECT_FALSE(holds(d, 880, 120));
  EXPECT_FALSE(holds(d, 120, 880));
}

TEST(DamageTest, IsWorthDrawingOnlyUnderTheCap) {
  Damage small;
  small.reset(600, 600);
  small.add({0, 0, 200, 200});  // a ninth of the output
  EXPECT_TRUE(small.worthDrawing());

  Damage large;
  large.reset(600, 600);
  large.add({0, 0, 600, 201});  // just over a third
  EXPECT_FALSE(large.worthDrawing());

  Damage many;
  many.reset(600, 600);
  for (std::size_t k = 0; k < Damage::kMaxRects; ++k) {
    many.add({static_cast<int>(k) * 30, 0, 4, 4});
  }
  EXPECT_TRUE(many.worthDrawing());
  many.add({0, 300, 4, 4});  // one rectangle more than the cap
  EXPECT_EQ(many.rects().size(), Damage::kMaxRects + 1);
  EXPECT_FALSE(many.worthDrawing());

  // Emptied, nothing is left.
  many.reset(600, 600);
  EXPECT_TRUE(many.rects().empty());
  EXPECT_TRUE(many.worthDrawing());
}

}  // namespace
}  // namespace sdl2
