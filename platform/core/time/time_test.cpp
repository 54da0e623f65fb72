/*
 * Tests timers, per-frame callbacks and tweens with the time passed in as plain numbers, so no
 * test waits on a clock. Timers and FrameCallbacks are driven directly; the rest goes through a
 * Runtime, whose frame() and advance() move everything on. Those tests declare the null backend
 * first, because the runtime is built from its services, and so the backend also outlives it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "null_services.h"
#include "runtime.h"
#include "time/frame_callbacks.h"
#include "time/timers.h"

namespace {

TEST(Timers, OneShotRepeatingZeroDelayAndCancel) {
  core::Timers t;
  std::vector<std::string> log;
  t.after(0, 0, [&] { log.push_back("zero"); });
  t.after(100, 0, [&] { log.push_back("once"); });
  core::TimerId rep = t.every(100, 0, [&] { log.push_back("rep"); });
  EXPECT_EQ(t.nextDue(), 0);
  t.runDue(0);
  EXPECT_EQ(log, (std::vector<std::string>{"zero"}));
  EXPECT_EQ(t.nextDue(), 100);
  t.runDue(99.9);
  EXPECT_EQ(log.size(), 1u);
  t.runDue(100);
  EXPECT_EQ(log, (std::vector<std::string>{"zero", "once", "rep"}));
  // Behind by three periods: fires once per period, with no limit.
  t.runDue(400);
  // The runs due at 200, 300 and 400 all happen in that one call and, with the one at 100, make 4.
  EXPECT_EQ(std::count(log.begin(), log.end(), "rep"), 4);
  EXPECT_EQ(t.nextDue(), 500);
  t.cancel(rep);
  EXPECT_EQ(t.nextDue(), std::numeric_limits<double>::infinity()) << "a cancelled timer is not due";
  t.runDue(10000);
  EXPECT_EQ(std::count(log.begin(), log.end(), "rep"), 4);
  EXPECT_EQ(t.count(), 0u);
}

TEST(Timers, CancelInsideOwnCallbackAndAddInCallback) {
  core::Timers t;
  int fired = 0, added = 0;
  core::TimerId self = 0;
  // Captures self by reference, since the id is known only once every() returns. Without the
  // cancel the timer would fire at 10, 20, 30, 40 and 50 in the first call.
  self = t.every(10, 0, [&] {
    ++fired;
    t.cancel(self);
    t.after(0, 10, [&] { ++added; });
  });
  t.runDue(50);
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(added, 0);  // started during this tick: waits for a later one
  t.runDue(50);
  EXPECT_EQ(added, 1);
}

// A follower runs on its period, but a loop at rest need only wake for it
// after a change; woken late it fires once and keeps its grid.
TEST(Timers, AFollowerIsDueAtRestOnlyAfterAChange) {
  core::Timers t;
  int polls = 0, once = 0;
  t.every(
      100, 0, [&] { ++polls; }, core::Duty::Follows);
  t.after(500, 0, [&] { ++once; });
  EXPECT_EQ(t.nextDueAtRest(), 100) << "new: it has not run yet";
  EXPECT_FALSE(t.runDue(100)) << "a follower firing is no change";
  EXPECT_EQ(polls, 1);
  EXPECT_EQ(t.nextDue(), 200);
  EXPECT_EQ(t.nextDueAtRest(), 500) << "only the one-shot timer";
  t.oweFollowers();
  EXPECT_EQ(t.nextDueAtRest(), 200);
  // Woken 800 ms late: the follower fires once, before the one-shot, which
  // is a change it owes a run for again.
  EXPECT_TRUE(t.runDue(1000));
  // One run stands for the nine periods from 200 to 1000.
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(once, 1);
  EXPECT_EQ(t.nextDue(), 1100) << "the first of its periods after the late tick";
  EXPECT_EQ(t.nextDueAtRest(), 1100);
  EXPECT_FALSE(t.runDue(1100));
  EXPECT_EQ(t.nextDueAtRest(), std::numeric_limits<double>::infinity());
}

TEST(Runtime, AFrameIsStirredByInputChangesAndAlwaysDutiesNotByFollowers) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  int follows = 0;
  rt.frames.add([&] { ++follows; }, core::Duty::Follows);
  rt.frame(0);
  EXPECT_TRUE(rt.stirredLastFrame()) << "the first frame";
  rt.frame(16);
  EXPECT_FALSE(rt.stirredLastFrame()) << "a follower alone";
  EXPECT_EQ(follows, 2) << "but it runs every frame the loop runs";
  struct Case {
    const char* what;
    std::function<void()> before;
  };
  const Case cases[] = {
      {"a touch", [&] { rt.touch(core::Phase::Began, 10, 10); }},
      {"a shortcut", [&] { rt.shortcut(core::Shortcut::Undo); }},
      {"a wheel", [&] { rt.wheel(10, 10, 1); }},
      {"a change the backend noted", [&] { rt.noteChange(); }},
      {"a timer that fires", [&] { rt.after(0, [] {}); }},
      {"an Always per-frame callback",
       [&] {
         const core::FrameCallbackId id = rt.frames.add([] {});
         // Takes the callback out again, or it would stir the later frames too and the at-rest
         // check would fail. The id is captured by value because the local is gone when the timer
         // fires.
         rt.after(0, [&rt, id] { rt.frames.remove(id); });
       }},
  };
  double now = 16;
  for (const Case& c : cases) {
    c.before();
    rt.frame(now += 16);
    EXPECT_TRUE(rt.stirredLastFrame()) << c.what;
    // This frame is left unchecked; rest is expected by the one after it.
    rt.frame(now += 16);
    rt.frame(now += 16);
    EXPECT_FALSE(rt.stirredLastFrame()) << "at rest again after " << c.what;
  }
}

TEST(FrameCallbacks, AddAndRemoveDuringAFrame) {
  core::FrameCallbacks f;
  std::vector<std::string> log;
  core::FrameCallbackId b = 0, c = 0;
  f.add([&] {
    log.push_back("a");
    f.remove(b);  // not yet run this frame: it does not run
    // The guard adds c in the first run only, as its id is nonzero from then on.
    if (!c) c = f.add([&] { log.push_back("c"); });
  });
  b = f.add([&] { log.push_back("b"); });
  f.run();
  EXPECT_EQ(log, (std::vector<std::string>{"a"}));
  f.run();
  EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c"}));
  f.remove(c);
  f.remove(999);
  // The first callback alone is left: b was erased at the end of the first run, and c is marked
  // dead, so it is not counted.
  EXPECT_EQ(f.count(), 1u);
}

TEST(Tweens, LandExactlyOnEndValuesAfterALargeStep) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  core::Handle h = rt.display.newRect(rt.display.stage(), 0, 0, 1, 1);
  rt.display.get(h)->alpha() = 0.1;
  rt.tweenTo(h, 200, {.alpha = 0.4, .xScale = 3, .yScale = {}});
  rt.frame(100);
  // Halfway through the 200 ms: alpha is 0.1 + 0.3 / 2 = 0.25 and xScale is 1 + 2 / 2 = 2.
  EXPECT_NEAR(rt.display.get(h)->alpha(), 0.25, 1e-12);
  EXPECT_NEAR(rt.display.get(h)->xScale(), 2, 1e-12);
  rt.frame(100000);
  // Compared exactly, so no rounding from the interpolation may remain. yScale was passed empty
  // and keeps its 1.
  EXPECT_EQ(rt.display.get(h)->alpha(), 0.4);
  EXPECT_EQ(rt.display.get(h)->xScale(), 3);
  EXPECT_EQ(rt.display.get(h)->yScale(), 1);
  EXPECT_EQ(rt.tweens.count(), 0u);
}

TEST(Tweens, RemovedTargetCancelsItsTweensAndLaterTweenWins) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  core::Display& d = rt.display;
  core::Handle a = d.newRect(d.stage(), 0, 0, 1, 1);
  core::Handle b = d.newRect(d.stage(), 0, 0, 1, 1);
  d.get(b)->alpha() = 0;
  rt.tweenTo(a, 200, {.alpha = 0});
  rt.tweenTo(b, 200, {.alpha = 0.4});
  rt.frame(50);
  rt.tweenTo(b, 200, {.alpha = 0});  // fade out before the fade in ended
  d.remove(a);
  EXPECT_EQ(rt.tweens.count(), 2u);
  // Both tweens of b are past their ends by now, 200 and 250; the one started later must decide,
  // giving 0 and not 0.4.
  rt.frame(300);
  EXPECT_EQ(d.get(b)->alpha(), 0);
  rt.frame(400);
  EXPECT_EQ(d.get(b)->alpha(), 0);
  EXPECT_EQ(rt.tweens.count(), 0u);
}

TEST(Runtime, AdvanceRunsFramesAtSixtyPerSecondAndFreesRemoved) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  int frames = 0;
  rt.frames.add([&] { ++frames; });
  rt.advance(1000);
  EXPECT_EQ(frames, 60);
  // A sixtieth of a second is no whole number of milliseconds, so the comparison allows for
  // rounding in the summed steps.
  EXPECT_DOUBLE_EQ(rt.now(), 1000);
  std::size_t before = rt.display.liveObjects();
  rt.display.remove(rt.display.newRect(rt.display.stage(), 0, 0, 1, 1));
  rt.advance(1);
  EXPECT_EQ(rt.display.liveObjects(), before);
}

}  // namespace
