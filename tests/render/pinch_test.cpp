// Two fingers on the desktop's touch screen, as SDL's finger events give them,
// through the real backend and the app: spread apart on the board they zoom
// in about the point between them, and pinched together they zoom out; the
// first finger's stroke ends when the second lands, and the second draws
// nothing. Every frame goes through the frame check.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "board/board.h"
#include "null_services.h"
#include "sdl2/backend.h"
#include "sdl2/render/frame_check.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;

class DesktopPinch : public ::testing::Test {
 protected:
  void SetUp() override {
    home = sdl2::testing::useHeadlessHome("pinch");
    ASSERT_FALSE(home.empty());
    setenv("SHOTBOARD_CHECK_FRAMES", "1", 1);
    session = std::make_shared<startup::Session>();
    auto s = session;
    sdl2::App app{startup::configure, [s](core::Runtime& rt) { s->start(rt); },
                  [s](core::Runtime& rt, const std::string& p) { s->open(rt, p); }};
    sdl2::Overrides overrides;
    overrides.library = &library;
    backend = std::make_unique<sdl2::Backend>(sdl2::Options{}, app, overrides);
    ASSERT_TRUE(backend->ok());
    backend->start();
    frames(2);
    rt().touch(core::Phase::Began, 256, 210);  // "Create New"
    rt().touch(core::Phase::Ended, 256, 210);
    frames(8);
    ASSERT_TRUE(session->board());
  }
  void TearDown() override {
    backend.reset();
    unsetenv("SHOTBOARD_CHECK_FRAMES");
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  core::Runtime& rt() { return backend->runtime(); }
  board::Board& b() { return *session->board(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) backend->frame(now += core::Runtime::kFrameMs);
  }
  // A finger event at content (x, y), which the default window shows at twice
  // the size with no bands (1024 × 640 for 512 × 320).
  void finger(Uint32 type, SDL_FingerID id, double x, double y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 3;
    e.tfinger.fingerId = id;
    e.tfinger.x = static_cast<float>(x / 512);
    e.tfinger.y = static_cast<float>(y / 320);
    e.tfinger.pressure = 1;
    SDL_PushEvent(&e);
    backend->handleEvents();
    frames(1);
  }
  // Two fingers about (cx, cy), from `from` to `to` apart, and lifted.
  void pinch(double cx, double cy, double from, double to) {
    finger(SDL_FINGERDOWN, 11, cx - from / 2, cy);
    finger(SDL_FINGERDOWN, 12, cx + from / 2, cy);
    for (int i = 1; i <= 6; ++i) {
      const double s = from + (to - from) * i / 6;
      finger(SDL_FINGERMOTION, 11, cx - s / 2, cy);
      finger(SDL_FINGERMOTION, 12, cx + s / 2, cy);
    }
    finger(SDL_FINGERUP, 11, cx - to / 2, cy);
    finger(SDL_FINGERUP, 12, cx + to / 2, cy);
    frames(8);
  }

  fs::path home;
  std::shared_ptr<startup::Session> session;
  nullsvc::Library library;
  std::unique_ptr<sdl2::Backend> backend;
  double now = 0;
};

TEST_F(DesktopPinch, SpreadZoomsInAboutTheFingersAndPinchZoomsOut) {
  pinch(300, 140, 60, 200);
  ASSERT_EQ(b().state.zoomLevel, 2);
  const core::Object* layer = rt().display.get(b().tableLayer);
  // The table point that was between the fingers still is (within the float
  // rounding of SDL's normalised coordinates).
  EXPECT_NEAR(layer->x + 300 * layer->xScale(), 300, 0.01);
  EXPECT_NEAR(layer->y + 140 * layer->yScale(), 140, 0.01);
  pinch(300, 140, 200, 60);
  EXPECT_EQ(b().state.zoomLevel, 1);
  EXPECT_EQ(layer->x, 0);
  ASSERT_TRUE(backend->frameCheck());
  EXPECT_GT(backend->frameCheck()->checked(), 0u);
  EXPECT_EQ(backend->frameCheck()->differing(), 0u);
}

TEST_F(DesktopPinch, TheSecondFingerEndsTheStrokeAndDrawsNothing) {
  const core::Point draw = rt().display.worldTransform(b().drawButton).apply({0, 0});
  const core::Point settings = rt().display.worldTransform(b().settingsButton).apply({0, 0});
  for (core::Point p : {settings, draw}) {
    rt().touch(core::Phase::Began, p.x, p.y);
    rt().touch(core::Phase::Ended, p.x, p.y);
    frames(8);
  }
  ASSERT_TRUE(b().state.freehandEnabled);
  finger(SDL_FINGERDOWN, 21, 200, 100);
  finger(SDL_FINGERMOTION, 21, 230, 110);
  ASSERT_TRUE(b().currentStroke);
  const core::Handle stroke = b().currentStroke;
  const std::size_t parts = rt().display.get(stroke)->children().size();
  finger(SDL_FINGERDOWN, 22, 330, 110);
  EXPECT_FALSE(b().currentStroke);
  for (int i = 1; i <= 4; ++i) {
    finger(SDL_FINGERMOTION, 21, 230 - 10 * i, 110 + 10 * i);
    finger(SDL_FINGERMOTION, 22, 330 - 10 * i, 110 + 10 * i);
  }
  finger(SDL_FINGERUP, 22, 290, 150);
  finger(SDL_FINGERUP, 21, 190, 150);
  frames(4);
  EXPECT_EQ(b().state.strokes.size(), 1u);
  EXPECT_EQ(rt().display.get(stroke)->children().size(), parts);
  EXPECT_FALSE(rt().router.anyFocus());
  EXPECT_EQ(backend->frameCheck()->differing(), 0u);
}

}  // namespace
