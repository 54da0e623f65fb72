// The compact fields of a display object behave like the standard types they
// stand for, in the ways the display and the router rely on.
#include "display/object_fields.h"

#include <gtest/gtest.h>

#include "display/name.h"
#include "input/touch.h"

namespace {

using core::Point;

TEST(PointList, GrowsCopiesAndShrinksLikeAVector) {
  core::PointList p{{0, 0}, {4, 5}};
  for (int i = 0; i < 9; ++i) p.push_back({double(i), double(-i)});  // past every capacity
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(p[1], (Point{4, 5}));
  EXPECT_EQ(p.back(), (Point{8, -8}));
  core::PointList copy = p;
  copy[1].y = 99;
  EXPECT_EQ(p[1].y, 5) << "a copy owns its points";
  p = {{1, 1}};
  EXPECT_EQ(p.size(), 1u);
  EXPECT_EQ(p.front(), (Point{1, 1}));
  core::PointList moved = std::move(copy);
  EXPECT_EQ(moved.size(), 11u);
  EXPECT_EQ(moved[1].y, 99);
  core::PointList none;
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.begin(), none.end());
}

TEST(Name, EqualStringsShareOneNameAndReadBack) {
  core::Name a("segment"), b(std::string("seg") + "ment"), c("dot"), empty;
  EXPECT_EQ(a, b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a, "segment");
  EXPECT_EQ(std::string(b), "segment");
  EXPECT_TRUE(empty.empty());
  EXPECT_EQ(empty, "");
  empty = "stroke";
  EXPECT_EQ(empty.str(), "stroke");
}

TEST(Listener, ACopyKeepsItsFunctionWhenTheOriginalIsReplaced) {
  // The router copies a listener before calling it, and a listener may replace
  // the one it was called through.
  core::Listener slot;
  int calls = 0;
  slot = [&](core::TouchEvent&) {
    ++calls;
    slot = nullptr;
    return true;
  };
  core::Listener running = slot;
  core::TouchEvent e;
  EXPECT_TRUE(running(e));
  EXPECT_FALSE(slot);
  EXPECT_TRUE(running) << "the copy still holds the function that was called";
  EXPECT_EQ(calls, 1);
  core::Listener empty = core::TouchListener{};
  EXPECT_FALSE(empty) << "an empty function makes an empty listener";
}

}  // namespace
