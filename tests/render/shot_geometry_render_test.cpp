// The shot geometry as the SDL backend draws it (offscreen video, software
// renderer): the ghost ball's dashes, the object ball's path, the tangent line
// and the cut angle where they were worked out, and light enough to read on
// both cloths: each against the cloth beside it, as the contrast of relative
// luminances (L1 + 0.05) / (L2 + 0.05), 3:1 or more.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board_scene.h"
#include "board/panel.h"
#include "board/shot_geometry.h"
#include "sdl2/backend.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

namespace {

using core::Point;

double channel(std::uint8_t c) {
  const double v = c / 255.0;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  double luminance() const {
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  }
};

double contrast(Rgb a, Rgb b) {
  const double la = a.luminance(), lb = b.luminance();
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class ShotGeometryRender : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    home = sdl2::testing::useHeadlessHome("geometry-render");
    ASSERT_FALSE(home.empty());
    backend = new sdl2::Backend(sdl2::Options{}, {startup::configure, nullptr});
    ASSERT_TRUE(backend->ok());
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }

  void SetUp() override {
    core::Runtime& rt = backend->runtime();
    board = board::registerBoardScene(rt);
    auto title = startup::showTitle(rt);
    frames(2);
    const Point at = rt.display.worldTransform(title->createNewButton).apply({0, 0});
    rt.touch(core::Phase::Began, at.x, at.y);
    rt.touch(core::Phase::Ended, at.x, at.y);
    frames(8);
  }

  core::Runtime& rt() { return backend->runtime(); }
  board::Board& b() { return *board; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) backend->frame(now += core::Runtime::kFrameMs);
  }
  void read() { ASSERT_TRUE(backend->frameTarget().readRgb(pixels, width, height)); }
  // The pixel under a content point.
  Rgb at(Point p) {
    const core::Letterbox& box = backend->letterbox();
    const int x = std::clamp(static_cast<int>(box.offsetX + p.x * box.scale), 0, width - 1);
    const int y = std::clamp(static_cast<int>(box.offsetY + p.y * box.scale), 0, height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
  // The lightest pixel within `r` content units of p: the middle of a thin
  // stroke or a glyph's stem near p.
  Rgb lightestNear(Point p, double r) {
    Rgb best = at(p);
    const double step = 1 / backend->letterbox().scale;
    for (double dy = -r; dy <= r; dy += step) {
      for (double dx = -r; dx <= r; dx += step) {
        const Rgb v = at({p.x + dx, p.y + dy});
        if (v.luminance() > best.luminance()) best = v;
      }
    }
    return best;
  }

  static inline sdl2::Backend* backend = nullptr;
  static inline std::filesystem::path home;
  static inline double now = 0;
  std::shared_ptr<board::Board> board;
  std::vector<std::uint8_t> pixels;
  int width = 0, height = 0;
};

TEST_F(ShotGeometryRender, TheFigureShowsWhereWorkedOutAndReadsOnBothCloths) {
  const double cx = b().cx, cy = b().cy;
  // A 30° cut up and to the right, its object ball's path running into the
  // middle of the table, where the cloth is lightest.
  const Point cue{cx - 160, cy + 60};
  const double n = std::hypot(2.0, 1.0);
  const Point d{2 / n, -1 / n};
  const Point ghost{cue.x + 100 * d.x, cue.y + 100 * d.y};
  const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  const Point u{d.x * c30 + d.y * s30, -d.x * s30 + d.y * c30};  // d turned 30° up
  const Point eight{ghost.x + 18 * u.x, ghost.y + 18 * u.y};
  for (auto [ball, p] : {std::pair{b().cueballs, cue}, {b().eightballs, eight}}) {
    rt().display.get(ball)->x = p.x;
    rt().display.get(ball)->y = p.y;
  }
  b().state.ballsLocked = b().state.shotLinesEnabled = true;
  rt().touch(core::Phase::Began, cue.x, cue.y);
  rt().touch(core::Phase::Moved, cue.x + 50 * d.x, cue.y + 50 * d.y);
  rt().touch(core::Phase::Ended, cue.x + 50 * d.x, cue.y + 50 * d.y);
  frames(20);  // the target has faded out
  ASSERT_EQ(rt().display.get(b().shotGeometryLayer)->children().size(), 1u);

  const Point normal{-u.y, u.x};
  auto along = [](Point p, Point dir, double k) { return Point{p.x + dir.x * k, p.y + dir.y * k}; };
  for (const char* cloth : {"blue", "green"}) {
    SCOPED_TRACE(cloth);
    if (std::string(cloth) == "green") board::pickTableA(b());
    frames(2);
    read();
    // The ghost ball: light at the middle of a dash, cloth at the middle of a gap.
    const double step = M_PI / 16;  // a dash, then a gap as long
    const Point dashMiddle = along(ghost, {std::cos(step / 2), std::sin(step / 2)}, 9);
    const Point gapMiddle = along(ghost, {std::cos(step * 1.5), std::sin(step * 1.5)}, 9);
    const Point besideGhost = along(ghost, {std::cos(step * 1.5), std::sin(step * 1.5)}, 14);
    const double dashContrast = contrast(lightestNear(dashMiddle, 0.5), at(besideGhost));
    EXPECT_GE(dashContrast, 3);
    EXPECT_LT(contrast(at(gapMiddle), at(besideGhost)), 1.3) << "a gap shows the cloth";

    // The object ball's path, 30 units out from the ball, against the cloth
    // 8 units beside it.
    const Point onPath = along(eight, u, 30);
    const Rgb path = lightestNear(onPath, 1), clothBesidePath = at(along(onPath, normal, 8));
    const double pathContrast = contrast(path, clothBesidePath);
    EXPECT_GE(pathContrast, 3);
    EXPECT_LT(contrast(at(along(onPath, normal, 3)), clothBesidePath), 1.3) << "a thin line";

    // The tangent line, at right angles to the path, on the side away from the
    // object ball.
    const Point onTangent = along(ghost, normal, 30);
    const double tangentContrast = contrast(lightestNear(onTangent, 1), at(along(onTangent, u, 8)));
    EXPECT_GE(tangentContrast, 3);

    // The cut angle's glyphs, against the cloth beside its box.
    const core::Object* text = nullptr;
    core::Handle figure = rt().display.get(b().shotGeometryLayer)->children()[0];
    for (core::Handle h : rt().display.get(figure)->children()) {
      if (rt().display.get(h)->name == "cutAngle") text = rt().display.get(h);
    }
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "30°");
    const Point textAt{text->x, text->y};
    const Rgb clothBesideText = at({textAt.x, textAt.y + text->height()});
    const double textContrast = contrast(lightestNear(textAt, text->height() / 2), clothBesideText);
    EXPECT_GE(textContrast, 3);

    // A ball held near the middle of the table: its place in diamonds above it.
    b().state.ballsLocked = b().state.shotLinesEnabled = false;
    frames(2);  // the tray shows again
    const core::Object* one = rt().display.get(b().oneballs);
    const Point held{cx + 60, cy - 30};
    rt().touch(core::Phase::Began, one->x, one->y);
    rt().touch(core::Phase::Moved, held.x, held.y);
    frames(2);
    read();
    const core::Object* label = rt().display.get(b().diamondLabel);
    ASSERT_TRUE(label->visible);
    const Point labelAt{label->x, label->y};
    const double labelContrast = contrast(lightestNear(labelAt, label->height() / 2),
                                          at({labelAt.x, labelAt.y - label->height()}));
    EXPECT_GE(labelContrast, 3);
    rt().touch(core::Phase::Ended, held.x, held.y);
    rt().display.get(b().oneballs)->x = rt().display.get(b().twoballs)->x - 24;  // back in the tray
    rt().display.get(b().oneballs)->y = rt().display.get(b().twoballs)->y;
    b().state.ballsLocked = b().state.shotLinesEnabled = true;

    std::printf(
        "%s cloth: ghost-ball dash %.2f:1, object ball's path %.2f:1, tangent %.2f:1, "
        "cut angle %.2f:1, diamond label %.2f:1 (cloth beside the path L = %.3f)\n",
        cloth, dashContrast, pathContrast, tangentContrast, textContrast, labelContrast,
        clothBesidePath.luminance());
  }
}

}  // namespace
