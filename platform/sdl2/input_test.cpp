// Event translation: SDL events pushed through SDL's own queue, read back and
// translated as the main loop does, arrive as touches in content coordinates.
#include "input.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace sdl2 {
namespace {

using core::Phase;

// Fixture with SDL's video started once for the suite and, for each test, a hidden window, its
// viewport and a new translator. Tests build events with the static helpers and pass them to
// send(), which returns the touches made. The translator lives through the whole test, so a press
// left down in one step affects the next.
class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before SDL_Init, which is where SDL picks its video driver.
    testing::useHeadlessDrivers();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    openWindow(1024, 640);
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
  }
  // The viewport is made without a renderer, so window coordinates equal pixels and only the
  // letterbox of the 512 × 320 content matters. Opening and closing windows queues events of its
  // own; the flush at the end keeps them out of the test.
  void openWindow(int w, int h) {
    if (window) SDL_DestroyWindow(window);
    window = SDL_CreateWindow("input", 0, 0, w, h, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    vp = viewportOf(window, nullptr, 512, 320);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  }

  // Pushes `e` onto SDL's queue, drains the queue through the translator and
  // returns the touches made.
  std::vector<Touch> send(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    if (e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) {
      // Button and motion events have windowID at the same place in SDL's event union, so this one
      // write serves both.
      e.button.windowID = SDL_GetWindowID(window);
    }
    // SDL_PushEvent returns 1 when the event was queued, 0 when a filter dropped it and a negative
    // number on failure.
    EXPECT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    std::vector<Touch> out;
    SDL_Event got;
    while (SDL_PollEvent(&got)) {
      // Events of other types that SDL queued meanwhile are drained without being translated, so
      // neither the touches nor the offered list picks them up.
      if (got.type == e.type) input.translate(got, vp, out);
    }
    return out;
  }
  static SDL_Event button(Uint32 type, int x, int y, Uint32 which = 0, Uint8 b = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = b;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
  }
  static SDL_Event motion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
  }
  // Positions are fractions of the window, not pixels. The default touch device differs from
  // SDL_MOUSE_TOUCHID, so the finger counts as a real one.
  static SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    e.tfinger.pressure = 1;
    return e;
  }
  // Only the event code is set, as it is the one field of a window event that the translator
  // reads.
  static SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
  }

  SDL_Window* window = nullptr;
  Viewport vp;
  InputTranslator input;
};

// The scale is the smaller of the two ratios: for 800 × 600, 800 / 512 = 1.5625 against 600 / 320
// = 1.875. The content is then 320 × 1.5625 = 500 pixels high, which leaves 50 above and 50 below.
TEST_F(InputTest, MousePressLandsAtContentCoordinates) {
  // 512 × 320 content: on 1024 × 640 at scale 2 without bands; on 800 × 600 at
  // scale 1.5625 with 50-pixel bands above and below.
  struct Case {
    int windowW, windowH, x, y;
    double cx, cy;
  };
  const Case cases[] = {
      {1024, 640, 0, 0, 0, 0},
      {1024, 640, 512, 320, 256, 160},
      {1024, 640, 1023, 639, 511.5, 319.5},
      {800, 600, 400, 300, 256, 160},
      {800, 600, 0, 50, 0, 0},
      {800, 600, 400, 20, 256, -19.2},  // in the top band
      {800, 600, 800, 550, 512, 320},
  };
  for (const Case& c : cases) {
    openWindow(c.windowW, c.windowH);
    std::vector<Touch> down = send(button(SDL_MOUSEBUTTONDOWN, c.x, c.y));
    // The release also clears the way for the next case: with the button still down, its press
    // would give a Cancelled touch as well as the Began one.
    std::vector<Touch> up = send(button(SDL_MOUSEBUTTONUP, c.x, c.y));
    ASSERT_EQ(down.size(), 1u) << c.windowW << "x" << c.windowH << " at " << c.x << "," << c.y;
    EXPECT_EQ(down[0].phase, Phase::Began);
    EXPECT_EQ(down[0].id, 0);
    EXPECT_NEAR(down[0].x, c.cx, 1e-9);
    EXPECT_NEAR(down[0].y, c.cy, 1e-9);
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].phase, Phase::Ended);
  }
}

// The viewport is built by hand because viewportOf() without a renderer makes the window and
// drawable sizes equal, which would hide a missing conversion between them.
TEST_F(InputTest, HighDensityDrawableScalesWindowCoordinates) {
  // A window of 512 × 320 points drawn at 1024 × 640 pixels: content scale 2 on
  // the drawable, one content unit per window point.
  Viewport hidpi{512, 320, 1024, 640, core::letterbox(512, 320, 1024, 640)};
  // 100 × 1024 / 512 = 200 pixels, and 200 / 2 = 100 content units; likewise 50 becomes 100 pixels
  // and then 50.
  core::Point p = windowToContent(hidpi, 100, 50);
  EXPECT_DOUBLE_EQ(p.x, 100);
  EXPECT_DOUBLE_EQ(p.y, 50);
  // Fractions skip the window size: 0.5 × 1024 = 512 pixels gives 256, and 0.25 × 640 = 160 gives
  // 80.
  core::Point f = normalizedToContent(hidpi, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(f.x, 256);
  EXPECT_DOUBLE_EQ(f.y, 80);
}

// At scale 2 without bands the content position is half the window's, which a double holds
// exactly, so whole touches can be compared with ==.
TEST_F(InputTest, DragIsBeganMovedEndedAndOnlyWhileTheLeftButtonIsDown) {
  EXPECT_TRUE(send(motion(10, 10)).empty());  // hovering is no touch
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONDOWN, 10, 10, 0, SDL_BUTTON_RIGHT)).empty());
  EXPECT_EQ(send(button(SDL_MOUSEBUTTONDOWN, 100, 100)),
            (std::vector<Touch>{{Phase::Began, 50, 50, 0}}));
  EXPECT_EQ(send(motion(120, 140)), (std::vector<Touch>{{Phase::Moved, 60, 70, 0}}));
  EXPECT_EQ(send(button(SDL_MOUSEBUTTONUP, 130, 140)),
            (std::vector<Touch>{{Phase::Ended, 65, 70, 0}}));
  EXPECT_TRUE(send(motion(200, 200)).empty());
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONUP, 200, 200)).empty());  // no press to end
}

// No `offer` is set here, so it is the translator itself that drops these events.
TEST_F(InputTest, SyntheticDuplicatesAreDropped) {
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_TOUCH_MOUSEID)).empty());
  EXPECT_TRUE(send(motion(110, 100, SDL_TOUCH_MOUSEID)).empty());
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONUP, 110, 100, SDL_TOUCH_MOUSEID)).empty());
  EXPECT_TRUE(send(finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)).empty());
  EXPECT_EQ(input.fingersDown(), 0u);
  EXPECT_FALSE(input.mouseDown());
}

// SDL's id 42 sorts before 9001 in the translator's map, yet 9001 gets identity 1 because it went
// down first.
TEST_F(InputTest, FingersKeepSmallIdentitiesOfTheirOwn) {
  auto one = send(finger(SDL_FINGERDOWN, 9001, 0.5f, 0.5f));
  auto two = send(finger(SDL_FINGERDOWN, 42, 0.25f, 0.75f));
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(one[0], (Touch{Phase::Began, 256, 160, 1}));
  EXPECT_EQ(two[0], (Touch{Phase::Began, 128, 240, 2}));
  EXPECT_EQ(send(finger(SDL_FINGERMOTION, 9001, 0.75f, 0.5f)),
            (std::vector<Touch>{{Phase::Moved, 384, 160, 1}}));
  EXPECT_EQ(send(finger(SDL_FINGERUP, 9001, 0.75f, 0.5f)),
            (std::vector<Touch>{{Phase::Ended, 384, 160, 1}}));
  // The freed identity is the next one given out.
  auto three = send(finger(SDL_FINGERDOWN, 77, 0, 0));
  ASSERT_EQ(three.size(), 1u);
  // Finger 42 still holds identity 2, so 1 is the smallest free one.
  EXPECT_EQ(three[0].id, 1);
  EXPECT_TRUE(send(finger(SDL_FINGERMOTION, 5, 0, 0)).empty());  // never went down
}

// The mouse is cancelled at (70, 50), where the motion to (140, 100) left it, not at the press.
// The second round expects identity 1 again, which holds only if the first cancel released its
// finger.
TEST_F(InputTest, LosingFocusOrClosingCancelsWhatIsDown) {
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_CLOSE}) {
    send(button(SDL_MOUSEBUTTONDOWN, 100, 100));
    send(motion(140, 100));
    send(finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f));
    std::vector<Touch> out = send(windowEvent(what));
    EXPECT_EQ(out,
              (std::vector<Touch>{{Phase::Cancelled, 70, 50, 0}, {Phase::Cancelled, 256, 160, 1}}));
    EXPECT_FALSE(input.mouseDown());
    EXPECT_EQ(input.fingersDown(), 0u);
    // The release that arrives after the cancel finds no touch and must not add an Ended one.
    EXPECT_TRUE(send(button(SDL_MOUSEBUTTONUP, 140, 100)).empty());
  }
  EXPECT_TRUE(send(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)).empty());  // nothing down
}

TEST_F(InputTest, NoteBoxIsOfferedEventsFirstButNotTheRestOfABoardTouch) {
  std::vector<Uint32> offered;
  bool consume = true;
  input.offer = [&](const SDL_Event& e) {
    offered.push_back(e.type);
    return consume;
  };
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONDOWN, 100, 100)).empty());  // taken by the box
  // The press was consumed, so the board has no touch for this release to continue and the box is
  // shown it too.
  EXPECT_TRUE(send(button(SDL_MOUSEBUTTONUP, 100, 100)).empty());
  EXPECT_EQ(offered, (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}));

  consume = false;
  offered.clear();
  EXPECT_EQ(send(button(SDL_MOUSEBUTTONDOWN, 100, 100)).size(), 1u);  // declined: a touch
  // From here the box would swallow anything it is offered, so the Moved and Ended touches below
  // can only come from events that went past it.
  consume = true;
  // Once the board has the touch, its moves and release are not offered.
  EXPECT_EQ(send(motion(110, 100)).size(), 1u);
  EXPECT_EQ(send(button(SDL_MOUSEBUTTONUP, 110, 100)).size(), 1u);
  EXPECT_EQ(offered, (std::vector<Uint32>{SDL_MOUSEBUTTONDOWN}));
}

// The wheel scrolls where the pointer is: notches become content units, a
// flipped wheel scrolls the same way as the user's gesture, and the wheel SDL
// makes from touches is none.
TEST_F(InputTest, WheelGivesScrollingAtThePointer) {
  struct Case {
    float preciseY;
    Uint32 direction;
    Uint32 which;
    std::optional<double> dy;
  };
  const Case cases[] = {
      {1, SDL_MOUSEWHEEL_NORMAL, 0, -kWheelStep},
      {-2, SDL_MOUSEWHEEL_NORMAL, 0, 2 * kWheelStep},
      {0.5f, SDL_MOUSEWHEEL_FLIPPED, 0, kWheelStep / 2},
      {0, SDL_MOUSEWHEEL_NORMAL, 0, std::nullopt},
      {1, SDL_MOUSEWHEEL_NORMAL, SDL_TOUCH_MOUSEID, std::nullopt},
  };
  for (const Case& c : cases) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.which = c.which;
    e.wheel.preciseY = c.preciseY;
    e.wheel.y = static_cast<Sint32>(c.preciseY);
    e.wheel.direction = c.direction;
    e.wheel.mouseX = 200;
    e.wheel.mouseY = 100;
    const std::optional<Wheel> w = wheelOf(e, vp);
    ASSERT_EQ(w.has_value(), c.dy.has_value()) << c.preciseY;
    if (!w) continue;
    EXPECT_DOUBLE_EQ(w->dy, *c.dy);
    EXPECT_DOUBLE_EQ(w->x, 100);  // the 1024 x 640 window shows 512 x 320 at twice size
    EXPECT_DOUBLE_EQ(w->y, 50);
  }
  SDL_Event click = button(SDL_MOUSEBUTTONDOWN, 10, 10);
  EXPECT_FALSE(wheelOf(click, vp));
}

}  // namespace
}  // namespace sdl2
