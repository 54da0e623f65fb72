// The record of the last frame, with no renderer: what the match calls new,
// changed or unchanged when items are removed, restacked or moved, the ages
// it counts, and the part at the bottom that stayed.
#include "last_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace sdl2 {
namespace {

// A row of rectangles on the stage, one draw item each.
struct Row {
  core::Display d;
  std::vector<core::Handle> rects;
  Flattener flattener;
  std::vector<DrawItem> items;
  LastFrame last;

  explicit Row(int n) {
    for (int i = 0; i < n; ++i) rects.push_back(d.newRect(d.stage(), 10.0 * i, 5, 4, 4));
  }
  const std::vector<DrawItem>& flatten() {
    flattener.flatten(d, core::Affine{}, items);
    return items;
  }
  // Flattens the frame, matches it to the last and keeps it.
  void frame() {
    flatten();
    last.match(items);
    last.keep(items, true);
  }
  std::vector<bool> changed() const {
    std::vector<bool> out;
    for (std::size_t i = 0; i < items.size(); ++i) out.push_back(last.changed(i));
    return out;
  }
};

TEST(LastFrame, AFewRemovedItemsAreSteppedOverAndAChangedOneIsChanged) {
  Row row(12);
  row.frame();
  row.frame();
  row.d.remove(row.rects[2]);
  row.d.remove(row.rects[3]);
  row.d.get(row.rects[8])->x += 1;
  row.d.collect();
  row.flatten();
  EXPECT_EQ(row.last.stableCount(row.items), 2u) << "the bottom up to the first removed";
  row.last.match(row.items);
  // Items now: 0 1 4 5 6 7 8' 9 10 11.
  EXPECT_EQ(row.changed(), (std::vector<bool>{false, false, false, false, false, false, true, false,
                                              false, false}));
  EXPECT_TRUE(row.last.anyChanged());
  EXPECT_EQ(row.last.age(0), 2);
  EXPECT_EQ(row.last.age(2), 2) << "matched past the removed ones";
  EXPECT_EQ(row.last.age(6), 0) << "changed";
}

TEST(LastFrame, MoreRemovedAtOnceThanTheLookaheadAndTheItemsAfterThemAreNew) {
  Row row(static_cast<int>(kLookahead) + 4);
  row.frame();
  for (std::size_t i = 1; i <= kLookahead; ++i) row.d.remove(row.rects[i]);
  row.d.collect();
  row.flatten();
  row.last.match(row.items);
  ASSERT_EQ(row.items.size(), 4u);
  EXPECT_EQ(row.changed(), (std::vector<bool>{false, true, true, true}));
}

TEST(LastFrame, ARaisedItemIsNewOnTopAndTheRestKeepTheirAges) {
  Row row(6);
  row.frame();
  row.d.raise(row.rects[1]);
  row.flatten();
  EXPECT_EQ(row.last.stableCount(row.items), 1u);
  row.last.match(row.items);
  // Items now: 0 2 3 4 5 1; the raised one was stepped over below.
  EXPECT_EQ(row.changed(), (std::vector<bool>{false, false, false, false, false, true}));
}

TEST(LastFrame, AgesCountUnchangedFramesUpToTheCapAndStartAgainWhenKeptWithout) {
  Row row(2);
  for (int f = 0; f < LastFrame::kMaxAge + 5; ++f) row.frame();
  EXPECT_EQ(row.last.age(0), LastFrame::kMaxAge);
  EXPECT_FALSE(row.last.anyChanged());

  row.last.keep(row.items, false);
  row.flatten();
  row.last.match(row.items);
  EXPECT_EQ(row.last.age(0), 1) << "kept with no ages, it counts from the frame after";

  // The record holds each item as it was kept.
  ASSERT_EQ(row.last.size(), 2u);
  EXPECT_EQ(row.last[1].self, row.rects[1]);
  EXPECT_EQ(row.last[1].hash, row.items[1].hash);
  EXPECT_EQ(row.last[1].pixelX, row.items[1].pixelX);
}

}  // namespace
}  // namespace sdl2
