/*
 * Drives a rounded button, an image button and the scene manager through a runtime built on the
 * null services. The button tests send touches as a phase and a position, then read back fills,
 * callback results and the router's focus, where leftover focus would mean a finished touch was
 * still held. The scene test gathers the callbacks of both scenes in one log and compares the
 * whole order.
 */
#include "widgets/button.h"

#include <gtest/gtest.h>

#include "null_services.h"
#include "scene/scene_manager.h"

namespace {

using core::Phase;

struct ButtonFixture : ::testing::Test {
  // Must stay ahead of rt: members are initialised in declaration order, and rt is built from
  // backend.services.
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  int released = 0;
  std::vector<Phase> phases;
};

TEST_F(ButtonFixture, ActsOnReleaseOverTheButtonOnly) {
  core::RoundedButtonOptions options;
  options.left = 100;
  options.top = 100;
  options.width = 200;
  options.height = 40;
  options.fillColor = {0, 0, 0, 0.6};
  options.fillColorOver = {1, 0, 0, 1};
  options.onRelease = [&](core::TouchEvent&) { ++released; };
  core::Handle b = core::newRoundedButton(rt, rt.display.stage(), options);
  core::Handle face = rt.display.get(b)->children()[0];
  // The options give the top-left corner, while the object's position is its centre: 100 + 200 / 2
  // = 200 and 100 + 40 / 2 = 120.
  EXPECT_EQ(rt.display.get(b)->x, 200);
  EXPECT_EQ(rt.display.get(b)->y, 120);

  rt.touch(Phase::Began, 150, 110);
  EXPECT_EQ(rt.display.get(face)->fill(), (core::Color{1, 0, 0, 1}));  // pressed look
  rt.touch(Phase::Moved, 500, 500);
  EXPECT_EQ(rt.display.get(face)->fill(), (core::Color{0, 0, 0, 0.6}));
  rt.touch(Phase::Ended, 500, 500);  // lifted outside: no action
  EXPECT_EQ(released, 0);
  EXPECT_FALSE(rt.router.anyFocus());

  // Leaving the button does not end the press: (290, 135) lies within 100 to 300 across and 100 to
  // 140 down, so this lift counts.
  rt.touch(Phase::Began, 150, 110);
  rt.touch(Phase::Moved, 500, 500);
  rt.touch(Phase::Moved, 290, 135);  // back over it
  rt.touch(Phase::Ended, 290, 135);
  EXPECT_EQ(released, 1);

  rt.touch(Phase::Began, 150, 110);
  rt.touch(Phase::Cancelled, 150, 110);  // a cancel never acts
  EXPECT_EQ(released, 1);
  EXPECT_FALSE(rt.router.anyFocus());
}

TEST_F(ButtonFixture, EveryPhaseCallbackMayRemoveTheButton) {
  backend.pictures.sizes["images/t.gif"] = {240, 60};
  // Built whole rather than assigned member by member: GCC 12 at -O3 warns of
  // an uninitialised read when a short string is assigned into the record.
  core::ImageButtonOptions options{
      .defaultFile = "images/t.gif", .overFile = "images/t.gif", .label = "Go"};
  core::Handle b;
  // Captured by reference because b gets its handle only after this callback is built; a copy
  // would keep the empty handle.
  options.onEvent = [&](core::TouchEvent& e) {
    phases.push_back(e.phase);
    if (e.phase == Phase::Ended) rt.display.remove(b);
  };
  b = core::newImageButton(rt, core::Handle{}, options);
  rt.display.get(b)->x = 256;
  rt.display.get(b)->y = 210;
  // A 240 wide picture centred on 256 starts at 136, so 137 is just inside. With the 32 by 32
  // fallback size this press would miss.
  rt.touch(Phase::Began, 256 - 119, 210);  // the touch area is the picture's size
  rt.touch(Phase::Moved, 300, 230);
  rt.touch(Phase::Ended, 300, 230);
  EXPECT_EQ(phases, (std::vector<Phase>{Phase::Began, Phase::Moved, Phase::Ended}));
  EXPECT_FALSE(rt.display.alive(b));
  EXPECT_FALSE(rt.router.anyFocus());
  rt.advance(20);
}

TEST(SceneManager, CreateShowHideOrderAndViewsBeneathStageObjects) {
  nullsvc::Backend backend;
  core::Runtime rt(backend.services);
  std::vector<std::string> log;
  core::Handle overlay = rt.display.newRect(core::Handle{}, 0, 0, 1, 1);
  // The name is captured by value because the callbacks outlive this call; the log is shared by
  // reference.
  auto handlers = [&](std::string n) {
    core::SceneHandlers h;
    h.create = [&log, n](core::Handle) { log.push_back(n + ":create"); };
    h.show = [&log, n](core::ScenePhase p, core::Handle) {
      log.push_back(n + (p == core::ScenePhase::Will ? ":show-will" : ":show-did"));
    };
    h.hide = [&log, n](core::ScenePhase p, core::Handle) {
      log.push_back(n + (p == core::ScenePhase::Will ? ":hide-will" : ":hide-did"));
    };
    return h;
  };
  rt.scenes.add("one", handlers("one"));
  rt.scenes.add("two", handlers("two"));
  rt.scenes.gotoScene("one");
  rt.scenes.gotoScene("one");  // already there
  rt.scenes.gotoScene("nowhere");
  rt.scenes.gotoScene("two");
  // The new scene is created before the old one hides, and shows only after the old one has
  // finished hiding.
  EXPECT_EQ(log, (std::vector<std::string>{"one:create", "one:show-will", "one:show-did",
                                           "two:create", "one:hide-will", "one:hide-did",
                                           "two:show-will", "two:show-did"}));
  EXPECT_EQ(rt.scenes.current(), "two");
  // The scene layer stays beneath objects made on the stage before it.
  EXPECT_EQ(rt.display.indexInParent(rt.scenes.sceneLayer()), 0);
  EXPECT_GT(rt.display.indexInParent(overlay), 0);
}

}  // namespace
