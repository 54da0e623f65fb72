// Pixel tests of the renderer on the software renderer: each scene is drawn
// through the frame texture onto a surface and probed at known places.
#include "renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "capture.h"
#include "frame_target.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/test_support.h"
#include "sdl2/text/fonts.h"

namespace sdl2 {
namespace {

using testing::near;
using testing::SurfaceRenderer;

constexpr SDL_Color kWhitePx{255, 255, 255, 255};
constexpr SDL_Color kRedPx{255, 0, 0, 255};
constexpr SDL_Color kGreenPx{0, 255, 0, 255};
constexpr SDL_Color kBluePx{0, 0, 255, 255};
constexpr SDL_Color kYellowPx{255, 255, 0, 255};

// SDL's software renderer snaps triangle corners to whole pixels, so probes of
// antialiased shapes keep a pixel clear of their edges.
class RenderTest : public testing::RendererFixture {
 protected:
  SDL_Color px(int x, int y) const { return out->pixel(x, y); }
};

TEST_F(RenderTest, GradientRectangleRunsFromTopColourToBottomColour) {
  // Square corners take the renderer's fast path; round ones are tessellated.
  for (double radius : {0.0, 12.0}) {
    open(400, 300, 400, 300);
    core::Object& r = obj(display->newRectByCorner(stage(), 100, 100, 200, 100));
    r.gradient() = true;
    r.fill() = {1, 0, 0, 1};
    r.fill2() = {0, 0, 1, 1};
    r.cornerRadius() = radius;
    render();
    const int tol = radius > 0 ? 8 : 4;  // the fringe and snapped corners cost a little
    EXPECT_TRUE(near(px(200, 101), kRedPx, tol)) << radius;   // top rows
    EXPECT_TRUE(near(px(200, 198), kBluePx, tol)) << radius;  // bottom rows
    EXPECT_TRUE(near(px(200, 150), {128, 0, 128, 255}, 4)) << radius;
    EXPECT_TRUE(near(px(200, 97), kWhitePx, 2)) << radius;   // above
    EXPECT_TRUE(near(px(200, 202), kWhitePx, 2)) << radius;  // below
    EXPECT_TRUE(near(px(97, 150), kWhitePx, 2)) << radius;
    if (radius == 0) {  // on the pixel grid the edges are exact
      EXPECT_TRUE(near(px(200, 100), kRedPx, 4));
      EXPECT_TRUE(near(px(200, 199), kBluePx, 4));
      EXPECT_TRUE(near(px(200, 99), kWhitePx, 0));
      EXPECT_TRUE(near(px(200, 200), kWhitePx, 0));
    }
  }
}

TEST_F(RenderTest, SquareBorderStraddlesTheEdge) {
  open(400, 300, 400, 300);
  core::Object& r = obj(display->newRectByCorner(stage(), 100, 100, 200, 100));
  r.fill() = {0, 0, 1, 1};
  r.strokeWidth() = 8;
  r.strokeColor() = {1, 0, 0, 0.5};
  render();
  const SDL_Color overWhite{255, 128, 128, 255}, overBlue{128, 0, 128, 255};
  EXPECT_TRUE(near(px(200, 97), overWhite));  // outer half of the border
  EXPECT_TRUE(near(px(200, 102), overBlue));  // inner half, over the fill
  EXPECT_TRUE(near(px(200, 150), kBluePx));
  EXPECT_TRUE(near(px(303, 150), overWhite));
  EXPECT_TRUE(near(px(96, 96), overWhite));  // corners drawn once, not twice
  EXPECT_TRUE(near(px(200, 95), kWhitePx, 0));
}

TEST_F(RenderTest, RoundedCornersAndBorder) {
  open(400, 300, 400, 300);
  core::Object& r = obj(display->newRectByCorner(stage(), 100, 100, 200, 100));
  r.fill() = {0, 0, 1, 1};
  r.cornerRadius() = 30;
  r.strokeWidth() = 8;
  r.strokeColor() = {1, 0, 0, 1};
  render();
  EXPECT_TRUE(near(px(200, 150), kBluePx));  // fill inside
  EXPECT_TRUE(near(px(200, 100), kRedPx));   // border straddles the top edge
  EXPECT_TRUE(near(px(200, 97), kRedPx));
  EXPECT_TRUE(near(px(200, 102), kRedPx));
  EXPECT_TRUE(near(px(200, 107), kBluePx));
  EXPECT_TRUE(near(px(102, 102), kWhitePx));  // the corner is cut round
  EXPECT_TRUE(near(px(300, 150), kRedPx));    // right edge
}

TEST_F(RenderTest, PictureIsTintedAndFaded) {
  testing::writeSolidPng(assets.path + "images/grey.png", 16, 16, {200, 200, 200, 255});
  open(200, 100, 200, 100);
  core::Object& tinted = obj(display->newPicture(stage(), "images/grey.png", 40, 40));
  tinted.x = 50;
  tinted.y = 50;
  tinted.tint() = {1, 0.5, 0, 1};
  core::Object& faded = obj(display->newPicture(stage(), "images/grey.png", 40, 40));
  faded.x = 150;
  faded.y = 50;
  faded.alpha() = 0.5;
  render(core::kBlack);
  EXPECT_TRUE(near(px(50, 50), {200, 100, 0, 255}, 4));
  EXPECT_TRUE(near(px(150, 50), {100, 100, 100, 255}, 4));
  EXPECT_TRUE(near(px(50, 80), {0, 0, 0, 255}, 2));  // outside the picture
}

TEST_F(RenderTest, RotatedPictureKeepsItsCornersInPlace) {
  // Quadrants: red top left, green top right, blue bottom right, yellow bottom left.
  testing::writePng(assets.path + "images/quad.png", 100, 40, [](int x, int y) {
    if (y < 20) return x < 50 ? kRedPx : kGreenPx;
    return x < 50 ? kYellowPx : kBluePx;
  });
  open(400, 400, 400, 400);
  core::Object& p = obj(display->newPicture(stage(), "images/quad.png", 100, 40));
  p.x = 200;
  p.y = 200;
  p.rotation() = 90;  // clockwise: the top left corner goes to the top right
  render();
  EXPECT_TRUE(near(px(215, 155), kRedPx));    // near the rotated top-left corner
  EXPECT_TRUE(near(px(215, 245), kGreenPx));  // the old top-right corner is at the bottom right
  EXPECT_TRUE(near(px(185, 245), kBluePx));
  EXPECT_TRUE(near(px(185, 155), kYellowPx));
  EXPECT_TRUE(near(px(245, 205), kWhitePx));  // where the unrotated picture would be
  EXPECT_TRUE(near(px(200, 147), kWhitePx));  // just past the rotated end
}

TEST_F(RenderTest, MirroredAndUpsideDownPicturesAreFlipped) {
  testing::writePng(assets.path + "images/quad.png", 100, 40, [](int x, int y) {
    if (y < 20) return x < 50 ? kRedPx : kGreenPx;
    return x < 50 ? kYellowPx : kBluePx;
  });
  struct Case {
    double xScale, yScale, rotation;
    SDL_Color topLeft, bottomRight;
  };
  const Case cases[] = {{-1, 1, 0, kGreenPx, kYellowPx},
                        {1, -1, 0, kYellowPx, kGreenPx},
                        {1, 1, 180, kBluePx, kRedPx}};
  for (const Case& c : cases) {
    open(200, 100, 200, 100);
    core::Object& p = obj(display->newPicture(stage(), "images/quad.png", 100, 40));
    p.x = 100;
    p.y = 50;
    p.xScale() = c.xScale;
    p.yScale() = c.yScale;
    p.rotation() = c.rotation;
    render();
    EXPECT_TRUE(near(px(55, 35), c.topLeft)) << c.xScale << " " << c.yScale << " " << c.rotation;
    EXPECT_TRUE(near(px(145, 65), c.bottomRight))
        << c.xScale << " " << c.yScale << " " << c.rotation;
  }
}

TEST_F(RenderTest, TranslucentLineHasAntialiasedEdges) {
  open(300, 300, 300, 300);
  // Centred half a pixel off the grid, so its edges fall through pixel centres.
  core::Object& line = obj(display->newLine(stage(), {50, 100.5}, {250, 100.5}));
  line.strokeWidth() = 4;
  line.strokeColor() = {0, 0, 0, 0.5};
  render();
  const SDL_Color body = px(150, 100);
  EXPECT_TRUE(near(body, {128, 128, 128, 255}, 4));
  EXPECT_TRUE(near(px(150, 99), body, 2));
  EXPECT_TRUE(near(px(150, 101), body, 2));
  for (int edgeRow : {98, 102}) {
    SDL_Color edge = px(150, edgeRow);
    EXPECT_GT(edge.r, body.r + 30) << "row " << edgeRow;  // partly covered
    EXPECT_LT(edge.r, 255 - 30) << "row " << edgeRow;
  }
  EXPECT_TRUE(near(px(150, 96), kWhitePx, 2));
  EXPECT_TRUE(near(px(150, 104), kWhitePx, 2));
  // Round ends reach half the width beyond the end points.
  EXPECT_LT(px(251, 100).r, 255 - 30);
  EXPECT_TRUE(near(px(254, 100), kWhitePx, 2));
}

TEST_F(RenderTest, TranslucentBentLineKeepsOneToneAtTheBend) {
  open(300, 300, 300, 300);
  core::Object& line = obj(display->newLine(stage(), {50, 100}, {150, 100}));
  line.points().push_back({100, 100});  // down to (150, 200)
  line.points().push_back({50, 150});   // then down and left to (100, 250)
  line.strokeWidth() = 12;
  line.strokeColor() = {0, 0, 1, 0.5};
  render();
  const SDL_Color straight = px(100, 100);
  EXPECT_TRUE(near(straight, {128, 128, 255, 255}, 4));
  EXPECT_TRUE(near(px(147, 103), straight, 3));  // where both segments overlap
  EXPECT_TRUE(near(px(153, 97), straight, 3));   // the bend's outer wedge
  EXPECT_TRUE(near(px(150, 150), straight, 3));
  EXPECT_TRUE(near(px(150, 200), straight, 3));  // the second bend
  EXPECT_TRUE(near(px(125, 225), straight, 3));
  EXPECT_TRUE(near(px(160, 150), kWhitePx, 2));
}

// A long slanted line is copied from a raster of it while it moves by whole
// pixels, and drawn anew for a fraction of one: either way the pixels equal
// those of the line drawn as shapes, to two levels (SDL rounds the blend of
// a raster and of its triangles apart), over a coloured ground and
// where it leaves the output on the left and at the top.
TEST_F(RenderTest, SlantedLinesFromTheirRasterEqualThoseDrawnAsShapes) {
  open(400, 300, 400, 300);
  core::Object& ground = obj(display->newRectByCorner(stage(), 0, 0, 400, 300));
  ground.gradient() = true;
  ground.fill() = {0.1, 0.3, 0.8, 1};
  ground.fill2() = {0.9, 0.6, 0.2, 1};
  core::Object& line = obj(display->newLine(stage(), {0, 0}, {260, -180}));
  line.strokeColor() = {0.8, 0.8, 0.8, 0.4};
  line.strokeWidth() = 2;
  Renderer shapes(out->renderer, *pictures, *fonts);
  shapes.setCuts(false);
  auto pixelsOf = [&](Renderer& r) {
    EXPECT_TRUE(frame->begin(core::kWhite));
    r.draw(*display, box);
    frame->finish();
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(frame->readRgb(rgb, w, h));
    return rgb;
  };
  const struct {
    core::Point at;
    std::size_t rasters;  // made so far
  } steps[] = {{{40, 250}, 1}, {{43, 248}, 1},      {{90, 210}, 1},     {{-60, 150}, 1},
               {{20, 120}, 1}, {{40.5, 250.25}, 2}, {{45.5, 240.25}, 2}};
  for (const auto& step : steps) {
    line.x = step.at.x;
    line.y = step.at.y;
    const std::vector<std::uint8_t> copied = pixelsOf(*renderer), drawn = pixelsOf(shapes);
    EXPECT_EQ(testing::pixelsApart(copied, drawn, 400, 300, 2), 0)
        << "line at " << step.at.x << ", " << step.at.y;
    EXPECT_EQ(renderer->lineRasters(), step.rasters) << step.at.x << ", " << step.at.y;
  }
  EXPECT_EQ(shapes.lineRasters(), 0u);
}

// Dots and thick segments whose corners fall on whole pixels give the same
// pixels wherever they are drawn, by the left or top edge of the target too
// (where coordinates are small and keep float noise that far ones lose).
TEST_F(RenderTest, ShapesMovedByWholePixelsLandExactlyThatFarApart) {
  open(400, 300, 400, 300);
  const core::Handle g = display->newGroup(stage());
  for (int i = 0; i < 6; ++i) {
    const core::Point at{8.0 * i, i % 2 ? 10.0 : 0.0}, next{8.0 * (i + 1), i % 2 ? 0.0 : 10.0};
    obj(display->newCircle(g, at.x, at.y, 4)).fill() = {0, 0, 0, 1};
    core::Object& seg = obj(display->newLine(g, at, next));
    seg.strokeColor() = {0, 0, 0, 1};
    seg.strokeWidth() = 8;
  }
  // The shapes reach 4.5 pixels left of and above the group's origin.
  auto block = [&](int x, int y) {
    obj(g).x = x;
    obj(g).y = y;
    render();
    std::vector<std::uint32_t> px;
    for (int by = -5; by < 20; ++by) {
      for (int bx = -5; bx < 60; ++bx) {
        const SDL_Color c = out->pixel(x + bx, y + by);
        px.push_back(static_cast<std::uint32_t>(c.r) << 16 | c.g << 8 | c.b);
      }
    }
    return px;
  };
  const std::vector<std::uint32_t> far = block(200, 200);
  EXPECT_NE(std::count(far.begin(), far.end(), 0u), 0) << "the shapes are drawn";
  for (const auto& [x, y] : {std::pair{5, 150}, std::pair{150, 5}, std::pair{5, 5},
                             std::pair{37, 21}, std::pair{333, 270}}) {
    EXPECT_EQ(block(x, y), far) << "at " << x << ", " << y;
  }
}

TEST_F(RenderTest, CircleIsFilledWithSoftEdge) {
  open(200, 200, 200, 200);
  core::Object& c = obj(display->newCircle(stage(), 100, 100, 40));
  c.fill() = {0, 1, 0, 1};
  render();
  EXPECT_TRUE(near(px(100, 100), kGreenPx));
  EXPECT_TRUE(near(px(100, 62), kGreenPx));
  EXPECT_TRUE(near(px(100, 57), kWhitePx, 2));
  // On the diagonal the edge crosses pixels: some are partly covered.
  bool partial = false;
  for (int i = 20; i < 40; ++i) {
    SDL_Color p = px(100 + i, 100 + i);
    if (p.r > 20 && p.r < 235) partial = true;
  }
  EXPECT_TRUE(partial);
}

TEST_F(RenderTest, GroupsComposeTransformsAndOpacityAndHideChildren) {
  open(200, 200, 200, 200);
  core::Handle g = display->newGroup(stage());
  obj(g).x = 100;
  obj(g).y = 100;
  obj(g).xScale() = obj(g).yScale() = 2;
  obj(g).alpha() = 0.5;
  core::Object& inner = obj(display->newRect(g, 10, 0, 10, 10));  // at (120, 100), 20 wide
  inner.fill() = {0, 0, 0, 1};
  core::Handle hidden = display->newGroup(g);
  obj(hidden).visible = false;
  obj(display->newRect(hidden, -20, 0, 10, 10)).fill() = {0, 0, 0, 1};  // would be at (60, 100)
  render();
  EXPECT_TRUE(near(px(120, 100), {128, 128, 128, 255}, 4));
  EXPECT_TRUE(near(px(128, 100), {128, 128, 128, 255}, 4));
  EXPECT_TRUE(near(px(132, 100), kWhitePx, 2));
  EXPECT_TRUE(near(px(60, 100), kWhitePx, 2));
}

// The ink's column range in rows [y0, y1): first and last column darker than `level`.
std::pair<int, int> inkColumns(const SurfaceRenderer& s, int y0, int y1, int level = 128) {
  int first = s.surface->w, last = -1;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < s.surface->w; ++x) {
      if (s.pixel(x, y).r < level) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST_F(RenderTest, WrappedTextCentresEachLineInItsBox) {
  open(400, 200, 400, 200);
  core::TextStyle style{"MMMMMMMM MM", core::FontFace::Regular, 20, 160};
  core::Object& t = obj(display->newText(stage(), style, 200, 100));
  ASSERT_GT(t.height(), 40);  // two lines
  EXPECT_LE(t.width(), 160);
  render();
  const int top = static_cast<int>(100 - t.height() / 2);
  const int mid = static_cast<int>(100);
  auto [l1, r1] = inkColumns(*out, top, mid);
  auto [l2, r2] = inkColumns(*out, mid, static_cast<int>(100 + t.height() / 2));
  ASSERT_GE(r1, 0);
  ASSERT_GE(r2, 0);
  EXPECT_LT(r2 - l2, (r1 - l1) / 2);   // the short line is short
  EXPECT_NEAR(200 - l2, r2 - 200, 3);  // and centred on the box
  EXPECT_NEAR(200 - l1, r1 - 200, 3);
  EXPECT_GE(l1, static_cast<int>(200 - t.width() / 2) - 1);  // inside the box
  EXPECT_LE(r1, static_cast<int>(200 + t.width() / 2) + 1);
}

TEST_F(RenderTest, TextMeasureMatchesWhatIsDrawnAtEveryScale) {
  open(64, 64, 64, 64);
  struct Case {
    const char* text;
    double size, wrap;
  };
  const Case cases[] = {{"Shot 1", 14, 0},
                        {"Save the table as a picture", 12, 90},
                        {"two\nlines", 20, 0},
                        {"Wide words wrap here", 17, 60}};
  for (const Case& c : cases) {
    core::Size m = fonts->measure({c.text, core::FontFace::Bold, c.size, c.wrap});
    for (double scale : {1.0, 2.0, 3.0}) {
      int pxSize = static_cast<int>(std::lround(c.size * scale));
      Fonts::Raster r = fonts->raster({c.text, core::FontFace::Bold, c.size, c.wrap}, pxSize);
      ASSERT_NE(r.texture, nullptr) << c.text;
      // Within two pixels, or 3 %, of the measured size at this scale.
      EXPECT_NEAR(r.width, m.width * scale, std::max(2.0, 0.03 * r.width))
          << c.text << " @" << scale;
      EXPECT_NEAR(r.height, m.height * scale, std::max(2.0, 0.03 * r.height))
          << c.text << " @" << scale;
    }
  }
}

TEST_F(RenderTest, TextRastersUnusedForAWhileAreFreed) {
  open(200, 100, 200, 100);
  core::Handle t = display->newText(stage(), {"Hello", core::FontFace::Regular, 14, 0}, 100, 50);
  render();
  EXPECT_EQ(fonts->cachedRasters(), 1u);
  obj(t).visible = false;
  for (std::uint64_t i = 0; i < Fonts::kKeepFrames + 61; ++i) fonts->endFrame();
  EXPECT_EQ(fonts->cachedRasters(), 0u);
}

TEST_F(RenderTest, LetterboxCentresContentAndBandsShowBackgroundAndOverflow) {
  // 512 × 320 content on an 800 × 600 (4:3) drawable: scale 1.5625, 50-pixel bands.
  open(800, 600, 512, 320);
  EXPECT_DOUBLE_EQ(box.scale, 1.5625);
  EXPECT_DOUBLE_EQ(box.offsetY, 50);
  obj(display->newRectByCorner(stage(), 0, 0, 512, 320)).fill() = {1, 0, 0, 1};
  obj(display->newRectByCorner(stage(), 0, -30, 50, 20)).fill() = {0, 1, 0, 1};  // above the area
  render({0.2, 0.4, 0.6, 1});
  const SDL_Color band{51, 102, 153, 255};
  EXPECT_TRUE(near(px(400, 20), band, 1));
  EXPECT_TRUE(near(px(400, 49), band, 1));
  EXPECT_TRUE(near(px(400, 50), kRedPx, 1));
  EXPECT_TRUE(near(px(400, 549), kRedPx, 1));
  EXPECT_TRUE(near(px(400, 550), band, 1));
  EXPECT_TRUE(near(px(400, 590), band, 1));
  EXPECT_TRUE(near(px(20, 20), kGreenPx, 1));  // drawn in the band, not clipped
}

TEST_F(RenderTest, PictureVariantFollowsTheScale) {
  testing::writeSolidPng(assets.path + "images/v.png", 8, 8, kRedPx);
  testing::writeSolidPng(assets.path + "images/v@2x.png", 16, 16, kGreenPx);
  testing::writeSolidPng(assets.path + "images/v@4x.png", 32, 32, kBluePx);
  testing::writeSolidPng(assets.path + "images/w.png", 8, 8, kRedPx);
  testing::writeSolidPng(assets.path + "images/w@2x.png", 16, 16, kGreenPx);  // no @4x
  testing::writeSolidPng(assets.path + "images/x@2x.png", 16, 16, kGreenPx);  // @2x alone
  struct Case {
    const char* path;
    double scale;
    SDL_Color want;
  };
  // A missing variant: the nearest there, the larger of two as near.
  const Case cases[] = {{"images/v.png", 1, kRedPx},     {"images/v.png", 1.5, kGreenPx},
                        {"images/v.png", 2.9, kGreenPx}, {"images/v.png", 3, kBluePx},
                        {"images/w.png", 3, kGreenPx},   {"images/w.png", 2, kGreenPx},
                        {"images/x.png", 1, kGreenPx},   {"images/x.png", 4, kGreenPx}};
  for (const Case& c : cases) {
    const int side = static_cast<int>(std::lround(64 * c.scale));
    open(side, side, 64, 64);
    core::Object& p = obj(display->newPicture(stage(), c.path, 32, 32));
    p.x = p.y = 32;
    render();
    EXPECT_TRUE(near(px(side / 2, side / 2), c.want, 1)) << c.path << " at scale " << c.scale;
    EXPECT_EQ(pictures->naturalSize(c.path), (core::Size{8, 8}));  // always the plain picture's
  }
}

// A variant written after the picture was first drawn (the web's later picture
// pack) is drawn once the pictures are told to look again, and only then.
TEST_F(RenderTest, VariantArrivingLaterIsDrawnAfterARefresh) {
  testing::writeSolidPng(assets.path + "images/late.png", 8, 8, kRedPx);
  testing::writeSolidPng(assets.path + "images/kept.png", 8, 8, kRedPx);
  testing::writeSolidPng(assets.path + "images/kept@4x.png", 32, 32, kGreenPx);
  open(192, 192, 64, 64);
  core::Object& late = obj(display->newPicture(stage(), "images/late.png", 32, 32));
  late.x = late.y = 16;
  core::Object& kept = obj(display->newPicture(stage(), "images/kept.png", 32, 32));
  kept.x = kept.y = 48;
  render();
  EXPECT_TRUE(near(px(48, 48), kRedPx, 1));
  EXPECT_FALSE(pictures->refresh());  // nothing new
  testing::writeSolidPng(assets.path + "images/late@4x.png", 32, 32, kBluePx);
  SDL_Texture* keptBefore = pictures->texture("images/kept.png", 3).texture;
  render();
  EXPECT_TRUE(near(px(48, 48), kRedPx, 1));  // not looked for again on its own
  EXPECT_TRUE(pictures->refresh());
  renderer->dropCaches();
  render();
  EXPECT_TRUE(near(px(48, 48), kBluePx, 1));
  EXPECT_TRUE(near(px(144, 144), kGreenPx, 1));
  EXPECT_EQ(pictures->texture("images/kept.png", 3).texture, keptBefore);  // kept as it was
  EXPECT_EQ(pictures->resolve("images/late.png", 3), "images/late@4x.png");
  EXPECT_FALSE(pictures->refresh());
}

TEST_F(RenderTest, MissingPictureDrawsPlaceholderAndIsReportedOnce) {
  open(200, 200, 200, 200);
  core::Object& p = obj(display->newPicture(stage(), "images/nowhere.png", 80, 80));
  p.x = p.y = 100;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pictures->naturalSize("images/nowhere.png"), std::nullopt);
  render();
  render();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("images/nowhere.png"), std::string::npos) << err;
  // A 4 × 4 checker over the box: magenta and grey cells, 20 pixels each.
  EXPECT_TRUE(near(px(70, 70), {128, 128, 128, 255}, 2));
  EXPECT_TRUE(near(px(90, 70), {255, 0, 255, 255}, 2));
  EXPECT_TRUE(near(px(100, 30), kWhitePx, 2));
}

TEST_F(RenderTest, CaptureObjectDrawsNothing) {
  open(100, 100, 100, 100);
  core::Object& shot = obj(display->newPicture(stage(), "", 100, 100));
  shot.x = shot.y = 50;
  ::testing::internal::CaptureStderr();
  render();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(near(px(50, 50), kWhitePx, 0));
}

TEST_F(RenderTest, CaptureReadsTheLastFrameBackAtFullSize) {
  open(120, 80, 120, 80);
  std::vector<core::CaptureResult> results;
  int savedW = 0, savedH = 0;
  std::vector<std::uint8_t> saved;
  Capture capture(*frame, [&](std::vector<std::uint8_t> rgb, int w, int h, std::string,
                              std::function<void(core::CaptureResult)> done) {
    saved = std::move(rgb);
    savedW = w;
    savedH = h;
    done({true, "/tmp/x.png", "", w, h});
  });
  capture.captureToLibrary({}, [&](const core::CaptureResult& r) { results.push_back(r); });
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);  // no frame drawn yet

  obj(display->newRectByCorner(stage(), 100, 60, 20, 20)).fill() = {0, 0, 1, 1};
  render({1, 0, 0, 1});
  capture.captureToLibrary({}, [&](const core::CaptureResult& r) { results.push_back(r); });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[1].ok);
  ASSERT_EQ(savedW, 120);
  ASSERT_EQ(savedH, 80);
  ASSERT_EQ(saved.size(), 120u * 80u * 3u);
  auto at = [&](int x, int y) {
    const std::uint8_t* p = &saved[(y * 120 + x) * 3];
    return SDL_Color{p[0], p[1], p[2], 255};
  };
  EXPECT_TRUE(near(at(0, 0), kRedPx, 0));
  EXPECT_TRUE(near(at(110, 70), kBluePx, 0));  // bottom right: rows run top first
}

// A picture held in part draws exactly as one held whole: pixel for pixel
// (the part alone), letterboxed at half a pixel, scaled up and down (a
// texture of the whole size with the part's pixels made). A draw that then
// shows more of it decodes it again, whole, and draws as the whole.
TEST_F(RenderTest, APictureDecodedInPartDrawsAsTheWholeOne) {
  {
    std::ifstream in(SHOTBOARD_SOURCE_ASSETS "images/tableiconlrg@2x.jpg", std::ios::binary);
    std::filesystem::create_directories(assets.path + "images");
    std::ofstream(assets.path + "images/t.jpg", std::ios::binary) << in.rdbuf();
  }
  struct Case {
    int w, h;
    bool cropped;  // held as the part alone
  } cases[] = {
      {512, 320, true},   // scale 2: the 1600-pixel picture pixel for pixel
      {601, 320, true},   // the same, the content area at x = 44.5
      {640, 400, false},  // scale 2.5
      {384, 240, false},  // scale 1.5
  };
  auto pixels = [&] {
    const SDL_Surface* s = out->surface;
    std::vector<Uint32> v;
    for (int y = 0; y < s->h; ++y) {
      const auto* row =
          reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      v.insert(v.end(), row, row + s->w);
    }
    return v;
  };
  // Drawn once at x = 100, then moved to `x2`; the pixels of each draw.
  auto shots = [&](const Case& c, bool inPart, double x2, Pictures::Drawn* first = nullptr,
                   int* redecodes = nullptr) {
    open(c.w, c.h, 256, 160);
    if (inPart) pictures->decodeInPart("images/t.jpg");
    core::Object& p = obj(display->newPicture(stage(), "images/t.jpg", 800, 800));
    p.x = 100;
    p.y = 90;
    render();
    std::vector<std::vector<Uint32>> got{pixels()};
    if (first) *first = pictures->texture("images/t.jpg", box.scale);
    if (redecodes) *redecodes = pictures->redecodes();
    p.x = x2;
    render();
    got.push_back(pixels());
    return got;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    const auto whole = shots(c, false, 250);
    Pictures::Drawn first;
    int redecodesBefore = -1;
    const auto part = shots(c, true, 250, &first, &redecodesBefore);
    EXPECT_TRUE(part[0] == whole[0]);
    EXPECT_EQ(first.width, 1600);  // held in part
    EXPECT_LT(static_cast<long long>(first.part.w) * first.part.h, 1600LL * 1600 / 2);
    EXPECT_EQ(first.cropped, c.cropped);
    int tw = 0, th = 0;
    SDL_QueryTexture(first.texture, nullptr, nullptr, &tw, &th);
    EXPECT_EQ(tw, c.cropped ? first.part.w : 1600);
    EXPECT_EQ(redecodesBefore, 0);
    // Moved 150 units, it shows pixels the part does not hold.
    EXPECT_TRUE(part[1] == whole[1]);
    EXPECT_EQ(pictures->redecodes(), 1);
    EXPECT_EQ(pictures->texture("images/t.jpg", box.scale).width, 0);  // whole now
  }
}

}  // namespace
}  // namespace sdl2
