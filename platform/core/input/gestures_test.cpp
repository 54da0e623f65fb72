#include "input/gestures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "null_services.h"
#include "runtime.h"

namespace {

using core::GestureEvent;
using core::Phase;

// A runtime with one rectangle that takes the focus of the touch that begins
// on it (as a drag does), logging what reaches it, and a gesture listener
// keeping every gesture event.
struct GesturesFixture : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  core::Handle box;
  std::vector<std::string> routed;
  std::vector<GestureEvent> seen;
  std::vector<Phase> observed;

  void SetUp() override {
    core::Display& d = rt.display;
    box = d.newRect(d.stage(), 100, 100, 200, 200);
    d.get(box)->touch() = [this](core::TouchEvent& e) {
      static const char* names[] = {"began", "moved", "ended", "cancelled"};
      routed.push_back(std::string(names[static_cast<int>(e.phase)]) + " " + std::to_string(e.id) +
                       " at " + std::to_string(static_cast<int>(e.x)));
      if (e.phase == Phase::Began) rt.router.setFocus(e.target, e.id);
      if (core::isEnd(e.phase)) rt.router.setFocus(core::Handle{}, e.id);
      return true;
    };
    rt.gestures.addListener([this](const GestureEvent& e) { seen.push_back(e); });
    rt.observeTouches([this](Phase p) { observed.push_back(p); });
  }
  void at(Phase p, double x, double y, int id) { rt.touch(p, x, y, id); }
};

TEST_F(GesturesFixture, SecondFingerCancelsTheTouchAndTheFingersMoveTogether) {
  at(Phase::Began, 40, 50, 1);
  at(Phase::Moved, 60, 50, 1);
  at(Phase::Began, 100, 50, 2);  // the gesture starts: the touch is cancelled where it was
  EXPECT_EQ(routed,
            (std::vector<std::string>{"began 1 at 40", "moved 1 at 60", "cancelled 1 at 60"}));
  EXPECT_FALSE(rt.router.activeTouch());
  EXPECT_FALSE(rt.router.anyFocus());
  EXPECT_EQ(observed, (std::vector<Phase>{Phase::Began, Phase::Moved, Phase::Cancelled}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].phase, Phase::Began);
  EXPECT_TRUE(seen[0].regrouped);
  EXPECT_EQ(seen[0].fingers, 2);
  EXPECT_EQ(seen[0].centre, (core::Point{80, 50}));
  EXPECT_EQ(seen[0].span, 20);

  // Spread apart: neither finger reaches the router, the span grows.
  at(Phase::Moved, 20, 50, 1);
  at(Phase::Moved, 140, 50, 2);
  EXPECT_EQ(routed.size(), 3u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[2].regrouped);
  EXPECT_EQ(seen[2].centre, (core::Point{80, 50}));
  EXPECT_EQ(seen[2].span, 60);

  // One lifts: the other goes on as the gesture, not as a touch.
  at(Phase::Ended, 20, 50, 1);
  at(Phase::Moved, 150, 60, 2);
  EXPECT_EQ(seen[3].fingers, 1);
  EXPECT_TRUE(seen[3].regrouped);
  EXPECT_EQ(seen[4].centre, (core::Point{150, 60}));
  EXPECT_EQ(seen[4].span, 0);
  at(Phase::Ended, 150, 60, 2);
  EXPECT_EQ(seen.back().phase, Phase::Ended);
  EXPECT_EQ(seen.back().fingers, 0);
  EXPECT_EQ(seen.back().centre, (core::Point{150, 60}));
  EXPECT_EQ(seen.back().mostFingers, 2);
  EXPECT_EQ(routed.size(), 3u);
  EXPECT_EQ(observed.size(), 3u);  // the gesture's own events are no touches

  // Once every finger is up, a finger by itself is a touch again.
  at(Phase::Began, 30, 30, 2);
  at(Phase::Ended, 30, 30, 2);
  EXPECT_EQ(routed.back(), "ended 2 at 30");
  EXPECT_FALSE(rt.gestures.active());
}

// What the end of a gesture tells, from which a tap of several fingers is told
// apart from a pinch or a drag.
TEST_F(GesturesFixture, TheEndSummarisesTheGesture) {
  struct Step {
    Phase phase;
    double x, y;
    int id;
    double afterMs;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    Phase end;
    int most;
    double durationMs, travel;
  } cases[] = {
      {"a quick tap of two fingers",
       {{Phase::Began, 50, 50, 1, 0},
        {Phase::Began, 90, 50, 2, 30},
        {Phase::Moved, 91, 51, 2, 40},
        {Phase::Ended, 91, 51, 2, 40},
        {Phase::Ended, 50, 50, 1, 10}},
       Phase::Ended,
       2,
       90,
       std::hypot(1, 1)},
      {"a pinch, travel counted from where each finger landed",
       {{Phase::Began, 50, 50, 1, 0},
        {Phase::Moved, 40, 50, 1, 20},  // before the second finger: counts too
        {Phase::Began, 90, 50, 2, 20},
        {Phase::Moved, 150, 50, 2, 100},
        {Phase::Ended, 150, 50, 2, 0},
        {Phase::Ended, 40, 50, 1, 0}},
       Phase::Ended,
       2,
       100,
       60},
      {"three fingers, one after the other",
       {{Phase::Began, 10, 10, 1, 0},
        {Phase::Began, 20, 10, 2, 0},
        {Phase::Began, 30, 10, 3, 50},
        {Phase::Ended, 10, 10, 1, 50},
        {Phase::Ended, 20, 10, 2, 0},
        {Phase::Ended, 30, 10, 3, 0}},
       Phase::Ended,
       3,
       100,
       0},
      {"a finger cancelled (the window lost the focus)",
       {{Phase::Began, 10, 10, 1, 0},
        {Phase::Began, 20, 10, 2, 0},
        {Phase::Cancelled, 20, 10, 2, 10},
        {Phase::Ended, 10, 10, 1, 0}},
       Phase::Cancelled,
       2,
       10,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    seen.clear();
    for (const Step& s : c.steps) {
      rt.advance(s.afterMs);
      at(s.phase, s.x, s.y, s.id);
    }
    ASSERT_FALSE(seen.empty());
    const GestureEvent& end = seen.back();
    EXPECT_EQ(end.phase, c.end);
    EXPECT_EQ(end.mostFingers, c.most);
    EXPECT_NEAR(end.time - end.startTime, c.durationMs, 1e-6);
    EXPECT_NEAR(end.travel, c.travel, 1e-9);
    EXPECT_FALSE(rt.gestures.active());
    EXPECT_EQ(rt.gestures.fingersDown(), 0);
  }
}

TEST_F(GesturesFixture, ImpossibleEventsMoveNothingAndAnEndStillEnds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  at(Phase::Began, nan, 10, 1);  // no finger
  at(Phase::Began, 10, 10, 1);
  at(Phase::Began, 1e300, 10, 2);  // not a second finger
  EXPECT_FALSE(rt.gestures.active());
  at(Phase::Began, 50, 10, 2);
  ASSERT_TRUE(rt.gestures.active());
  const std::size_t before = seen.size();
  at(Phase::Moved, nan, nan, 2);
  at(Phase::Moved, 5, 5, 7);  // a finger that never landed
  at(Phase::Ended, 5, 5, 7);
  EXPECT_EQ(seen.size(), before);
  at(Phase::Ended, nan, 0, 2);  // ends where it last was
  at(Phase::Ended, 10, 10, 1);
  EXPECT_EQ(seen.back().phase, Phase::Ended);
  EXPECT_EQ(seen.back().travel, 0);
  EXPECT_FALSE(rt.gestures.active());

  // More fingers than are followed: the rest are dropped, and the gesture
  // still ends once the followed ones are up.
  for (int id = 1; id <= core::Gestures::kMostFingers + 3; ++id) at(Phase::Began, id, 0, id);
  EXPECT_EQ(rt.gestures.fingersDown(), core::Gestures::kMostFingers);
  for (int id = 1; id <= core::Gestures::kMostFingers; ++id) at(Phase::Ended, id, 0, id);
  EXPECT_FALSE(rt.gestures.active());
  EXPECT_EQ(seen.back().mostFingers, core::Gestures::kMostFingers);
}

TEST_F(GesturesFixture, ResetForgetsFingersAndListeners) {
  at(Phase::Began, 10, 10, 1);
  at(Phase::Began, 20, 10, 2);
  rt.reset();
  seen.clear();
  EXPECT_FALSE(rt.gestures.active());
  at(Phase::Began, 10, 10, 1);
  at(Phase::Began, 20, 10, 2);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
