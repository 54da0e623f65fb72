// The renderer's caches against drawing every object every frame: the pixels
// must agree through every kind of change, and the caches must do only the work
// a change asks for.
#include "draw_cache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_target.h"
#include "renderer.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/test_support.h"
#include "sdl2/text/fonts.h"

namespace sdl2 {
namespace {

constexpr core::Color kInk = core::kBlack;
constexpr core::Color kLineColour{0, 0.3, 0.3, 50.0 / 255.0};

// Frames through the caches must equal the scene drawn object by object to a
// level at every pixel (testing::apart): none may be further apart.
constexpr int kScattered = 0;

// A board-like scene on a 400 × 300 output showing 200 × 150 content units: a
// picture on the stage, a layer holding a table picture, a group of committed
// translucent lines, a ball, a translucent label and finished strokes (settled
// groups of dots and segments) at its top, where a stroke being drawn goes
// too; a marker on the stage above it all.
class DrawCacheTest : public testing::RendererFixture {
 public:
  void SetUp() override {
    testing::writeSolidPng(assets.path + "images/table.png", 8, 8, {40, 140, 60, 255});
    testing::writeSolidPng(assets.path + "images/ball.png", 8, 8, {230, 200, 20, 255});
    open(400, 300, 200, 150);
    ASSERT_FALSE(HasFatalFailure());
    cached = renderer.get();
    plain = std::make_unique<Renderer>(out->renderer, *pictures, *fonts);
    plain->setCaching(false);

    const core::Handle s = display->stage();
    core::Handle under = display->newPicture(s, "images/table.png", 200, 150);
    o(under).x = 100;
    o(under).y = 75;
    o(under).tint() = {0.6, 0.6, 0.6, 1};
    layer = display->newGroup(s);
    table = display->newPicture(layer, "images/table.png", 180, 120);
    o(table).x = 100;
    o(table).y = 75;
    lines = display->newGroup(layer);
    for (int i = 0; i < 5; ++i) addLine({20.0 + 10 * i, 30}, {150, 40.0 + 15 * i});
    ball = display->newPicture(layer, "images/ball.png", 14, 14);
    o(ball).x = 90;
    o(ball).y = 90;
    label = display->newText(layer, {"note", core::FontFace::Regular, 16, 0}, 100, 120);
    o(label).textColor() = {0, 0, 0, 0.4};
    for (int i = 0; i < 6; ++i) addStroke(30 + 20 * i, 60, 6);
    marker = display->newRect(s, 190, 10, 12, 12);
    o(marker).fill() = {0.2, 0.2, 0.9, 1};
  }
  void TearDown() override {
    plain.reset();
    RendererFixture::TearDown();
  }

  core::Object& o(core::Handle h) { return obj(h); }

  core::Handle dot(core::Handle group, double x, double y) {
    core::Handle h = display->newCircle(group, x, y, 2);
    o(h).fill() = kInk;
    return h;
  }
  core::Handle segment(core::Handle group, core::Point from, core::Point to) {
    core::Handle h = display->newLine(group, from, to);
    o(h).strokeColor() = kInk;
    o(h).strokeWidth() = 4;
    return h;
  }
  // A finished stroke of `moves` zigzag segments to the right of (x, y), put
  // last into the layer.
  core::Handle addStroke(double x, double y, int moves) {
    core::Handle g = display->newGroup(layer);
    dot(g, x, y);
    for (int i = 0; i < moves; ++i) {
      segment(g, {x + 3 * i, y + 2 * i * (i % 2 ? 1 : -1)}, {x + 3 * (i + 1), y + 2 * (i + 1)});
      dot(g, x + 3 * (i + 1), y + 2 * (i + 1));
    }
    o(g).settled = true;
    strokes.push_back(g);
    return g;
  }
  core::Handle addLine(core::Point from, core::Point to) {
    core::Handle h = display->newLine(lines, from, to);
    o(h).strokeColor() = kLineColour;
    o(h).strokeWidth() = 4;
    o(h).settled = true;
    return h;
  }
  // One more move of the stroke being drawn, which is started at the top of
  // the layer when none is.
  void growCurrent() {
    if (!display->alive(current)) current = display->newGroup(layer);
    const double n = static_cast<double>(o(current).children().size());
    segment(current, {40 + n, 100 + n / 2}, {42 + n, 99 + n / 2});
    dot(current, 42 + n, 99 + n / 2);
  }
  void finishCurrent() {
    o(current).settled = true;
    strokes.push_back(current);
    current = {};
  }

  // The output's pixels as RGB bytes.
  std::vector<std::uint8_t> pixels() const {
    const SDL_Surface* s = out->surface;
    std::vector<std::uint8_t> v;
    v.reserve(static_cast<std::size_t>(s->w) * s->h * 3);
    for (int y = 0; y < s->h; ++y) {
      for (int x = 0; x < s->w; ++x) {
        const SDL_Color c = out->pixel(x, y);
        v.insert(v.end(), {c.r, c.g, c.b});
      }
    }
    return v;
  }
  std::vector<std::uint8_t> drawWith(Renderer& r) {
    EXPECT_TRUE(frame->begin(core::kWhite));
    r.draw(*display, box, core::kWhite);
    frame->finish();
    SDL_RenderPresent(out->renderer);
    return pixels();
  }
  // How many pixels a frame through the caches has apart from the same scene
  // drawn object by object.
  int compare() {
    const std::vector<std::uint8_t> a = drawWith(*cached), b = drawWith(*plain);
    return testing::apart(a, b, out->surface->w, out->surface->h).pixels;
  }
  static void expectSame(int apart) { EXPECT_LE(apart, kScattered); }
  const DrawCache::Stats& stats() const { return cached->cacheStats(); }
  void drawCached() { drawWith(*cached); }

  Renderer* cached = nullptr;       // the fixture's renderer, with its caches
  std::unique_ptr<Renderer> plain;  // the same scene drawn object by object
  core::Handle layer, table, lines, ball, label, current, marker;
  std::vector<core::Handle> strokes;
};

TEST_F(DrawCacheTest, CachedFramesMatchDirectDrawingThroughEveryChange) {
  const std::vector<std::pair<const char*, std::function<void(DrawCacheTest&)>>> steps = {
      {"as made", [](DrawCacheTest&) {}},
      {"a stroke being drawn", [](DrawCacheTest& t) { t.growCurrent(); }},
      {"it grows", [](DrawCacheTest& t) { t.growCurrent(); }},
      {"it is finished", [](DrawCacheTest& t) { t.finishCurrent(); }},
      {"a stroke is added at the top", [](DrawCacheTest& t) { t.addStroke(60, 30, 8); }},
      {"a line is committed",
       [](DrawCacheTest& t) {
         t.addLine({10, 10}, {190, 140});
       }},
      {"the newest stroke is undone",
       [](DrawCacheTest& t) {
         t.display->remove(t.strokes.back());
         t.strokes.pop_back();
       }},
      {"the newest stroke is replaced by another in one frame",
       [](DrawCacheTest& t) {
         t.display->remove(t.strokes.back());
         t.strokes.pop_back();
         t.addStroke(20, 120, 6);
       }},
      {"the ball is raised over the strokes", [](DrawCacheTest& t) { t.display->raise(t.ball); }},
      {"a stroke between two others goes",
       [](DrawCacheTest& t) { t.display->remove(t.strokes[2]); }},
      {"the table picture is tinted (below everything cached)",
       [](DrawCacheTest& t) {
         t.o(t.table).tint() = {0.8, 0.8, 1, 1};
       }},
      {"zoomed in", [](DrawCacheTest& t) { t.o(t.layer).xScale() = t.o(t.layer).yScale() = 2; }},
      {"panned by whole pixels", [](DrawCacheTest& t) { t.o(t.layer).x -= 20; }},
      {"panned on beyond the rasters' reach", [](DrawCacheTest& t) { t.o(t.layer).x -= 90; }},
      {"and back", [](DrawCacheTest& t) { t.o(t.layer).x += 100; }},
      {"panned by a fraction", [](DrawCacheTest& t) { t.o(t.layer).y -= 7.3; }},
      {"zoomed out",
       [](DrawCacheTest& t) {
         t.o(t.layer).xScale() = t.o(t.layer).yScale() = 1;
         t.o(t.layer).x = t.o(t.layer).y = 0;
       }},
      {"the lines fade", [](DrawCacheTest& t) { t.o(t.lines).alpha() = 0.5; }},
      {"the layer is hidden", [](DrawCacheTest& t) { t.o(t.layer).visible = false; }},
      {"and shown", [](DrawCacheTest& t) { t.o(t.layer).visible = true; }},
      {"reset: every stroke and line goes",
       [](DrawCacheTest& t) {
         for (core::Handle s : t.strokes) t.display->remove(s);
         t.strokes.clear();
         while (!t.o(t.lines).children().empty()) t.display->removeLastChild(t.lines);
       }},
      {"drawing again after the reset", [](DrawCacheTest& t) { t.addStroke(100, 50, 5); }},
  };
  for (const auto& [what, change] : steps) {
    change(*this);
    display->collect();
    // The frame right after the change, and one after the caches took it in.
    for (int f = 0; f < 2; ++f) {
      EXPECT_LE(compare(), kScattered) << what << ", frame " << f;
    }
  }
}

TEST_F(DrawCacheTest, RunsAreRasterisedOnceAndOnlyGrowAtTheirEnd) {
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 2u) << "the lines and the strokes";
  EXPECT_EQ(stats().runTextures, 2u);
  // Each texture holds what its members cover, not the whole output.
  const std::size_t held = stats().runPixels;
  EXPECT_LT(held, 400u * 300u);
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 0u);
  EXPECT_EQ(stats().runsExtended, 0u);

  addStroke(50, 58, 4);  // among the others
  drawCached();
  EXPECT_EQ(stats().runsExtended, 1u) << "only the new stroke is drawn into it";
  EXPECT_EQ(stats().runsRasterised, 0u);
  EXPECT_EQ(stats().runPixels, held);

  growCurrent();  // unsettled: drawn by itself, the run above it stays
  drawCached();
  EXPECT_EQ(stats().runsExtended + stats().runsRasterised, 0u);
  // Finished below the others, beyond what the texture holds: drawn anew, and
  // grown past it, so that the next stroke there is only added.
  finishCurrent();
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 1u);
  const std::size_t grown = stats().runPixels;
  EXPECT_GT(grown, held);
  EXPECT_LE(grown, held + 400u * 300u);
  addStroke(46, 106, 3);
  drawCached();
  EXPECT_EQ(stats().runsExtended, 1u);
  EXPECT_EQ(stats().runsRasterised, 0u);
  expectSame(compare());

  display->remove(strokes.back());  // the newest undone: the run is drawn anew
  strokes.pop_back();
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 1u);
  EXPECT_EQ(stats().runPixels, grown) << "in the texture it had";

  o(layer).x += 3;  // a pan by whole pixels: both runs are drawn from their rasters
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 0u);
  o(layer).x += 0.25;  // by a fraction of one: both runs rasterised anew
  drawCached();
  EXPECT_EQ(stats().runsRasterised, 2u);
  expectSame(compare());
}

TEST_F(DrawCacheTest, TheBaseHoldsWhatLiesBelowTheLowestChange) {
  cached->setComposite(false);  // the base stands in for what the composite would
  drawCached();
  EXPECT_EQ(stats().fromBase, 0u) << "nothing is known to stay yet";
  const std::size_t items = stats().items;
  drawCached();
  EXPECT_EQ(stats().fromBase, items) << "an unchanged frame is one copy";
  EXPECT_EQ(stats().drawn, items) << "after drawing them into the base once";
  drawCached();
  EXPECT_EQ(stats().drawn, 0u);

  o(marker).x -= 1;  // the top item changes every frame
  drawCached();
  o(marker).x -= 1;
  drawCached();
  EXPECT_EQ(stats().fromBase, items - 1);
  EXPECT_EQ(stats().drawn, 1u);

  growCurrent();  // two items more, below the marker
  drawCached();
  EXPECT_EQ(stats().fromBase, items - 1);
  EXPECT_EQ(stats().drawn, 3u);
  drawCached();
  EXPECT_EQ(stats().fromBase, items + 2) << "what stayed is added to the base";

  o(table).tint() = {1, 0.9, 0.9, 1};  // below everything: the base starts again
  drawCached();
  EXPECT_EQ(stats().fromBase, 1u) << "the stage's own table picture only";
  expectSame(compare());
}

// Frames drawn as the host draws them, each over the last one in the frame
// texture: only what changed is drawn, the pixels stay those of the scene drawn
// object by object, and the composite and the base, which such frames do not
// use, are freed after a while and not made again for a frame drawn whole on
// its own.
TEST_F(DrawCacheTest, FramesOverTheLastOneDrawOnlyWhatChangedAndFreeWhatTheyDoNotUse) {
  FrameTarget own(out->renderer);  // the plain drawing's, so that `frame` keeps its frame
  auto plainly = [&] {
    EXPECT_TRUE(own.begin(core::kWhite));
    plain->draw(*display, box, core::kWhite);
    own.finish();
    return pixels();
  };
  auto host = [&](bool retained) {
    EXPECT_TRUE(frame->begin(core::kWhite, false));
    cached->drawFrame(*display, box, core::kWhite, retained);
    frame->finish();
    return pixels();
  };
  auto apart = [&](const std::vector<std::uint8_t>& a) {
    return testing::apart(a, plainly(), out->surface->w, out->surface->h).pixels;
  };
  // Drawn whole twice (a frame texture that holds nothing yet): the composite
  // is made.
  expectSame(apart(host(false)));
  o(marker).x -= 1;
  expectSame(apart(host(false)));
  EXPECT_TRUE(stats().compositeHeld);
  EXPECT_FALSE(stats().retained);

  // The marker moves and a stroke is drawn, frame after frame.
  int retained = 0;
  for (int i = 0; i < 130; ++i) {
    o(marker).y = 10 + i % 40;
    if (i % 3 == 0) growCurrent();
    const std::vector<std::uint8_t> shown = host(true);
    retained += stats().retained;
    EXPECT_EQ(cached->lastWay(), DrawCache::Way::OverLast) << "frame " << i;
    EXPECT_LE(stats().drawn, 16u) << "frame " << i;
    if (i % 10 == 0) {
      EXPECT_LE(apart(shown), kScattered) << "frame " << i;
    }
  }
  EXPECT_EQ(retained, 130);
  EXPECT_FALSE(stats().compositeHeld) << "not drawn from for a while: freed";
  EXPECT_FALSE(stats().baseHeld);

  // A stroke finished (its run changes): the frame is drawn whole, as it is.
  finishCurrent();
  expectSame(apart(host(true)));
  EXPECT_FALSE(stats().retained);
  EXPECT_EQ(cached->lastWay(), DrawCache::Way::Whole);
  EXPECT_FALSE(stats().compositeBuilt);
  EXPECT_FALSE(stats().compositeHeld);
  // Over it again, and the label changed under the strokes.
  o(label).text() = "changed";
  expectSame(apart(host(true)));
  EXPECT_TRUE(stats().retained);
  EXPECT_GT(stats().damaged, 0u);
}

// Every way a frame is drawn (over the last one, from the composite in its
// place, with areas of it drawn anew, panned, whole), each reached by the
// changes that lead to it, frame after frame as the host draws them: the
// frame is the way expected, and it equals the scene drawn afresh by a
// renderer of its own from scratch (no cache, cut, composite or retained
// frame) to one level at every pixel.
TEST_F(DrawCacheTest, EveryWayAFrameIsDrawnEqualsTheSceneDrawnAfresh) {
  using Way = DrawCache::Way;
  FrameTarget own(out->renderer);  // the fresh drawing's, so that `frame` keeps its frame
  auto afresh = [&] {
    Renderer fresh(out->renderer, *pictures, *fonts);
    fresh.setCaching(false);
    fresh.setCuts(false);
    EXPECT_TRUE(own.begin(core::kWhite));
    fresh.draw(*display, box, core::kWhite);
    own.finish();
    return pixels();
  };
  auto host = [&](bool retained) {
    EXPECT_TRUE(frame->begin(core::kWhite, false));
    cached->drawFrame(*display, box, core::kWhite, retained);
    frame->finish();
    return pixels();
  };
  core::Handle added, big;
  // A translucent box over half the output, moved each frame: too large a
  // change to draw over the last frame, so frames are drawn from the composite.
  auto moveBig = [&](DrawCacheTest& t) {
    if (!t.display->alive(big)) {
      big = t.display->newRect(t.layer, 100, 80, 150, 110);
      t.o(big).fill() = {0.9, 0.3, 0.1, 0.3};
    }
    t.o(big).x += 1;
  };
  const struct {
    const char* what;
    std::function<void(DrawCacheTest&)> change;
    Way way;
  } steps[] = {
      {"the first frame", [](DrawCacheTest&) {}, Way::Whole},
      {"the marker moved", [](DrawCacheTest& t) { t.o(t.marker).x -= 3; }, Way::OverLast},
      {"an item added at the top of the list",
       [&](DrawCacheTest& t) {
         added = t.display->newRect(t.display->stage(), 170, 30, 20, 14);
         t.o(added).fill() = {0.1, 0.7, 0.2, 1};
       },
       Way::OverLast},
      {"and removed", [&](DrawCacheTest& t) { t.display->remove(added); }, Way::OverLast},
      {"an item added in the middle, under the ball it overlaps",
       [&](DrawCacheTest& t) {
         added = t.display->newRect(t.lines, 92, 92, 16, 16);  // after the lines, below the ball
         t.o(added).fill() = {0.8, 0.1, 0.8, 1};
       },
       Way::OverLast},
      {"and removed", [&](DrawCacheTest& t) { t.display->remove(added); }, Way::OverLast},
      {"an item added at the bottom, under the stage's picture",
       [&](DrawCacheTest& t) {
         added = t.display->newRect(t.display->stage(), 60, 60, 30, 30);
         t.o(added).fill() = {0.8, 0.1, 0.1, 1};
         t.display->lower(added);
       },
       Way::OverLast},
      {"and removed", [&](DrawCacheTest& t) { t.display->remove(added); }, Way::OverLast},
      {"a run grown", [](DrawCacheTest& t) { t.addStroke(70, 80, 5); }, Way::Whole},
      {"a frame after it", [](DrawCacheTest& t) { t.o(t.marker).y += 2; }, Way::OverLast},
      {"and undone",
       [](DrawCacheTest& t) {
         t.display->remove(t.strokes.back());
         t.strokes.pop_back();
       },
       Way::Whole},
      {"a large change (new: drawn over the last frame as it is)", moveBig, Way::OverLast},
      {"it goes on", moveBig, Way::Whole},
      {"and on", moveBig, Way::FromComposite},
      {"with a new item under the ball it overlaps",
       [&](DrawCacheTest& t) {
         moveBig(t);
         added = t.display->newRect(t.lines, 92, 92, 16, 16);
         t.o(added).fill() = {0.8, 0.1, 0.8, 1};
       },
       Way::AreasAnew},
      {"and removed",
       [&](DrawCacheTest& t) {
         moveBig(t);
         t.display->remove(added);
       },
       Way::FromComposite},
      {"the large change ends", [&](DrawCacheTest& t) { t.display->remove(big); },
       Way::FromComposite},
      {"zoomed in, the table over the whole output",
       [](DrawCacheTest& t) {
         t.o(t.layer).xScale() = t.o(t.layer).yScale() = 2;
         t.o(t.layer).y = -40;
       },
       Way::FromComposite},
      {"panned by whole pixels", [](DrawCacheTest& t) { t.o(t.layer).x -= 30; },
       Way::FromComposite},
      {"then an item added over the strokes, where they were not before the pan",
       [&](DrawCacheTest& t) {
         added = t.display->newRect(t.display->stage(), 40, 80, 12, 12);
         t.o(added).fill() = {0.1, 0.7, 0.2, 1};
       },
       Way::OverLast},
      {"and moved along them (drawn anew where it was and is)",
       [&](DrawCacheTest& t) { t.o(added).x += 4; }, Way::OverLast},
      {"panned on (after frames over the last one: drawn whole)",
       [](DrawCacheTest& t) { t.o(t.layer).x -= 30; }, Way::Whole},
      // (The strokes were drawn from their texture, moved: what they cover
      // now is not what the texture covered when made.)
      {"the item moved to their far end, where they were not before this pan",
       [&](DrawCacheTest& t) { t.o(added).x = 12; }, Way::OverLast},
      {"and on", [](DrawCacheTest& t) { t.o(t.layer).x -= 30; }, Way::Whole},
      {"and on", [](DrawCacheTest& t) { t.o(t.layer).x -= 30; }, Way::Panned},
      // The label lay below the output when the composite was drawn: it must
      // be in it all the same.
      {"panned up, the label below the output coming into view",
       [](DrawCacheTest& t) { t.o(t.layer).y -= 30; }, Way::Panned},
      {"and on", [](DrawCacheTest& t) { t.o(t.layer).y -= 30; }, Way::Panned},
      {"and the change goes", [&](DrawCacheTest& t) { t.display->remove(added); }, Way::OverLast},
      {"panned by a fraction of a pixel", [](DrawCacheTest& t) { t.o(t.layer).y -= 0.3; },
       Way::Whole},
      {"and by whole pixels", [](DrawCacheTest& t) { t.o(t.layer).y -= 5; }, Way::FromComposite},
  };
  for (const auto& step : steps) {
    step.change(*this);
    display->collect();
    const std::vector<std::uint8_t> shown = host(true);
    const Way way = cached->lastWay();
    EXPECT_EQ(DrawCache::wayName(way), std::string(DrawCache::wayName(step.way))) << step.what;
    const testing::Apart a = testing::apart(shown, afresh(), out->surface->w, out->surface->h);
    EXPECT_EQ(a.pixels, 0) << step.what << " (drawn " << DrawCache::wayName(way) << "): " << a;
  }
}

// A composite drawn anew that cannot stand in (a text too tall for the output
// is in it) holds what it would have held all the same: the frame is not drawn
// from it, or what lay above its old end would show twice.
TEST_F(DrawCacheTest, ACompositeRefusedWhenDrawnAnewIsNotDrawnFrom) {
  using Way = DrawCache::Way;
  FrameTarget own(out->renderer);
  auto afresh = [&] {
    Renderer fresh(out->renderer, *pictures, *fonts);
    fresh.setCaching(false);
    fresh.setCuts(false);
    EXPECT_TRUE(own.begin(core::kWhite));
    fresh.draw(*display, box, core::kWhite);
    own.finish();
    return pixels();
  };
  core::Handle big, note;
  auto moveBig = [&](DrawCacheTest& t) {
    if (!t.display->alive(big)) {
      big = t.display->newRect(t.layer, 100, 80, 150, 110);
      t.o(big).fill() = {0.9, 0.3, 0.1, 0.3};
    }
    t.o(big).x += 1;
  };
  const struct {
    const char* what;
    std::function<void(DrawCacheTest&)> change;
    Way way;
  } steps[] = {
      {"the first frame", [](DrawCacheTest&) {}, Way::Whole},
      {"a large change", moveBig, Way::OverLast},
      {"it goes on", moveBig, Way::Whole},
      {"and on (the composite ends below it)", moveBig, Way::FromComposite},
      {"a translucent note taller than the output above it",
       [&](DrawCacheTest& t) {
         moveBig(t);
         std::string words;
         for (int i = 0; i < 120; ++i) words += "Drill ";
         note = t.display->newText(t.layer, {words, core::FontFace::Regular, 16, 150}, 100, 75);
         t.o(note).textColor() = {0.9, 0.4, 0, 0.5};
       },
       Way::FromComposite},
      {"and on", moveBig, Way::FromComposite},
      // Nothing changes below the note now: the composite is drawn anew to
      // hold it, and refused.
      {"the large change ends", [&](DrawCacheTest& t) { t.display->remove(big); }, Way::Whole},
      {"a frame after it", [](DrawCacheTest& t) { t.o(t.marker).x -= 3; }, Way::OverLast},
  };
  for (const auto& step : steps) {
    step.change(*this);
    display->collect();
    EXPECT_TRUE(frame->begin(core::kWhite, false));
    cached->drawFrame(*display, box, core::kWhite, true);
    frame->finish();
    const std::vector<std::uint8_t> shown = pixels();
    const Way way = cached->lastWay();
    EXPECT_EQ(DrawCache::wayName(way), std::string(DrawCache::wayName(step.way))) << step.what;
    const testing::Apart a = testing::apart(shown, afresh(), out->surface->w, out->surface->h);
    EXPECT_EQ(a.pixels, 0) << step.what << " (drawn " << DrawCache::wayName(way) << "): " << a;
  }
}

TEST_F(DrawCacheTest, RunsOfSeveralColoursAndMoreRunsThanTexturesDrawCorrectly) {
  // A settled picture, a settled text and a red stroke each break the one-colour
  // rule; seven runs apart from each other outnumber the textures.
  core::Handle pic = display->newPicture(layer, "images/ball.png", 20, 20);
  o(pic).x = 150;
  o(pic).y = 110;
  o(pic).settled = true;
  addStroke(120, 110, 3);
  core::Handle words = display->newText(layer, {"fine", core::FontFace::Bold, 14, 0}, 60, 130);
  o(words).settled = true;
  core::Handle red = addStroke(20, 120, 3);
  for (core::Handle h : o(red).children()) o(h).fill() = o(h).strokeColor() = {1, 0, 0, 1};
  for (int i = 0; i < 6; ++i) {
    addStroke(15 + 25 * i, 20, 2);
    display->newRect(layer, 15 + 25 * i, 25, 3, 3);  // an unsettled object after each
  }
  expectSame(compare());
  // The runs given textures keep them: though they are outnumbered, no later
  // frame rasterises a run anew.
  for (int f = 1; f < 3; ++f) {
    expectSame(compare());
    EXPECT_EQ(stats().runsRasterised, 0u) << "frame " << f;
  }
}

TEST_F(DrawCacheTest, AStrokeLongerThanOneBatchIsHandedOverInPiecesAndDrawsTheSame) {
  // Thousands of points in rows to and fro across the table, as a hand fills
  // it: their triangles are far more than one batch of queued vertices holds.
  core::Handle g = display->newGroup(layer);
  core::Point at{10, 5};
  dot(g, at.x, at.y);
  for (int i = 1; i < 3000; ++i) {
    const int row = i / 100, along = row % 2 ? 99 - i % 100 : i % 100;
    const core::Point next{10 + 1.8 * along, 5 + 4.5 * row};
    segment(g, at, next);
    dot(g, next.x, next.y);
    at = next;
  }
  o(g).settled = true;
  strokes.push_back(g);
  const std::size_t before = cached->flushes();
  EXPECT_LE(compare(), kScattered) << "the frame that rasterises it";
  EXPECT_GE(cached->flushes() - before, 2u) << "queued in pieces of a bounded size";
  EXPECT_LE(compare(), kScattered) << "the frame drawn from its raster";
}

TEST_F(DrawCacheTest, RunsDrawnIntoTheirTexturesFallOnThePixelsTheyFallOnDirectly) {
  // Dots on a wide output, each placed so that a vertex of its outline lies a
  // hair from a pixel's edge: the float nearest its place on the output and
  // the one nearest its place in the run's texture (whose corner is the
  // corner of the run's box) lie on either side of that edge. Worked out in
  // the texture's own pixels, the vertex landed a pixel off the one drawn
  // directly. Both ways a run's texture is drawn: anew, and with a member
  // added at its end.
  const struct {
    const char* what;
    std::vector<core::Point> first;  // the run's first frame
    std::vector<core::Point> added;  // one more member, the next frame
  } cases[] = {
      {"rasterised anew", {{582.12744057178497, 32.533860206604004}}, {}},
      {"a member added",
       {{300.25, 30.5}, {340.25, 80.5}},
       {{312.49804377555847, 65.227482914924622}}},
  };
  for (const auto& c : cases) {
    open(1200, 200, 600, 100);
    ASSERT_FALSE(HasFatalFailure());
    cached = renderer.get();
    plain = std::make_unique<Renderer>(out->renderer, *pictures, *fonts);
    plain->setCaching(false);
    auto settledDots = [&](const std::vector<core::Point>& at) {
      core::Handle g = display->newGroup(display->stage());
      for (const core::Point& p : at) dot(g, p.x, p.y);
      o(g).settled = true;
    };
    settledDots(c.first);
    EXPECT_LE(compare(), kScattered) << c.what << ": the first frame";
    EXPECT_EQ(stats().runsRasterised, 1u) << c.what;
    if (!c.added.empty()) {
      settledDots(c.added);
      EXPECT_LE(compare(), kScattered) << c.what;
      EXPECT_EQ(stats().runsExtended, 1u) << c.what << ": drawn into the texture it had";
    }
    EXPECT_LE(compare(), kScattered) << c.what << ": from the texture";
  }
}

}  // namespace
}  // namespace sdl2
