#include "startup/title_screen.h"

#include "board/board_scene.h"
#include "widgets/button.h"

namespace startup {

std::shared_ptr<TitleScreen> showTitle(core::Runtime& rt) {
  auto title = std::make_shared<TitleScreen>();
  core::Display& d = rt.display;
  const double cx = rt.content.width() / 2.0, cy = rt.content.height() / 2.0;

  rt.services.device.hideStatusBar();
  rt.services.device.setBackground(core::kWhite);

  title->titlePicture = d.newPicture(core::Handle{}, "images/tableiconlrg.jpg", 800, 800);
  d.get(title->titlePicture)->x = cx + 100;
  d.get(title->titlePicture)->y = cy + 80;
  d.get(title->titlePicture)->name = "titlePicture";

  core::ImageButtonOptions options;
  options.defaultFile = options.overFile = "images/transparent.gif";
  options.label = "Create New";
  options.labelColor = core::kBlack;
  options.fontSize = 36;
  options.onEvent = [&rt, title](core::TouchEvent& e) { onCreateNew(rt, *title, e); };
  title->createNewButton = core::newImageButton(rt, core::Handle{}, options);
  d.get(title->createNewButton)->x = cx;
  d.get(title->createNewButton)->y = cy + 50;
  d.get(title->createNewButton)->name = "createNewButton";

  title->poolballSound = rt.services.audio.load("poolball_hit.ogg");
  title->soundTimer = rt.after(100, [&rt, title] {
    title->soundTimer = 0;
    rt.services.audio.play(title->poolballSound);
  });
  return title;
}

void offerContinue(core::Runtime& rt, const std::shared_ptr<TitleScreen>& title,
                   std::function<void()> action) {
  if (title->left || title->continueButton) return;
  const double cx = rt.content.width() / 2.0, cy = rt.content.height() / 2.0;
  title->onContinue = std::move(action);
  core::ImageButtonOptions options;
  options.defaultFile = options.overFile = "images/transparent.gif";
  options.label = "Continue";
  options.labelColor = core::kBlack;
  options.fontSize = 36;
  options.onEvent = [&rt, title](core::TouchEvent& e) {
    if (e.phase != core::Phase::Ended || title->left) return;
    leaveTitle(rt, *title);
    if (title->onContinue) title->onContinue();
  };
  title->continueButton = core::newImageButton(rt, core::Handle{}, options);
  core::Object* o = rt.display.get(title->continueButton);
  o->x = cx;
  o->y = cy + 100;  // one line under "Create New"
  o->name = "continueButton";
}

void onCreateNew(core::Runtime& rt, TitleScreen& title, const core::TouchEvent& e) {
  if (e.phase != core::Phase::Ended || title.left) return;
  if (title.beforeCreateNew) title.beforeCreateNew();
  leaveTitle(rt, title);
  rt.scenes.gotoScene(board::kSceneName);
}

void leaveTitle(core::Runtime& rt, TitleScreen& title, bool pressed) {
  if (title.left) return;
  title.left = true;
  if (pressed) rt.services.console.print("Button was pressed and released");
  rt.display.remove(title.createNewButton);
  title.createNewButton = {};
  rt.display.remove(title.continueButton);
  title.continueButton = {};
  rt.display.remove(title.titlePicture);
  title.titlePicture = {};
  // The sound must never play after its release, nor be released while it
  // plays: a pending play is cancelled, a playing sound is stopped first.
  if (title.soundTimer) rt.timers.cancel(title.soundTimer);
  title.soundTimer = 0;
  rt.services.audio.stop(title.poolballSound);
  rt.services.audio.release(title.poolballSound);
  title.poolballSound = 0;
}

}  // namespace startup
