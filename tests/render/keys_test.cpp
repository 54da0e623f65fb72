// The desktop keys on the real backend: Ctrl+Z, Ctrl+Shift+Z / Ctrl+Y and
// Ctrl+S act on the board, but not while the note box has the keyboard, and no
// key acts on the board while an alert sheet shows; Escape closes the note box.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "board/board.h"
#include "board/panel.h"
#include "null_services.h"
#include "sdl2/alert.h"
#include "sdl2/backend.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;

class Keys : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    home = sdl2::testing::useHeadlessHome("keys");
    ASSERT_FALSE(home.empty());
    session = std::make_shared<startup::Session>();
    sdl2::App app{startup::configure, [](core::Runtime& rt) { session->start(rt); },
                  [](core::Runtime& rt, const std::string& p) { session->open(rt, p); }};
    sdl2::Overrides overrides;
    overrides.library = &library;  // the real alert sheet, the sketches in memory
    backend = new sdl2::Backend(sdl2::Options{}, app, overrides);
    ASSERT_TRUE(backend->ok());
    backend->start();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  core::Runtime& rt() { return backend->runtime(); }
  board::Board& b() { return *session->board(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) backend->frame(now += core::Runtime::kFrameMs);
  }
  void push(const SDL_Event& e) {
    SDL_Event copy = e;
    SDL_PushEvent(&copy);
    backend->handleEvents();
    frames(2);
  }
  void key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    push(e);
    e.type = SDL_KEYUP;
    push(e);
  }
  void tap(core::Handle button) {
    const core::Point c = rt().display.worldTransform(button).apply({0, 0});
    rt().touch(core::Phase::Began, c.x, c.y);
    rt().touch(core::Phase::Ended, c.x, c.y);
    frames(8);
  }
  void stroke(double x) {
    tap(b().settingsButton);
    tap(b().drawButton);
    rt().touch(core::Phase::Began, x, 100);
    rt().touch(core::Phase::Moved, x + 30, 120);
    rt().touch(core::Phase::Ended, x + 30, 120);
    frames(2);
  }

  static inline fs::path home;
  static inline sdl2::Backend* backend = nullptr;
  static inline std::shared_ptr<startup::Session> session;
  static inline nullsvc::Library library;
  static inline double now = 0;
};

TEST_F(Keys, TheBoardsKeysGiveWayToTheNoteBoxAndToASheet) {
  frames(2);
  rt().touch(core::Phase::Began, 256, 210);  // "Create New"
  rt().touch(core::Phase::Ended, 256, 210);
  frames(8);
  ASSERT_TRUE(session->board());
  stroke(50);
  stroke(120);
  ASSERT_EQ(b().state.strokes.size(), 2u);

  key(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(b().state.strokes.size(), 1u) << "Ctrl+Z takes back the newest change";
  key(SDLK_z);  // a plain z is no shortcut
  EXPECT_EQ(b().state.strokes.size(), 1u);
  key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(b().state.strokes.size(), 2u) << "Ctrl+Shift+Z does it again";
  key(SDLK_z, KMOD_LCTRL);
  key(SDLK_y, KMOD_RCTRL);
  EXPECT_EQ(b().state.strokes.size(), 2u) << "and so does Ctrl+Y";
  key(SDLK_z, KMOD_LCTRL | KMOD_LALT);  // with Alt: none
  EXPECT_EQ(b().state.strokes.size(), 2u);
  key(SDLK_z, KMOD_LCTRL);
  ASSERT_EQ(b().state.strokes.size(), 1u);

  // With the note box open and holding the keyboard, Ctrl+Z is the editor's;
  // Escape closes the box.
  tap(b().commentButton);
  ASSERT_TRUE(rt().services.noteBox.hasFocus());
  key(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(b().state.strokes.size(), 1u);
  key(SDLK_y, KMOD_LCTRL);
  key(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
  EXPECT_EQ(b().state.strokes.size(), 1u) << "nor is redo the board's there";
  key(SDLK_ESCAPE);
  EXPECT_FALSE(rt().services.noteBox.hasFocus());
  EXPECT_EQ(rt().services.noteBox.x(), -3450);

  // Ctrl+S saves; while its sheet shows, keys are the sheet's: Ctrl+Z does not
  // reach the board and the Escape that closes the sheet closes nothing else.
  tap(b().settingsButton);
  ASSERT_TRUE(b().state.panelShown);
  key(SDLK_s, KMOD_LCTRL);
  backend->library().waitIdle();
  frames(4);
  ASSERT_TRUE(backend->alertSheet().active());
  EXPECT_EQ(backend->alertSheet().current()->title, "Success");
  key(SDLK_z, KMOD_LCTRL);
  EXPECT_EQ(b().state.strokes.size(), 1u);
  key(SDLK_y, KMOD_LCTRL);
  EXPECT_EQ(b().state.strokes.size(), 1u);
  key(SDLK_ESCAPE);
  EXPECT_FALSE(backend->alertSheet().active());
  EXPECT_TRUE(b().state.panelShown) << "the Escape was the sheet's";
  key(SDLK_ESCAPE);
  EXPECT_FALSE(b().state.panelShown);
}

}  // namespace
