// The flattening, with no renderer: which items a tree gives, which of their
// fingerprints move with what, and where an item may touch.
#include "draw_items.h"

#include <gtest/gtest.h>

#include <vector>

namespace sdl2 {
namespace {

// A picture, a group at an offset holding a rectangle, a hidden circle and a
// faded-out one, and a sketch layer of three settled strokes with an unsettled
// one after the second.
struct Tree {
  core::Display d;
  core::Handle picture, group, rect, hidden, faded, sketch, current, line;
  core::Affine toDevice{2, 0, 0, 2, 10, 20};
  Flattener flattener;
  std::vector<DrawItem> items;

  Tree() {
    picture = d.newPicture(d.stage(), "images/a.png", 40, 30);
    group = d.newGroup(d.stage());
    d.get(group)->x = 100;
    rect = d.newRect(group, 5, 5, 10, 10);
    hidden = d.newCircle(d.stage(), 0, 0, 3);
    d.get(hidden)->visible = false;
    faded = d.newCircle(d.stage(), 0, 0, 3);
    d.get(faded)->alpha() = 0;
    sketch = d.newGroup(d.stage());
    for (int i = 0; i < 3; ++i) {
      if (i == 2) current = stroke(false);
      stroke(true);
    }
    line = d.newLine(d.stage(), {0, 0}, {200, 150});
  }
  core::Handle stroke(bool settled) {
    const double at = 10.0 * static_cast<double>(d.get(sketch)->children().size());
    core::Handle g = d.newGroup(sketch);
    d.newCircle(g, at, 5, 2);
    d.get(g)->settled = settled;
    return g;
  }
  const std::vector<DrawItem>& flatten() {
    flattener.flatten(d, toDevice, items);
    return items;
  }
  core::Object& o(core::Handle h) { return *d.get(h); }
};

TEST(DrawItems, ATreeFlattensToItsVisibleObjectsAndRunsInDrawingOrder) {
  Tree t;
  const std::vector<DrawItem>& items = t.flatten();
  // picture, rect, run of two strokes, the current stroke's circle, the run of
  // the last stroke, the line: hidden and faded-out objects give nothing.
  ASSERT_EQ(items.size(), 6u);
  EXPECT_EQ(items[0].object->self, t.picture);
  EXPECT_EQ(items[1].object->self, t.rect);
  EXPECT_EQ(items[1].world.tx, 10 + 2 * (100 + 5)) << "the group's offset composes";
  EXPECT_EQ(items[2].object->self, t.sketch);
  EXPECT_EQ(items[2].first, 0u);
  EXPECT_EQ(items[2].count, 2u);
  EXPECT_EQ(items[3].count, 0u) << "the unsettled stroke is flattened into its objects";
  EXPECT_EQ(items[3].object->parent, t.current);
  EXPECT_EQ(items[4].first, 3u);
  EXPECT_EQ(items[4].count, 1u);
  EXPECT_EQ(items[5].object->self, t.line);

  // Flattened again, the list is the same, not added to.
  EXPECT_EQ(t.flatten().size(), 6u);
}

TEST(DrawItems, FingerprintsTellWhatChangedFromWhatOnlyMovedByWholePixels) {
  Tree t;
  const std::vector<DrawItem> before = t.flatten();
  struct Case {
    const char* name;
    void (*change)(Tree&);
    bool hashSame, unshiftedSame;
    long long dx;  // whole device pixels the items moved
  } cases[] = {
      {"nothing", [](Tree&) {}, true, true, 0},
      {"a pan of 3 pixels", [](Tree& t) { t.toDevice.tx += 3; }, false, true, 3},
      {"a pan of half a pixel", [](Tree& t) { t.toDevice.tx += 0.5; }, false, false, 0},
      {"a zoom", [](Tree& t) { t.toDevice.a = 3; }, false, false, -1},
  };
  for (const Case& c : cases) {
    Tree changed;
    c.change(changed);
    const std::vector<DrawItem>& after = changed.flatten();
    ASSERT_EQ(after.size(), before.size()) << c.name;
    for (std::size_t i = 0; i < after.size(); ++i) {
      EXPECT_EQ(after[i].hash == before[i].hash, c.hashSame) << c.name << " item " << i;
      EXPECT_EQ(after[i].unshifted == before[i].unshifted, c.unshiftedSame)
          << c.name << " item " << i;
      if (c.dx >= 0) {
        EXPECT_EQ(after[i].pixelX - before[i].pixelX, c.dx) << c.name << " item " << i;
      }
    }
  }

  // A change of one object changes its item only; a stroke added to the
  // sketch changes the run it joins.
  Tree t2;
  t2.flatten();
  const std::vector<DrawItem> first = t2.items;
  t2.o(t2.rect).fill() = {1, 0, 0, 1};
  t2.stroke(true);
  const std::vector<DrawItem>& second = t2.flatten();
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < second.size(); ++i) {
    const bool changed = i == 1 || i == 4;
    EXPECT_EQ(second[i].hash != first[i].hash, changed) << i;
  }
  EXPECT_NE(second[4].memberKey, first[4].memberKey);
  EXPECT_EQ(second[4].count, 2u);
}

TEST(DrawItems, BoxesHoldWhatAnItemMayTouch) {
  Tree t;
  const std::vector<DrawItem>& items = t.flatten();
  // The picture: 40 × 30 units about its centre at the origin, doubled and
  // placed at (10, 20), with two pixels more on each side.
  const SDL_Rect picture = boxOf(t.d, items[0]);
  EXPECT_LE(picture.x, 10 - 40 - 2);
  EXPECT_LE(picture.y, 20 - 30 - 2);
  EXPECT_GE(picture.x + picture.w, 10 + 40 + 2);
  EXPECT_LE(picture.x + picture.w, 10 + 40 + 4);
  // A run's box is its members': the two strokes' circles at x 0 and 10.
  const SDL_Rect run = boxOf(t.d, items[2]);
  EXPECT_LE(run.x, 10 + 2 * (0 - 2));
  EXPECT_GE(run.x + run.w, 10 + 2 * (10 + 2));
  EXPECT_LT(run.x + run.w, 10 + 2 * (20 - 2)) << "not the stroke after the run";
}

TEST(DrawItems, OnlyLongSlantedStraightLinesAreLinesForDamage) {
  Tree t;
  core::Point a, b;
  double pad = 0;
  EXPECT_TRUE(slantedLineOf(t.flatten()[5], a, b, pad));
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(b.y, 20 + 300);
  EXPECT_GT(pad, 0);
  // Short along one axis: its box is small enough.
  t.o(t.line).points()[1] = {200, kLongSlantedLine / 2 / 2 - 1};
  EXPECT_FALSE(slantedLineOf(t.flatten()[5], a, b, pad));
  EXPECT_FALSE(slantedLineOf(t.items[0], a, b, pad)) << "a picture";
  EXPECT_FALSE(slantedLineOf(t.items[2], a, b, pad)) << "a run";
}

TEST(DrawItems, RunsOfOneColourAndTheirPixels) {
  Tree t;
  t.flatten();
  SDL_Color colour{};
  SDL_Rect pixels{};
  const core::Object& sketch = t.o(t.sketch);
  ASSERT_TRUE(oneColourRun(t.d, sketch, 0, 2, t.toDevice, colour, pixels));
  EXPECT_GT(pixels.w, 0);
  // A member of another colour makes the run mixed.
  const core::Handle second = sketch.children()[1];
  t.o(t.o(second).children()[0]).fill() = {0, 0.5, 0, 1};
  EXPECT_FALSE(oneColourRun(t.d, sketch, 0, 2, t.toDevice, colour, pixels));
  EXPECT_TRUE(isInside(t.d, &t.o(t.o(second).children()[0]), t.sketch));
  EXPECT_FALSE(isInside(t.d, &t.o(t.rect), t.sketch));
}

}  // namespace
}  // namespace sdl2
