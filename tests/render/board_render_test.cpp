// The real board on the real SDL backend (offscreen video, software renderer):
// every frame the host draws through the renderer's caches must show what the
// same board drawn object by object shows, through the changes a user makes —
// strokes and lines drawn and undone, a ball dragged, zoom and pan, a window
// resize and a reset.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board/board_scene.h"
#include "board/freehand.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/shot_lines.h"
#include "board/zoom_pan.h"
#include "sdl2/backend.h"
#include "sdl2/render/renderer.h"
#include "sdl2/render/sdl_colour.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

namespace {

// Frames through the caches must equal the board drawn object by object to a
// level at every pixel (apart): none may be further apart.
constexpr int kScattered = 0;

class BoardRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Nothing here saves, but the photo library is made with the backend.
    home = sdl2::testing::useHeadlessHome("board-render");
    ASSERT_FALSE(home.empty());
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  // A backend of each test's own: what a board leaves due on its clock dies
  // with it.
  void SetUp() override { open(sdl2::Options{}); }
  // The backend, with the board opened by "Create New" on the title.
  void open(const sdl2::Options& options) {
    backend = new sdl2::Backend(options, {startup::configure, nullptr});
    ASSERT_TRUE(backend->ok());
    core::Runtime& rt = backend->runtime();
    board = board::registerBoardScene(rt);
    auto title = startup::showTitle(rt);
    frames(2);
    const core::Point at = rt.display.worldTransform(title->createNewButton).apply({0, 0});
    touch(core::Phase::Began, at);
    touch(core::Phase::Ended, at);
    frames(8);
  }

  void TearDown() override {
    board.reset();
    delete backend;
    backend = nullptr;
  }

  core::Runtime& rt() { return backend->runtime(); }
  board::Board& b() { return *board; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) backend->frame(now += core::Runtime::kFrameMs);
  }
  void touch(core::Phase phase, core::Point p) { rt().touch(phase, p.x, p.y); }
  void mode(bool draw, bool lines) {
    b().state.freehandEnabled = draw;
    b().state.ballsLocked = draw || lines;
    b().state.shotLinesEnabled = lines;
  }
  // A whole touch through the points, a frame between events.
  void drag(std::vector<core::Point> points, bool lift = true) {
    touch(core::Phase::Began, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
      frames(1);
      touch(core::Phase::Moved, points[i]);
    }
    if (lift) touch(core::Phase::Ended, points.back());
  }
  std::vector<core::Point> zigzag(double x, double y, int moves) {
    std::vector<core::Point> p{{x, y}};
    for (int i = 1; i <= moves; ++i) p.push_back({x + 4.0 * i, y + (i % 2 ? 5 : -3)});
    return p;
  }

  std::vector<std::uint8_t> read() {
    std::vector<std::uint8_t> rgb;
    int w = 0, h = 0;
    EXPECT_TRUE(backend->frameTarget().readRgb(rgb, w, h));
    return rgb;
  }
  // The pixels apart between the host's frame now and the board drawn
  // without caches.
  int compare() {
    backend->invalidateFrame();
    backend->frame(now);  // the same moment: nothing runs, everything is drawn
    const std::vector<std::uint8_t> cached = read();
    sdl2::Renderer direct(backend->renderer(), backend->pictures(), backend->fonts());
    direct.setCaching(false);
    backend->frameTarget().begin(backend->background());
    direct.draw(rt().display, backend->letterbox());
    backend->frameTarget().finish();
    const std::vector<std::uint8_t> plain = read();
    return sdl2::testing::apart(cached, plain, backend->frameTarget().width(),
                                backend->frameTarget().height())
        .pixels;
  }

  // The board drawn from scratch by a renderer of its own (no cache, cut,
  // composite or retained frame), into
  // a texture of its own: the frame texture keeps the host's frame.
  std::vector<std::uint8_t> afresh() {
    SDL_Renderer* r = backend->renderer();
    const int w = backend->frameTarget().width(), h = backend->frameTarget().height();
    SDL_Texture* texture =
        SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    EXPECT_NE(texture, nullptr);
    SDL_Texture* was = SDL_GetRenderTarget(r);
    SDL_SetRenderTarget(r, texture);
    const SDL_Color bg = sdl2::toSdl(backend->background());
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
    {
      sdl2::Renderer reference(r, backend->pictures(), backend->fonts());
      reference.setCaching(false);
      reference.setCuts(false);
      reference.draw(rt().display, backend->letterbox(), backend->background());
      EXPECT_EQ(SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3), 0);
    }
    SDL_SetRenderTarget(r, was);
    SDL_DestroyTexture(texture);
    return rgb;
  }
  // The host's last frame against afresh(): the pixels more than a level apart.
  sdl2::testing::Apart apartFromAfresh() {
    const std::vector<std::uint8_t> shown = read();
    return sdl2::testing::apart(shown, afresh(), backend->frameTarget().width(),
                                backend->frameTarget().height());
  }

  static inline sdl2::Backend* backend = nullptr;
  static inline std::filesystem::path home;
  std::shared_ptr<board::Board> board;
  static inline double now = 0;
};

TEST_F(BoardRender, CachedFramesShowWhatDirectDrawingShows) {
  const double cx = b().cx, cy = b().cy;
  const std::vector<std::pair<const char*, std::function<void(BoardRender&)>>> steps = {
      {"the opened board", [](BoardRender&) {}},
      {"strokes drawn",
       [cx, cy](BoardRender& t) {
         t.mode(true, false);
         for (int i = 0; i < 6; ++i) t.drag(t.zigzag(cx - 150 + 40 * i, cy - 40 + 12 * i, 12));
       }},
      {"a stroke being drawn",
       [cx, cy](BoardRender& t) { t.drag(t.zigzag(cx - 100, cy + 60, 10), false); }},
      {"it ends",
       [cx, cy](BoardRender& t) {
         t.touch(core::Phase::Ended, {cx - 60, cy + 60});
       }},
      {"shot lines laid",
       [cx, cy](BoardRender& t) {
         t.mode(false, true);
         for (int i = 0; i < 4; ++i) t.drag({{cx - 120, cy + 20 * i}, {cx + 150, cy - 30 * i}});
       }},
      {"a line being laid, the target spinning",
       [cx, cy](BoardRender& t) {
         t.drag({{cx, cy - 80}, {cx + 40, cy}, {cx + 90, cy + 40}}, false);
       }},
      {"it ends",
       [cx, cy](BoardRender& t) {
         t.touch(core::Phase::Ended, {cx + 90, cy + 40});
       }},
      {"the newest stroke undone", [](BoardRender& t) { board::undoDraw(t.b()); }},
      {"the newest line undone", [](BoardRender& t) { board::undoLines(t.b()); }},
      {"a ball dragged over the strokes",
       [cx, cy](BoardRender& t) {
         t.mode(false, false);
         t.frames(8);  // the tray balls show again
         const core::Object* ball = t.rt().display.get(t.b().eightballs);
         t.drag({{ball->x, ball->y}, {cx - 20, cy - 10}, {cx - 30, cy - 20}});
       }},
      {"zoomed in", [](BoardRender& t) { board::toggleZoom(t.b()); }},
      {"panned by whole pixels",
       [cx, cy](BoardRender& t) {
         t.frames(8);
         t.drag({{cx, cy}, {cx - 6, cy - 4}, {cx - 13, cy - 9}});
       }},
      {"panned far",
       [cx, cy](BoardRender& t) {
         t.drag({{cx, cy}, {cx + 90, cy + 60}});
       }},
      {"panned by a fraction",
       [cx, cy](BoardRender& t) {
         t.drag({{cx, cy}, {cx - 8.5, cy - 3.25}});
       }},
      {"zoomed out", [](BoardRender& t) { board::toggleZoom(t.b()); }},
      {"the window resized",
       [](BoardRender& t) {
         SDL_SetWindowSize(t.backend->window(), 1280, 800);
         t.backend->handleEvents();
       }},
      {"and resized back",
       [](BoardRender& t) {
         SDL_SetWindowSize(t.backend->window(), 1024, 640);
         t.backend->handleEvents();
       }},
      {"the board reset",
       [](BoardRender& t) {
         board::showSettings(t.b());  // "Undo All (Reset)" lies in the panel
         board::resetBoard(t.b());    // and closes it
       }},
      {"drawing after the reset",
       [cx, cy](BoardRender& t) {
         t.frames(8);
         t.mode(true, false);
         t.drag(t.zigzag(cx - 50, cy - 50, 8));
       }},
  };
  for (const auto& [what, change] : steps) {
    change(*this);
    // The frame right after the change, and later ones that drew from the caches.
    for (int later : {1, 3}) {
      frames(later);
      EXPECT_LE(compare(), kScattered) << what << ", " << later << " frames on";
    }
  }
  EXPECT_EQ(b().state.strokes.size(), 1u) << "the steps did what they say";
}

// Zoomed in, a picture reaching beyond the window is copied only where it lands
// on it, and the table picture that the other one covers whole is not drawn:
// the frames equal those drawn without these cuts, at both pan limits and in
// between, at three window sizes.
TEST_F(BoardRender, ZoomedFramesWithTheCutsEqualThoseWithout) {
  const double cx = b().cx, cy = b().cy;
  mode(true, false);
  for (int i = 0; i < 4; ++i) drag(zigzag(cx - 150 + 60 * i, cy - 40 + 20 * i, 10));
  mode(false, false);
  board::toggleZoom(b());
  frames(8);
  sdl2::Renderer& drawer = backend->drawer();
  auto drawn = [&](bool cuts) {
    drawer.setCuts(cuts);
    drawer.dropCaches();  // nothing drawn before with the other setting is used
    backend->invalidateFrame();
    backend->frame(now);  // the same moment: nothing runs, everything is drawn
    return read();
  };
  // The layer as the zoom placed it, moved a little: the table crosses every
  // edge of the window. Far off either way: the board's pan limits hold it.
  core::Object* layer = rt().display.get(b().tableLayer);
  const core::Point zoomed{layer->x, layer->y};
  const struct {
    const char* what;
    core::Point at;
  } pans[] = {{"at one pan limit", {1e5, 1e5}},
              {"between the limits", {zoomed.x - 37, zoomed.y - 23}},
              {"at the other limit", {-1e5, -1e5}}};
  for (const auto& [w, h] : {std::pair{1024, 640}, std::pair{1280, 800}, std::pair{1100, 600}}) {
    SDL_SetWindowSize(backend->window(), w, h);
    backend->handleEvents();
    for (const auto& pan : pans) {
      layer->x = pan.at.x;
      layer->y = pan.at.y;
      frames(2);  // the limits hold from the next frame on
      const std::vector<std::uint8_t> cut = drawn(true);
      const std::size_t covered = drawer.cacheStats().covered;
      const std::vector<std::uint8_t> whole = drawn(false);
      drawer.setCuts(true);
      EXPECT_EQ(covered, 1u) << w << "x" << h << " " << pan.what << ": the lower table picture";
      const sdl2::testing::Apart apart = sdl2::testing::apart(
          cut, whole, backend->frameTarget().width(), backend->frameTarget().height());
      EXPECT_EQ(apart.pixels, 0) << w << "x" << h << " " << pan.what << " (layer at " << layer->x
                                 << ", " << layer->y << "): " << apart;
    }
  }
  SDL_SetWindowSize(backend->window(), 1024, 640);
  backend->handleEvents();
  board::toggleZoom(b());
  frames(3);
}

// The composite (the frame below the last change kept in one texture, a pan
// copied from it moved, changed items drawn over it where they lie) and the
// retained frame (the last frame kept, with only what changed since drawn over
// it) show what the same frame drawn afresh without them shows, to a level of
// a colour at most, while they follow pans, drags and strokes, and after every
// change that must draw them anew: a stroke added and undone, a ball moved,
// the note changed, a mode switched, zoom toggled, a window resized, zoomed
// pans to both limits. Each frame compared is the one the host drew, and the
// next one is drawn over it (a drag's next frame copies from the composite
// only where this one drew over it).
TEST_F(BoardRender, FramesFromTheCompositeEqualThoseWithout) {
  const double cx = b().cx, cy = b().cy;
  // Frames run between the strokes: new ones land beyond what the run's
  // texture holds by then, which is drawn anew and grown; the checks below
  // compare it with one made at once.
  mode(true, false);
  for (int i = 0; i < 5; ++i) drag(zigzag(cx - 160 + 60 * i, cy - 50 + 22 * i, 12));
  // One far from the others, near the top corner: the composite is drawn
  // anew when the draw mode hides the tray, and the frame after it must not
  // take it for the one the last frame was drawn from.
  drag(zigzag(cx + 200, cy - 110, 6));
  mode(false, true);
  for (int i = 0; i < 3; ++i) drag({{cx - 140, cy + 30 * i}, {cx + 160, cy - 25 * i}});
  mode(false, false);
  frames(8);
  sdl2::Renderer& drawer = backend->drawer();
  int checked = 0, panned = 0, drawnOver = 0, retained = 0, damaged = 0, restored = 0;
  // The frame the host drew last, against the same scene drawn afresh.
  auto check = [&](const std::string& what) {
    const sdl2::DrawCache::Stats used = drawer.cacheStats();
    const sdl2::testing::Apart apart = apartFromAfresh();
    EXPECT_EQ(apart.pixels, 0) << what << ": " << apart;
    checked += used.composited > 0;
    panned += used.panned;
    drawnOver += used.dirty > 0;
    retained += used.retained;
    damaged += used.damaged > 0;
    restored += used.restored;
  };
  // A pan of whole device pixels (a real pointer's moves): `by` is in them.
  auto panSteps = [&](const std::string& where, core::Point from, core::Point by, int steps) {
    const double unit = backend->letterbox().scale;
    by = {by.x / unit, by.y / unit};
    touch(core::Phase::Began, from);
    for (int i = 1; i <= steps; ++i) {
      frames(1);
      touch(core::Phase::Moved, {from.x + by.x * i, from.y + by.y * i});
      frames(1);
      check(where + ", pan step " + std::to_string(i));
    }
    touch(core::Phase::Ended, {from.x + by.x * steps, from.y + by.y * steps});
    frames(2);
    check(where + ", pan ended");
  };
  auto ballDrag = [&](const std::string& where, core::Handle ball, core::Point to, int steps) {
    const core::Point at = rt().display.worldTransform(ball).apply({0, 0});
    touch(core::Phase::Began, at);
    for (int i = 1; i <= steps; ++i) {
      frames(1);
      touch(core::Phase::Moved,
            {at.x + (to.x - at.x) * i / steps, at.y + (to.y - at.y) * i / steps});
      frames(1);
      check(where + ", drag step " + std::to_string(i));
    }
    touch(core::Phase::Ended, to);
    frames(2);
    check(where + ", drag ended");
  };
  auto strokeSteps = [&](const std::string& where, core::Point at, int steps) {
    mode(true, false);
    touch(core::Phase::Began, at);
    for (int i = 1; i <= steps; ++i) {
      frames(1);
      touch(core::Phase::Moved, {at.x + 5.0 * i, at.y + (i % 2 ? 4 : -3)});
      frames(1);
      check(where + ", stroke step " + std::to_string(i));
    }
    touch(core::Phase::Ended, {at.x + 5.0 * steps, at.y});
    frames(2);
    check(where + ", stroke ended");
    mode(false, false);
    frames(8);
  };

  for (const auto& [w, h] : {std::pair{1024, 640}, std::pair{1100, 600}}) {
    const std::string size = std::to_string(w) + "x" + std::to_string(h);
    SDL_SetWindowSize(backend->window(), w, h);
    backend->handleEvents();
    frames(3);
    check(size + ": resized");
    ballDrag(size + ": the 8 ball over the strokes", b().eightballs, {cx - 30, cy - 15}, 6);
    // On across them in small steps, its guides sweeping over the lines: each
    // frame drawn over the last one from the same composite.
    ballDrag(size + ": the 8 ball on across the strokes", b().eightballs, {cx + 90, cy + 35}, 10);
    strokeSteps(size + ": a stroke over the table", {cx - 60, cy + 40}, 8);
    board::undoDraw(b());
    frames(2);
    check(size + ": the stroke undone");
    rt().services.noteBox.setText("a note over the sketch");
    board::rebuildNoteLabel(b());
    frames(2);
    check(size + ": the note changed");
    for (const auto& [draw, lines] : {std::pair{true, false}, std::pair{false, true}}) {
      mode(draw, lines);
      for (int i = 0; i < 8; ++i) {
        frames(1);
        check(size + ": a mode switched, frame " + std::to_string(i));
      }
    }
    mode(false, false);
    frames(8);
    board::toggleZoom(b());
    frames(8);
    check(size + ": zoomed in");
    panSteps(size + ": a small pan", {cx, cy}, {-6, -4}, 6);
    panSteps(size + ": a pan beyond the kept part", {cx, cy}, {130, 75}, 4);
    ballDrag(size + ": a ball dragged while zoomed", b().nineballs, {cx + 20, cy + 10}, 3);
    panSteps(size + ": to a pan limit", {cx, cy}, {800, 600}, 2);
    panSteps(size + ": to the other pan limit", {cx, cy}, {-1600, -1200}, 2);
    board::toggleZoom(b());
    frames(8);
    check(size + ": zoomed out");
    rt().services.noteBox.setText("");
    board::rebuildNoteLabel(b());
    frames(2);
  }
  SDL_SetWindowSize(backend->window(), 1024, 640);
  backend->handleEvents();
  frames(3);
  // The checks saw the composite and the retained frame at work in each of
  // their ways.
  EXPECT_GT(checked, 15);
  EXPECT_GT(panned, 10);
  EXPECT_GT(drawnOver, 2);
  EXPECT_GT(retained, 20);
  EXPECT_GT(damaged, 10);
  EXPECT_GT(restored, 20);
  std::printf(
      "frames checked: %d from the composite (%d panned, %d with areas drawn over it, %d "
      "copied from it only where the last frame differed), %d over the last frame (%d with "
      "areas drawn anew)\n",
      checked, panned, drawnOver, restored, retained, damaged);
}

// The ways a frame is drawn, on the real board through sequences a player
// makes: a long shot line that a ball is dragged next to before the window is
// resized by a pixel and back (its run brought up to date inside an area drawn
// anew kept only that area of it once), a fractional pan, whole-pixel pans
// with a ball dragged over a stroke after them. Every frame the host draws is
// compared with the board drawn afresh, to one level at every pixel, and the
// frames named are drawn the way expected.
TEST_F(BoardRender, EveryFrameOfAPlayersSequencesEqualsTheBoardDrawnAfresh) {
  using Way = sdl2::DrawCache::Way;
  sdl2::Renderer& drawer = backend->drawer();
  int checked = 0;
  std::string doing;
  auto run = [&](int n) {
    for (int i = 0; i < n; ++i) {
      frames(1);
      const sdl2::testing::Apart apart = apartFromAfresh();
      ++checked;
      EXPECT_EQ(apart.pixels, 0) << doing << ", frame " << i << " ("
                                 << sdl2::DrawCache::wayName(drawer.lastWay()) << "): " << apart;
    }
  };
  auto expectWay = [&](Way way) {
    EXPECT_STREQ(sdl2::DrawCache::wayName(drawer.lastWay()), sdl2::DrawCache::wayName(way))
        << doing;
  };
  // A touch through the points (content units), a checked frame after each event.
  auto stroke = [&](std::vector<core::Point> points) {
    touch(core::Phase::Began, points.front());
    for (std::size_t i = 1; i < points.size(); ++i) {
      run(1);
      touch(core::Phase::Moved, points[i]);
    }
    touch(core::Phase::Ended, points.back());
    run(3);
  };
  auto along = [](core::Point from, core::Point to, int steps) {
    std::vector<core::Point> p;
    for (int i = 0; i <= steps; ++i) {
      p.push_back({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    return p;
  };
  auto resize = [&](int w, int h) {
    SDL_SetWindowSize(backend->window(), w, h);
    backend->handleEvents();
  };

  doing = "a long shot line laid";
  mode(false, true);
  stroke(along({60, 250}, {440, 60}, 10));
  doing = "the 1 ball dragged from the tray next to it";
  mode(false, false);
  run(8);
  const core::Point ball = rt().display.worldTransform(b().oneballs).apply({0, 0});
  stroke(along(ball, {446, 230}, 12));
  doing = "the window a pixel wider";
  resize(1025, 640);
  run(1);
  expectWay(Way::Whole);
  run(11);
  doing = "and back";
  resize(1024, 640);
  run(1);
  // From the composite of that size, which still holds the scene, with areas
  // drawn anew over it: the line's run is brought up to date inside one.
  expectWay(Way::AreasAnew);
  run(11);
  doing = "the settings panel opened over it";
  board::showSettings(b());
  run(12);
  doing = "and closed";
  board::showSettings(b());
  run(12);

  doing = "a stroke drawn";
  mode(true, false);
  stroke(along({200, 200}, {320, 150}, 12));
  mode(false, false);
  run(8);
  doing = "zoomed in";
  board::toggleZoom(b());
  run(8);
  const double unit = backend->letterbox().scale;
  const core::Point from{b().cx, b().cy};
  doing = "panned by whole device pixels";
  touch(core::Phase::Began, from);
  int panned = 0;
  for (int i = 1; i <= 6; ++i) {
    run(1);
    touch(core::Phase::Moved, {from.x - 7 * i / unit, from.y - 3 * i / unit});
    run(1);
    panned += drawer.lastWay() == Way::Panned;
  }
  touch(core::Phase::Ended, {from.x - 42 / unit, from.y - 18 / unit});
  run(2);
  EXPECT_GE(panned, 4) << doing;
  doing = "then a ball dragged over the stroke";
  const core::Point nine = rt().display.worldTransform(b().nineballs).apply({0, 0});
  stroke(along(nine, {250, 185}, 8));
  doing = "panned by a fraction of a pixel";
  touch(core::Phase::Began, from);
  for (int i = 1; i <= 4; ++i) {
    run(1);
    touch(core::Phase::Moved, {from.x + 2.37 * i / unit, from.y + 1.61 * i / unit});
  }
  touch(core::Phase::Ended, {from.x + 9.48 / unit, from.y + 6.44 / unit});
  run(2);
  doing = "zoomed out";
  board::toggleZoom(b());
  run(8);
  std::printf("frames checked: %d\n", checked);
}

// A zoomed pan by whole window pixels on the default renderer, where the table
// picture lies at fractions of a pixel and its edge rows and columns are
// covered only in part: every frame equals the board drawn from scratch.
// (Skipped under the sanitizers, which the GL stack's own leaks would fail,
// and where no GL renderer can be had.)
TEST_F(BoardRender, AZoomedPanOnTheDefaultRendererLeavesNoSeam) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the GL stack leaks at exit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  GTEST_SKIP() << "the GL stack leaks at exit";
#endif
#endif
  TearDown();
  SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "opengl", SDL_HINT_OVERRIDE);
  sdl2::Options square;
  square.windowW = square.windowH = 800;
  open(square);
  SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(backend->renderer(), &info);
  if (std::string(info.name) != "opengl") GTEST_SKIP() << "no GL renderer here: " << info.name;
  board::toggleZoom(b());
  frames(8);
  const core::Letterbox box = backend->letterbox();
  auto at = [&](double x, double y) {
    return core::Point{(x - box.offsetX) / box.scale, (y - box.offsetY) / box.scale};
  };
  int panned = 0;
  auto check = [&](const std::string& what) {
    panned += backend->drawer().lastWay() == sdl2::DrawCache::Way::Panned;
    const sdl2::testing::Apart apart = apartFromAfresh();
    EXPECT_EQ(apart.pixels, 0) << what << ": " << apart;
  };
  touch(core::Phase::Began, at(400, 400));
  for (int i = 1; i <= 12; ++i) {
    frames(1);
    touch(core::Phase::Moved, at(400, 400 + 5 * i));
    frames(1);
    check("pan step " + std::to_string(i));
  }
  touch(core::Phase::Ended, at(400, 460));
  frames(2);
  check("pan ended");
  EXPECT_GE(panned, 8) << "the frames were drawn panned";
}

}  // namespace
