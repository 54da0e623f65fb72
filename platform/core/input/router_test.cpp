#include "input/router.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_services.h"
#include "runtime.h"

namespace {

using core::Handle;
using core::Phase;
using core::TouchEvent;

// Fixture: on the stage, a group offset by (100, 0) and scaled 2 holding `low`
// and `mid` (overlapping), a `top` rectangle above the group, a `hidden` one on
// top of everything, and `plain`, a rectangle with no listener, in the group.
struct RouterFixture : ::testing::Test {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  core::Display& d = rt.display;
  Handle group, low, mid, plain, top, hidden;
  std::vector<std::string> log;
  std::vector<std::string> handles;  // names whose listener reports handled

  core::TouchListener listener(const std::string& name) {
    return [this, name](TouchEvent& e) {
      log.push_back(name);
      EXPECT_EQ(d.get(e.target)->name, name == "global" ? "stage" : name);
      return std::find(handles.begin(), handles.end(), name) != handles.end();
    };
  }

  Handle rect(Handle parent, const std::string& name, double cx, double cy, double w, double h,
              bool withListener = true) {
    Handle r = d.newRect(parent, cx, cy, w, h);
    d.get(r)->name = name;
    if (withListener) d.get(r)->touch() = listener(name);
    return r;
  }

  void SetUp() override {
    group = d.newGroup(d.stage());
    d.get(group)->name = "group";
    d.get(group)->x = 100;
    d.get(group)->xScale() = d.get(group)->yScale() = 2;
    d.get(group)->touch() = listener("group");
    low = rect(group, "low", 10, 10, 20, 20);  // stage x 100..140, y 0..40
    plain = rect(group, "plain", 15, 15, 10, 10, false);
    mid = rect(group, "mid", 20, 20, 20, 20);       // stage x 120..160, y 20..60
    top = rect(d.stage(), "top", 140, 40, 20, 20);  // stage x 130..150, y 30..50
    hidden = rect(d.stage(), "hidden", 130, 30, 200, 200);
    d.get(hidden)->visible = false;
    d.get(d.stage())->touch() = listener("stage");
    rt.router.addGlobalListener(listener("global"));
  }

  std::vector<std::string> tap(double x, double y, int id = 0) {
    log.clear();
    rt.touch(Phase::Began, x, y, id);
    auto began = log;
    rt.touch(Phase::Ended, x, y, id);
    return began;
  }
};

TEST_F(RouterFixture, RoutingOrderAndStopAtHandled) {
  d.get(d.stage())->name = "stage";
  struct Case {
    double x, y;
    std::vector<std::string> handled;
    std::vector<std::string> expected;
  } cases[] = {
      // under top, mid, plain and low: topmost first, then beneath, then the group
      {135, 35, {}, {"top", "mid", "low", "group", "stage", "global"}},
      {135, 35, {"mid"}, {"top", "mid"}},
      {135, 35, {"group"}, {"top", "mid", "low", "group"}},
      {135, 35, {"stage"}, {"top", "mid", "low", "group", "stage"}},
      // the plain rectangle without a listener, between mid and low, stops nothing
      {125, 25, {}, {"mid", "low", "group", "stage", "global"}},
      {105, 5, {}, {"low", "group", "stage", "global"}},
      // nothing under the finger but the (hidden) big rectangle
      {300, 200, {}, {"stage", "global"}},
  };
  for (const auto& c : cases) {
    handles = c.handled;
    EXPECT_EQ(tap(c.x, c.y), c.expected) << c.x << "," << c.y;
  }
}

TEST_F(RouterFixture, HiddenObjectsAndHiddenGroupsReceiveNothing) {
  d.get(group)->visible = false;
  EXPECT_EQ(tap(135, 35), (std::vector<std::string>{"top", "stage", "global"}));
  EXPECT_EQ(tap(105, 5), (std::vector<std::string>{"stage", "global"}));
}

TEST_F(RouterFixture, RotatedAndScaledHitTest) {
  // `top` rotated 45 degrees: its corner region at (148, 48) is no longer covered,
  // while (140, 27) (above its old top edge) now is.
  d.get(top)->rotation() = 45;
  EXPECT_FALSE(d.hitsShape(top, {148, 48}));
  EXPECT_TRUE(d.hitsShape(top, {140, 27}));
  // The group's scale doubles its children: low (local 0..20) covers stage 100..140.
  EXPECT_TRUE(d.hitsShape(low, {139, 39}));
  EXPECT_FALSE(d.hitsShape(low, {141, 20}));
}

TEST_F(RouterFixture, FocusPerTouchAndForAll) {
  handles = {"low", "mid", "top"};
  // low takes the focus of touch 0 at its begin; moves anywhere go to it only
  d.get(low)->touch() = [this](TouchEvent& e) {
    log.push_back("low");
    if (e.phase == Phase::Began) rt.router.setFocus(e.target, e.id);
    if (core::isEnd(e.phase)) rt.router.setFocus(Handle{}, e.id);
    return false;  // not handled: focused events go on to the global listeners only
  };
  log.clear();
  rt.touch(Phase::Began, 105, 5, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"low", "group", "stage", "global"}));
  log.clear();
  rt.touch(Phase::Moved, 145, 45, 0);  // over `top`, but the focus holder gets it
  rt.touch(Phase::Ended, 145, 45, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"low", "global", "low", "global"}));
  EXPECT_FALSE(rt.router.anyFocus());

  // focus for all touches, held by the stage
  rt.router.setFocus(d.stage());
  log.clear();
  rt.touch(Phase::Began, 145, 45, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"stage", "global"}));
  rt.touch(Phase::Ended, 145, 45, 3);
  rt.router.releaseFocus(3);
  EXPECT_FALSE(rt.router.anyFocus());
}

TEST_F(RouterFixture, SecondFingerIgnoredWhileOneIsDown) {
  handles = {"top"};
  log.clear();
  core::Router& r = rt.router;
  r.dispatch(Phase::Began, 145, 45, 1, 0);
  r.dispatch(Phase::Began, 145, 45, 2, 0);
  r.dispatch(Phase::Moved, 145, 45, 2, 0);
  r.dispatch(Phase::Ended, 145, 45, 2, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"top"}));
  r.dispatch(Phase::Ended, 145, 45, 1, 0);
  r.dispatch(Phase::Began, 145, 45, 2, 0);  // once the first ended, the second may begin
  EXPECT_EQ(log, (std::vector<std::string>{"top", "top", "top"}));
}

TEST_F(RouterFixture, RemovingDuringDispatch) {
  // `top` removes `mid` (next in line) and itself: the snapshot skips the dead.
  d.get(top)->touch() = [this](TouchEvent& e) {
    log.push_back("top");
    d.remove(mid);
    d.remove(e.target);
    return false;
  };
  EXPECT_EQ(tap(135, 35), (std::vector<std::string>{"top", "low", "group", "stage", "global"}));
  EXPECT_FALSE(d.alive(top));
  EXPECT_FALSE(d.alive(mid));

  // A focus holder removed mid-touch: later events are routed by hit test again.
  d.get(low)->touch() = [this](TouchEvent& e) {
    log.push_back("low");
    if (e.phase == Phase::Began) rt.router.setFocus(e.target, e.id);
    return true;
  };
  log.clear();
  rt.touch(Phase::Began, 105, 5, 0);
  d.remove(low);
  EXPECT_FALSE(rt.router.anyFocus());
  rt.touch(Phase::Moved, 105, 5, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"low", "stage", "global"}));
  rt.touch(Phase::Ended, 105, 5, 0);
}

TEST_F(RouterFixture, ImpossibleCoordinatesAreDroppedButStillEndTheTouch) {
  std::vector<Phase> phases;
  d.get(top)->touch() = [&](TouchEvent& e) {
    phases.push_back(e.phase);
    if (e.phase == Phase::Began) rt.router.setFocus(e.target, e.id);
    if (core::isEnd(e.phase)) rt.router.setFocus(Handle{}, e.id);
    EXPECT_TRUE(std::isfinite(e.x) && std::abs(e.x) < 1e6);
    return true;
  };
  log.clear();
  rt.touch(Phase::Began, std::nan(""), 5, 0);
  rt.touch(Phase::Began, 1e308 * 10, 5, 0);
  rt.touch(Phase::Began, 5e6, 5, 0);
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(rt.router.activeTouch());

  rt.touch(Phase::Began, 135, 35, 0);
  rt.touch(Phase::Moved, std::nan(""), 35, 0);  // dropped
  rt.touch(Phase::Moved, 136, -1e300, 0);       // dropped
  rt.touch(Phase::Ended, std::nan(""), 1, 0);   // ends the touch where it last was
  EXPECT_EQ(phases, (std::vector<Phase>{Phase::Began, Phase::Cancelled}));
  EXPECT_FALSE(rt.router.activeTouch());
  EXPECT_FALSE(rt.router.anyFocus());
  // Far but possible coordinates are routed like any other.
  EXPECT_EQ(tap(1e5, -1e5), (std::vector<std::string>{"stage", "global"}));
}

}  // namespace
