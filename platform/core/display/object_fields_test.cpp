// The compact fields of a display object behave like the standard types they
// stand for, in the ways the display and the router rely on.
#include "display/object_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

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

// A segment's two points, the first at (0, 0), are held in the list itself;
// every other list, and any list written through operator[] or push_back, is
// held in a block. Each case checks where the points are and that they read
// back bit for bit, then that a copy, a move and an assignment keep them.
TEST(PointList, HoldsASegmentInlineAndEveryOtherListInABlock) {
  const double outOfLineBits = core::bitsAs<double>(0x7ff4'b10c'0000'0001ULL);
  struct Case {
    const char* what;
    std::vector<Point> points;
    bool inlineHeld;
  };
  const std::vector<Case> cases = {
      {"a segment", {{0, 0}, {4, -5}}, true},
      {"a segment of no length", {{0, 0}, {0, 0}}, true},
      {"a segment to a NaN", {{0, 0}, {std::nan(""), 1}}, true},
      {"first point at -0", {{-0.0, 0}, {4, 5}}, false},
      {"first point off the origin", {{1, 0}, {4, 5}}, false},
      {"an end whose x has the marker's bits", {{0, 0}, {outOfLineBits, 2}}, false},
      {"one point", {{0, 0}}, false},
      {"three points", {{0, 0}, {1, 2}, {3, 4}}, false},
      {"none", {}, false},
  };
  auto bits = [](const core::PointList& l) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
    for (Point p : l)
      out.emplace_back(core::bitsAs<std::uint64_t>(p.x), core::bitsAs<std::uint64_t>(p.y));
    return out;
  };
  for (const Case& c : cases) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> want;
    for (Point p : c.points)
      want.emplace_back(core::bitsAs<std::uint64_t>(p.x), core::bitsAs<std::uint64_t>(p.y));
    core::PointList l{{9, 9}, {9, 9}, {9, 9}};  // a block, which the points below replace
    if (c.points.size() == 2) {
      l = {c.points[0], c.points[1]};
    } else {
      l.clear();
      for (Point p : c.points) l.push_back(p);
    }
    EXPECT_EQ(l.heldInline(), c.inlineHeld) << c.what;
    ASSERT_EQ(l.size(), c.points.size()) << c.what;
    EXPECT_EQ(bits(l), want) << c.what;
    if (!c.points.empty()) {
      EXPECT_EQ(core::bitsAs<std::uint64_t>(l.back().x),
                core::bitsAs<std::uint64_t>(c.points.back().x))
          << c.what;
    }
    const core::PointList copy = l;
    EXPECT_EQ(copy.heldInline(), c.inlineHeld) << c.what;
    EXPECT_EQ(bits(copy), want) << c.what;
    core::PointList moved = std::move(l);
    EXPECT_EQ(bits(moved), want) << c.what;
    EXPECT_TRUE(l.empty()) << c.what << ": a moved-from list is empty";
    l = moved;  // the moved-from list takes points again
    EXPECT_EQ(bits(l), want) << c.what;
  }
}

// Writing to a segment held inline moves it into a block, with its points;
// assigning a segment again brings it back inline.
TEST(PointList, WritingASegmentMovesItIntoABlockAndBack) {
  struct Case {
    const char* what;
    void (*write)(core::PointList&);
    std::vector<Point> after;
  };
  const std::vector<Case> cases = {
      {"a point changed in place", [](core::PointList& l) { l[1].y = 11; }, {{0, 0}, {4, 11}}},
      {"the first point moved", [](core::PointList& l) { l[0].x = 1; }, {{1, 0}, {4, 5}}},
      {"a point added",
       [](core::PointList& l) {
         l.push_back({7, 8});
       },
       {{0, 0}, {4, 5}, {7, 8}}},
      {"cleared", [](core::PointList& l) { l.clear(); }, {}},
      {"cleared, then points added",
       [](core::PointList& l) {
         l.clear();
         l.push_back({0, 0});
         l.push_back({2, 3});
       },
       {{0, 0}, {2, 3}}},
  };
  for (const Case& c : cases) {
    core::PointList l{{0, 0}, {4, 5}};
    ASSERT_TRUE(l.heldInline()) << c.what;
    c.write(l);
    EXPECT_FALSE(l.heldInline() && !c.after.empty()) << c.what;
    EXPECT_EQ(std::vector<Point>(l.begin(), l.end()), c.after) << c.what;
    l = {{0, 0}, {6, 7}};
    EXPECT_TRUE(l.heldInline()) << c.what << ": a segment assigned again is held inline";
    EXPECT_EQ(std::vector<Point>(l.begin(), l.end()), (std::vector<Point>{{0, 0}, {6, 7}}))
        << c.what;
  }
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
