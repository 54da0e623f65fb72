#include "content_area.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ContentArea, RowsAndTheirBoundaries) {
  const std::vector<std::string> all = {"badge", "sound", "alert"};
  struct Case {
    const char* model;
    int w, h;
    int shortSide, longSide;
    // True when the row must carry all three notification types, false when its list must be
    // empty.
    bool notifies;
  } cases[] = {
      {"iPad", 768, 1024, 360, 480, true},
      {"iPad Pro", 2048, 2732, 360, 480, true},  // whatever its size or ratio
      {"iPhone", 640, 961, 320, 568, true},      // one pixel above 960
      {"iPhone", 640, 960, 320, 480, true},      // exactly 960
      {"iPod touch", 320, 480, 320, 480, true},
      {"Linux", 1000, 1720, 320, 512, true},   // ratio exactly 1.72
      {"Linux", 1000, 1721, 320, 570, false},  // just above
      {"ipad", 768, 1024, 320, 512, true},     // case-sensitive: falls through
      {"iphone", 640, 1136, 320, 570, false},
      {"Linux", 640, 1024, 320, 512, true},  // the default desktop window
      {"Linux", 0, 0, 320, 512, true},       // no screen size: no division
  };
  for (const auto& c : cases) {
    core::ContentArea a = core::chooseContentArea(c.model, c.w, c.h);
    EXPECT_EQ(a.shortSide, c.shortSide) << c.model << " " << c.w << "x" << c.h;
    EXPECT_EQ(a.longSide, c.longSide) << c.model << " " << c.w << "x" << c.h;
    EXPECT_EQ(a.notificationTypes, c.notifies ? all : std::vector<std::string>{}) << c.model;
    EXPECT_EQ(a.width(), c.longSide);
  }
}

TEST(ContentArea, LetterboxFitsAndCentres) {
  auto lb = core::letterbox(512, 320, 1024, 640);
  EXPECT_EQ(lb.scale, 2);
  EXPECT_EQ(lb.offsetX, 0);
  EXPECT_EQ(lb.offsetY, 0);
  lb = core::letterbox(512, 320, 1024, 768);  // 4:3: bands above and below
  // The width allows 1024 / 512 = 2 and the height 768 / 320 = 2.4; the smaller wins, leaving (768
  // - 640) / 2 = 64 pixels above.
  EXPECT_EQ(lb.scale, 2);
  EXPECT_EQ(lb.offsetY, 64);
  lb = core::letterbox(480, 320, 1280, 640);  // wide: bands left and right
  EXPECT_EQ(lb.scale, 2);
  // The height limits the scale here: 480 units take 960 of 1280 pixels, so each side band is 160.
  EXPECT_EQ(lb.offsetX, 160);
  lb = core::letterbox(512, 320, 0, 0);  // a minimised window
  // An empty drawable yields the default box, whose scale of 1 can still be divided by.
  EXPECT_EQ(lb.scale, 1);
}

TEST(ContentArea, ScreenBoundsTakeInTheBands) {
  struct Case {
    // Content width and height, then drawable width and height in pixels.
    int w, h, dw, dh;
    core::Bounds want;
  } cases[] = {
      {512, 320, 1024, 640, {0, 0, 512, 320}},    // no bands
      {512, 320, 1024, 768, {0, -32, 512, 352}},  // bands above and below
      // A phone-shaped window: 1600 / 1.875 = 853.3 units wide.
      {570, 320, 1600, 600, {-(1600 / 1.875 - 570) / 2, 0, 570 + (1600 / 1.875 - 570) / 2, 320}},
      {512, 320, 0, 0, {}},  // a minimised window
  };
  for (const Case& c : cases) {
    const core::Bounds got = core::screenBounds(core::letterbox(c.w, c.h, c.dw, c.dh), c.dw, c.dh);
    // 1600 / 1.875 has no exact double value, so the edges are compared within a few units in the
    // last place. That comparison also takes -0, which negating a zero offset gives, as equal to
    // 0.
    EXPECT_DOUBLE_EQ(got.left, c.want.left) << c.dw << "x" << c.dh;
    EXPECT_DOUBLE_EQ(got.top, c.want.top) << c.dw << "x" << c.dh;
    EXPECT_DOUBLE_EQ(got.right, c.want.right) << c.dw << "x" << c.dh;
    EXPECT_DOUBLE_EQ(got.bottom, c.want.bottom) << c.dw << "x" << c.dh;
  }
}

TEST(ContentArea, VariantChoiceAtTheThresholds) {
  auto exists = [](const std::string&) { return true; };
  struct Case {
    const char* path;
    double scale;
    const char* expected;
  } cases[] = {
      {"images/a.png", 1, "images/a.png"},        {"images/a.png", 1.49, "images/a.png"},
      {"images/a.png", 1.5, "images/a@2x.png"},   {"images/a.png", 2.9, "images/a@2x.png"},
      {"images/a.png", 3, "images/a@4x.png"},     {"images/t.jpg", 2, "images/t@2x.jpg"},
      {"images.d/noext", 2, "images.d/noext@2x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::pictureVariant(c.path, c.scale, exists), c.expected) << c.path << c.scale;
  }
  EXPECT_EQ(core::pictureVariant("images/a.png", 2, nullptr), "images/a.png");
}

// Where the variant asked for is missing, the nearest one there is read, the
// larger of two as near; the plain path only when none is there.
TEST(ContentArea, VariantChoiceFallsBackToTheNearestThere) {
  struct Case {
    std::vector<std::string> there;  // suffixes of the files that exist
    double scale;
    const char* expected;
  } cases[] = {
      {{"", "@2x"}, 4, "images/a@2x.png"},
      {{""}, 4, "images/a.png"},
      {{"@2x"}, 1, "images/a@2x.png"},  // only a larger variant: drawn smaller
      {{"@4x"}, 1, "images/a@4x.png"},
      {{"@2x", "@4x"}, 1, "images/a@2x.png"},
      {{"", "@4x"}, 2, "images/a@4x.png"},  // as near: the larger
      {{""}, 2, "images/a.png"},
      {{"@4x"}, 2, "images/a@4x.png"},
      {{}, 2, "images/a.png"},  // nothing there: the plain path, reported missing
      {{}, 1, "images/a.png"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    auto exists = [&](const std::string& p) {
      asked.push_back(p);
      for (const std::string& s : c.there) {
        if (p == core::variantPath("images/a.png", s)) return true;
      }
      return false;
    };
    EXPECT_EQ(core::pictureVariant("images/a.png", c.scale, exists), c.expected)
        << c.scale << " with " << c.there.size() << " variants";
    EXPECT_LE(asked.size(), 3u) << "each file is looked up once at most";
  }
}

}  // namespace
