// The frame check: the comparison itself, a frame drawn through the caches
// that passes, a planted difference that is caught where it is, the pictures
// written for it, and the caches left as they were by the check's drawing.
#include "frame_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "frame_target.h"
#include "renderer.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/test_support.h"
#include "sdl2/text/fonts.h"

namespace sdl2 {
namespace {

TEST(CompareRgb, CountsOnlyPixelsApartByMoreThanTheTolerance) {
  const int w = 5, h = 4;
  std::vector<std::uint8_t> a(w * h * 3, 100), b = a;
  EXPECT_EQ(compareRgb(a.data(), b.data(), w, h, 1).pixels, 0u);
  b[(1 * w + 1) * 3 + 0] = 101;  // one level: alike
  b[(2 * w + 3) * 3 + 2] = 98;   // two levels
  b[(3 * w + 0) * 3 + 1] = 140;  // forty
  const FrameDifference d = compareRgb(a.data(), b.data(), w, h, 1);
  EXPECT_EQ(d.pixels, 2u);
  EXPECT_EQ(d.largest, 40);
  EXPECT_EQ(d.box.x, 0);
  EXPECT_EQ(d.box.y, 2);
  EXPECT_EQ(d.box.w, 4);
  EXPECT_EQ(d.box.h, 2);
  EXPECT_EQ(compareRgb(a.data(), b.data(), w, h, 40).pixels, 0u);
}

// A table picture, a group for committed lines, a translucent label and a
// ball, drawn by a caching renderer into a frame texture as the backend draws
// them.
class FrameCheckTest : public testing::RendererFixture {
 public:
  void SetUp() override {
    testing::writeSolidPng(assets.path + "images/table.png", 8, 8, {40, 140, 60, 255});
    open(320, 200, 160, 100);
    ASSERT_FALSE(HasFatalFailure());
    const core::Handle s = display->stage();
    core::Handle table = display->newPicture(s, "images/table.png", 150, 90);
    o(table).x = 80;
    o(table).y = 50;
    lines = display->newGroup(s);
    core::Handle label = display->newText(s, {"note", core::FontFace::Regular, 14, 0}, 60, 70);
    o(label).textColor() = {0, 0, 0, 0.5};
    ball = display->newCircle(s, 100, 60, 6);
    o(ball).fill() = {0.9, 0.1, 0.1, 1};
  }
  core::Object& o(core::Handle h) { return obj(h); }
  // Committed shot lines: a run, drawn from a texture of its own.
  void addLines() {
    for (int i = 0; i < 4; ++i) {
      core::Handle l = display->newLine(lines, {10.0 + 8 * i, 10}, {140, 30.0 + 14 * i});
      o(l).strokeColor() = {0.9, 0.9, 0.2, 1};
      o(l).strokeWidth() = 3;
      o(l).settled = true;
    }
  }

  // One frame as the backend draws it: over the frame texture as it is.
  void drawFrame() {
    const bool retained = frame->holds(320, 200) && frame->begun() == drawnBegun;
    frame->begin(core::kWhite, false);
    drawnBegun = frame->begun();
    renderer->drawFrame(*display, box, core::kWhite, retained);
    frame->finish();
  }
  FrameDifference check(FrameCheck& c) {
    return c.check(*frame, *display, box, core::kWhite, ++number,
                   DrawCache::wayName(renderer->lastWay()));
  }

  core::Handle lines, ball;
  std::uint64_t drawnBegun = 0;
  std::uint64_t number = 0;
};

TEST_F(FrameCheckTest, FramesDrawnThroughTheCachesPass) {
  FrameCheck c(out->renderer, *pictures, *fonts, "");
  for (int i = 0; i < 4; ++i) {
    o(ball).x = 100 + 7 * i;  // a ball dragged: drawn over the last frame
    drawFrame();
    EXPECT_EQ(check(c).pixels, 0u) << "frame " << i;
  }
  EXPECT_EQ(c.checked(), 4u);
  EXPECT_EQ(c.differing(), 0u);
  EXPECT_EQ(c.summary(), "frames checked: 4, differing: 0");
}

// The fresh reference draws runs from textures of its own, made for the frame.
TEST_F(FrameCheckTest, FramesWithRunsPassAgainstTheFreshReference) {
  addLines();
  FrameCheck c(out->renderer, *pictures, *fonts, "", FrameCheck::Reference::Fresh);
  for (int i = 0; i < 4; ++i) {
    o(ball).x = 100 + 7 * i;
    drawFrame();
    EXPECT_EQ(check(c).pixels, 0u) << "frame " << i;
  }
  EXPECT_EQ(c.differing(), 0u);
}

TEST_F(FrameCheckTest, APlantedDifferenceIsFoundWhereItIsAndItsPicturesWritten) {
  for (const FrameCheck::Reference reference :
       {FrameCheck::Reference::Direct, FrameCheck::Reference::Fresh}) {
    SCOPED_TRACE(reference == FrameCheck::Reference::Direct ? "direct" : "fresh");
    testing::TempDir folder;
    FrameCheck c(out->renderer, *pictures, *fonts, folder.path + "pictures", reference);
    number = 0;
    drawFrame();
    // A stale patch in the frame texture that no item draws.
    frame->begin(core::kWhite, false);
    SDL_SetRenderDrawColor(out->renderer, 0, 0, 255, 255);
    const SDL_Rect patch{200, 150, 7, 3};
    SDL_RenderFillRect(out->renderer, &patch);
    frame->finish();
    const FrameDifference d = check(c);
    EXPECT_EQ(d.pixels, 21u);
    EXPECT_EQ(d.box.x, patch.x);
    EXPECT_EQ(d.box.y, patch.y);
    EXPECT_EQ(d.box.w, patch.w);
    EXPECT_EQ(d.box.h, patch.h);
    EXPECT_EQ(d.largest, 195);  // blue over the table's green (40, 140, 60)
    EXPECT_EQ(c.summary(), "frames checked: 1, differing: 1");
    for (const char* what : {"shown", "fresh", "diff"}) {
      const std::string file = folder.path + "pictures/frame-000001-" + what + ".png";
      SDL_Surface* s = IMG_Load(file.c_str());
      ASSERT_NE(s, nullptr) << file;
      EXPECT_EQ(s->w, 320);
      EXPECT_EQ(s->h, 200);
      SDL_FreeSurface(s);
    }
    // The next frame, drawn whole, covers the patch again.
    renderer->dropCaches();
    frame->invalidate();
    drawFrame();
    EXPECT_EQ(check(c).pixels, 0u);
  }
}

TEST_F(FrameCheckTest, TheChecksDrawingLeavesTheCachesAsTheyWere) {
  addLines();
  drawFrame();
  drawFrame();  // the same scene: the second frame may come from the composite
  o(ball).x = 120;
  drawFrame();
  const DrawCache::Way unchecked = renderer->lastWay();
  const std::vector<std::uint8_t> want = [&] {
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    frame->readRgb(rgb, w, h);
    return rgb;
  }();
  // The same frames again from the start, each checked.
  renderer->dropCaches();
  frame->invalidate();
  o(ball).x = 100;
  FrameCheck c(out->renderer, *pictures, *fonts, "");
  drawFrame();
  check(c);
  drawFrame();
  check(c);
  o(ball).x = 120;
  drawFrame();
  EXPECT_EQ(renderer->lastWay(), unchecked);
  EXPECT_EQ(renderer->lastWay(), DrawCache::Way::OverLast);
  std::vector<std::uint8_t> got;
  int w = 0, h = 0;
  ASSERT_TRUE(frame->readRgb(got, w, h));
  EXPECT_EQ(compareRgb(got.data(), want.data(), w, h, 0).pixels, 0u);
  EXPECT_EQ(c.checked(), 2u);
}

}  // namespace
}  // namespace sdl2
