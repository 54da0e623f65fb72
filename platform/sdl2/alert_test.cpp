// The alert sheet on the real backend (offscreen video, software renderer): its
// modality, its keys and buttons, its queue, and that captures never hold it.
#include "alert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "backend.h"
#include "sdl2/render/frame_target.h"
#include "test_support.h"

namespace sdl2 {
namespace {

constexpr core::Color kBoard{0.1, 0.4, 0.2, 1};

class AlertSheetTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    testing::useHeadlessDrivers();
    home = new testing::TempDir;
    setenv("HOME", home->path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home->path + ".config").c_str(), 1);
    // A board-sized rectangle that records every touch it is given.
    App app{nullptr, [](core::Runtime& rt) {
              core::Handle board = rt.display.newRectByCorner({}, 0, 0, 512, 320);
              core::Object* o = rt.display.get(board);
              o->fill() = kBoard;
              o->touch() = [](core::TouchEvent& e) {
                seen.push_back(e.phase);
                return true;
              };
            }};
    backend = new Backend(Options{}, app);
    ASSERT_TRUE(backend->ok());
    backend->start();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    delete home;
    home = nullptr;
  }

  void SetUp() override {
    seen.clear();
    frames(1);
  }
  void TearDown() override {
    // Leave no sheet and no touch behind for the next test.
    sheet().endWaiting();
    while (sheet().active()) {
      key(SDLK_ESCAPE);
      frames(1);
    }
    mouse(SDL_MOUSEBUTTONUP, {5, 5});
    frames(1);
    core::NoteBoxService& box = backend->runtime().services.noteBox;
    box.setFocus(false);
    box.setText("");
  }

  AlertSheet& sheet() { return backend->alertSheet(); }
  core::AlertService& alerts() { return backend->runtime().services.alerts; }
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      backend->handleEvents();
      backend->frame(now += core::Runtime::kFrameMs);
    }
  }

  // Window coordinates of a content point.
  static SDL_Point window(core::Point p) {
    const core::Letterbox& b = backend->letterbox();
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(backend->window(), &ww, &wh);
    SDL_GetRendererOutputSize(backend->renderer(), &dw, &dh);
    return {static_cast<int>((b.offsetX + p.x * b.scale) * ww / dw),
            static_cast<int>((b.offsetY + p.y * b.scale) * wh / dh)};
  }
  static void mouse(Uint32 type, core::Point p) {
    const SDL_Point w = window(p);
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = w.x;
      e.motion.y = w.y;
      e.motion.state = SDL_BUTTON_LMASK;
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      e.button.x = w.x;
      e.button.y = w.y;
    }
    SDL_PushEvent(&e);
  }
  static void click(core::Point p) {
    mouse(SDL_MOUSEBUTTONDOWN, p);
    mouse(SDL_MOUSEBUTTONUP, p);
  }
  static void key(SDL_Keycode sym, Uint32 type = SDL_KEYDOWN) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    SDL_PushEvent(&e);
  }
  static void text(const char* s) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, s, sizeof(e.text.text));
    SDL_PushEvent(&e);
  }
  core::Point buttonCentre(std::size_t i) {
    auto b = sheet().buttonBox(i);
    EXPECT_TRUE(b);
    return b ? core::Point{b->x + b->w / 2, b->y + b->h / 2} : core::Point{};
  }

  static inline Backend* backend = nullptr;
  static inline testing::TempDir* home = nullptr;
  static inline std::vector<core::Phase> seen;
  static inline double now = 0;
};

TEST_F(AlertSheetTest, KeysAndClicksChooseTheirButton) {
  struct Case {
    const char* what;
    std::function<void(AlertSheetTest&)> act;
    std::size_t chosen;
  };
  const std::vector<Case> cases = {
      {"Return", [](AlertSheetTest&) { key(SDLK_RETURN); }, 0},
      {"keypad Enter", [](AlertSheetTest&) { key(SDLK_KP_ENTER); }, 0},
      {"Space", [](AlertSheetTest&) { key(SDLK_SPACE); }, 0},
      {"Escape", [](AlertSheetTest&) { key(SDLK_ESCAPE); }, 2},
      {"a click on the first", [](AlertSheetTest& t) { click(t.buttonCentre(0)); }, 0},
      {"a click on the second", [](AlertSheetTest& t) { click(t.buttonCentre(1)); }, 1},
      {"a click on the third", [](AlertSheetTest& t) { click(t.buttonCentre(2)); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    alerts().show("Pick", "One of three", {"Keep", "Share", "Discard"});
    frames(1);
    ASSERT_TRUE(sheet().active());
    const std::size_t before = sheet().choices().size();
    c.act(*this);
    frames(1);
    EXPECT_FALSE(sheet().active());
    ASSERT_EQ(sheet().choices().size(), before + 1);
    EXPECT_EQ(sheet().choices().back().index, c.chosen);
    EXPECT_EQ(sheet().choices().back().title, "Pick");
    // Let go of the key, as a person does.
    key(SDLK_RETURN, SDL_KEYUP);
    key(SDLK_KP_ENTER, SDL_KEYUP);
    key(SDLK_SPACE, SDL_KEYUP);
    key(SDLK_ESCAPE, SDL_KEYUP);
    frames(1);
  }
  EXPECT_TRUE(seen.empty()) << "no key or click reached the board";
}

TEST_F(AlertSheetTest, NothingButTheButtonsActsAndNothingReachesTheBoard) {
  alerts().show("Success", "Screen Capture Saved to Library", {});
  frames(1);
  ASSERT_TRUE(sheet().active());
  ASSERT_EQ(sheet().current()->buttons, std::vector<std::string>{"OK"});
  const AlertSheet::Box panel = sheet().panelBox();
  const std::size_t before = sheet().choices().size();
  // On the board beside the panel, on the panel's title, pressed on the button
  // but let go off it, and pressed off it but let go on it: none chooses.
  click({40, 40});
  click({panel.x + panel.w / 2, panel.y + 20});
  mouse(SDL_MOUSEBUTTONDOWN, buttonCentre(0));
  mouse(SDL_MOUSEMOTION, {40, 40});
  mouse(SDL_MOUSEBUTTONUP, {40, 40});
  mouse(SDL_MOUSEBUTTONDOWN, {40, 40});
  mouse(SDL_MOUSEBUTTONUP, buttonCentre(0));
  key(SDLK_a);
  text("a");
  frames(2);
  EXPECT_TRUE(sheet().active());
  EXPECT_EQ(sheet().choices().size(), before);
  EXPECT_TRUE(seen.empty());

  // Once it is gone, the board takes touches again.
  click(buttonCentre(0));
  frames(1);
  EXPECT_FALSE(sheet().active());
  click({40, 40});
  frames(1);
  EXPECT_EQ(seen, (std::vector<core::Phase>{core::Phase::Began, core::Phase::Ended}));
}

TEST_F(AlertSheetTest, ATouchDownWhenTheSheetAppearsIsCancelledOnce) {
  mouse(SDL_MOUSEBUTTONDOWN, {100, 100});
  mouse(SDL_MOUSEMOTION, {110, 100});
  frames(1);
  alerts().show("Save Failed", "Disk full", {"OK"});
  frames(1);
  mouse(SDL_MOUSEMOTION, {120, 100});
  mouse(SDL_MOUSEBUTTONUP, {120, 100});
  frames(2);
  EXPECT_EQ(seen, (std::vector<core::Phase>{core::Phase::Began, core::Phase::Moved,
                                            core::Phase::Cancelled}));
  EXPECT_TRUE(sheet().active()) << "the release of a press begun before it does not choose";
}

TEST_F(AlertSheetTest, ASecondAlertWaitsAndTheClosingKeyTypesNothing) {
  core::NoteBoxService& box = backend->runtime().services.noteBox;
  box.create(256, 160, 400, 200);
  box.setFocus(true);
  alerts().show("First", "", {});
  alerts().show("Second", "", {});
  frames(1);
  ASSERT_TRUE(sheet().active());
  EXPECT_EQ(sheet().current()->title, "First");
  EXPECT_EQ(sheet().waiting(), 1u);
  // Space closes the first; its text and its repeats do not reach the note box
  // nor close the second.
  key(SDLK_SPACE);
  text(" ");
  SDL_Event repeat{};
  repeat.type = SDL_KEYDOWN;
  repeat.key.repeat = 1;
  repeat.key.keysym.sym = SDLK_SPACE;
  repeat.key.keysym.scancode = SDL_SCANCODE_SPACE;
  SDL_PushEvent(&repeat);
  text(" ");
  key(SDLK_SPACE, SDL_KEYUP);
  frames(1);
  ASSERT_TRUE(sheet().active());
  EXPECT_EQ(sheet().current()->title, "Second");
  EXPECT_EQ(box.text(), "");
  // The last one too: the Space that closes it types no space into the box.
  key(SDLK_SPACE);
  text(" ");
  key(SDLK_SPACE, SDL_KEYUP);
  frames(1);
  EXPECT_FALSE(sheet().active());
  EXPECT_EQ(box.text(), "");
  ASSERT_GE(sheet().choices().size(), 2u);
  EXPECT_EQ(sheet().choices()[sheet().choices().size() - 2].title, "First");
  EXPECT_EQ(sheet().choices().back().title, "Second");
  // With the sheets gone, typing reaches the note box again.
  text("x");
  frames(1);
  EXPECT_EQ(box.text(), "x");
}

// A waiting sheet ("Opening…") has no buttons: it takes the board's input, no
// key or click dismisses it, and it goes only when the app ends it; an alert
// asked for meanwhile shows then.
TEST_F(AlertSheetTest, AWaitingSheetStaysUntilEndedAndKeepsTheBoardFromInput) {
  alerts().showWaiting("Opening\u2026", "shot.png");
  frames(1);
  ASSERT_TRUE(sheet().active());
  EXPECT_FALSE(sheet().buttonBox(0));
  const std::uint64_t shownRevision = sheet().revision();
  alerts().show("Cannot Open", "later", {});
  for (SDL_Keycode k : {SDLK_RETURN, SDLK_ESCAPE, SDLK_SPACE}) {
    key(k);
    key(k, SDL_KEYUP);
  }
  click({256, 160});
  const AlertSheet::Box panel = sheet().panelBox();
  click({panel.x + panel.w / 2, panel.y + panel.h - 5});
  frames(2);
  ASSERT_TRUE(sheet().active());
  EXPECT_EQ(sheet().current()->title, "Opening\u2026");
  EXPECT_TRUE(seen.empty()) << "the board got a touch under the sheet";
  EXPECT_EQ(sheet().revision(), shownRevision);
  alerts().endWaiting();
  frames(1);
  ASSERT_TRUE(sheet().active());
  EXPECT_EQ(sheet().current()->title, "Cannot Open");
  EXPECT_TRUE(sheet().buttonBox(0));
  // Ended while still in line behind another alert, it never shows.
  alerts().showWaiting("Opening\u2026", "");
  alerts().endWaiting();
  key(SDLK_RETURN);
  key(SDLK_RETURN, SDL_KEYUP);
  frames(1);
  EXPECT_FALSE(sheet().active());
}

// Each sheet is announced once, as it comes to show, in the order they show; a
// waiting sheet ended while in line behind another never is.
TEST_F(AlertSheetTest, EachSheetIsAnnouncedAsItShows) {
  std::vector<std::string> said;
  sheet().setShownListener(
      [&said](const AlertSheet::Alert& a) { said.push_back(a.title + ": " + a.message); });
  alerts().show("First", "one", {});
  alerts().show("Second", "two", {"Yes", "No"});
  alerts().showWaiting("Opening\u2026", "");
  alerts().endWaiting();
  frames(1);
  EXPECT_EQ(said, (std::vector<std::string>{"First: one"}));
  key(SDLK_RETURN);
  key(SDLK_RETURN, SDL_KEYUP);
  frames(1);
  EXPECT_EQ(said, (std::vector<std::string>{"First: one", "Second: two"}));
  key(SDLK_RETURN);
  key(SDLK_RETURN, SDL_KEYUP);
  frames(1);
  EXPECT_FALSE(sheet().active());
  alerts().showWaiting("Opening\u2026", "a.png");
  alerts().endWaiting();
  EXPECT_EQ(said.size(), 3u);
  EXPECT_EQ(said.back(), "Opening\u2026: a.png");
  sheet().setShownListener(nullptr);
}

TEST_F(AlertSheetTest, TheSheetIsOnTheScreenButNotInACapture) {
  alerts().show("Success", "Screen Capture Saved to Library", {});
  frames(2);
  const AlertSheet::Box panel = sheet().panelBox();
  const core::Letterbox& b = backend->letterbox();
  // A point of the panel between its title and its button row.
  const int px = static_cast<int>(b.offsetX + (panel.x + 8) * b.scale);
  const int py = static_cast<int>(b.offsetY + (panel.y + panel.h / 2) * b.scale);

  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  ASSERT_TRUE(backend->frameTarget().readRgb(rgb, w, h));
  const std::uint8_t* captured = &rgb[(static_cast<std::size_t>(py) * w + px) * 3];
  EXPECT_NEAR(captured[0], 26, 3);  // the board, as if there were no sheet
  EXPECT_NEAR(captured[1], 102, 3);
  EXPECT_NEAR(captured[2], 51, 3);

  // On the window: the light panel there, the board dimmed beside it.
  Uint8 shown[4] = {};
  SDL_Rect at{px, py, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(backend->renderer(), &at, SDL_PIXELFORMAT_RGBA32, shown, 4), 0);
  EXPECT_GT(shown[0], 225);
  EXPECT_GT(shown[1], 225);
  EXPECT_GT(shown[2], 225);
  SDL_Rect beside{static_cast<int>(b.offsetX + 20 * b.scale), py, 1, 1};
  ASSERT_EQ(SDL_RenderReadPixels(backend->renderer(), &beside, SDL_PIXELFORMAT_RGBA32, shown, 4),
            0);
  EXPECT_NEAR(shown[1], 102 * 0.6, 4);
}

TEST(AlertText, LongMessagesAreCutByCharacters) {
  EXPECT_EQ(cutText("short", 300), "short");
  EXPECT_EQ(cutText(std::string(300, 'a'), 300), std::string(300, 'a'));
  EXPECT_EQ(cutText(std::string(301, 'a'), 300), std::string(299, 'a') + "\xE2\x80\xA6");
  // Never inside a character: "é" is two bytes.
  std::string accents;
  for (int i = 0; i < 10; ++i) accents += "\xC3\xA9";
  EXPECT_EQ(cutText(accents, 4), "\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6");
}

}  // namespace
}  // namespace sdl2
