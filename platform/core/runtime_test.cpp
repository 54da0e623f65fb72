#include "runtime.h"

#include <gtest/gtest.h>

#include "null_services.h"

namespace {

// After a reset the runtime is as it was made: nothing of what ran before can
// act again, and a new scene starts from scratch.
TEST(RuntimeReset, DropsEverythingButServicesContentAndClock) {
  nullsvc::Backend be;
  core::Runtime rt{be.services};
  rt.content = {320, 512, {}};
  int fired = 0, framesRun = 0, touches = 0, observed = 0, created = 0, wheels = 0;
  core::SceneHandlers scene;
  scene.create = [&](core::Handle view) {
    ++created;
    rt.display.newRect(view, 10, 10, 40, 40);
  };
  rt.scenes.add("s", scene);
  rt.scenes.gotoScene("s");
  core::Handle dot = rt.display.newCircle(core::Handle{}, 100, 100, 20);
  rt.display.get(dot)->touch() = [&](core::TouchEvent&) { return ++touches, true; };
  rt.router.addGlobalListener([&](core::TouchEvent&) { return ++touches, true; });
  rt.display.get(rt.display.stage())->touch() = [&](core::TouchEvent&) { return ++touches, true; };
  rt.every(10, [&] { ++fired; });
  rt.frames.add([&] { ++framesRun; });
  rt.tweenTo(dot, 500, {.alpha = 0});
  rt.observeTouches([&](core::Phase) { ++observed; });
  rt.addWheelListener([&](double, double, double) { ++wheels; });
  rt.touch(core::Phase::Began, 100, 100);  // a touch left down
  rt.wheel(100, 100, 40);
  ASSERT_EQ(wheels, 1);

  rt.advance(50);
  const double before = rt.now();
  const int firedBefore = fired, framesBefore = framesRun, touchesBefore = touches;
  rt.reset();
  EXPECT_EQ(rt.now(), before);
  EXPECT_EQ(rt.content.width(), 512);
  EXPECT_FALSE(rt.display.alive(dot));
  ASSERT_EQ(rt.display.get(rt.display.stage())->children().size(), 1u);  // the scene layer
  EXPECT_FALSE(rt.router.activeTouch());
  EXPECT_FALSE(rt.router.anyFocus());
  rt.advance(100);
  rt.touch(core::Phase::Began, 100, 100);
  rt.touch(core::Phase::Ended, 100, 100);
  rt.wheel(100, 100, 40);
  EXPECT_EQ(wheels, 1);
  EXPECT_EQ(fired, firedBefore);
  EXPECT_EQ(framesRun, framesBefore);
  EXPECT_EQ(touches, touchesBefore);
  EXPECT_EQ(observed, 1);
  EXPECT_EQ(rt.tweens.count(), 0u);
  // The scene is gone; one added again is created anew.
  EXPECT_EQ(rt.scenes.current(), "");
  rt.scenes.add("s", scene);
  rt.scenes.gotoScene("s");
  EXPECT_EQ(created, 2);
}

}  // namespace
