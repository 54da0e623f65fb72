/*
 * Puts the title screen's objects on the stage, wires its buttons and takes it all down again.
 * showTitle creates one shared record whose handles, timer and sound the other functions work on;
 * offerContinue and offerSketches may add their plates to it later, while the title still shows.
 * Each button's way out ends in leaveTitle, which sets `left`; that flag turns late touches, late
 * offers and a second leave into no-ops. The callbacks keep the runtime by reference, so it must
 * outlive them.
 */
#include "startup/title_screen.h"

#include "board/board_scene.h"
#include "widgets/button.h"

namespace startup {

// On a 480 × 320 area the centre is (340, 240) and the box runs from (-60, -160) to (740, 640), so
// it covers the whole area.
core::Bounds titlePictureBox(double contentWidth, double contentHeight) {
  // 800 units square, its centre right of and below the content area's.
  const double x = contentWidth / 2.0 + 100, y = contentHeight / 2.0 + 80;
  return {x - 400, y - 400, x + 400, y + 400};
}

std::shared_ptr<TitleScreen> showTitle(core::Runtime& rt) {
  auto title = std::make_shared<TitleScreen>();
  core::Display& d = rt.display;
  const double cx = rt.content.width() / 2.0, cy = rt.content.height() / 2.0;

  rt.services.device.hideStatusBar();
  rt.services.device.setBackground(core::kWhite);

  // The picture reaches past the content area only so far; on a screen of
  // another shape the backdrop fills the bands with the floor its edges end in.
  title->titleBackdrop = d.newRect(core::Handle{}, 0, 0, 1, 1);
  d.get(title->titleBackdrop)->fill() = kTitleFloor;
  d.get(title->titleBackdrop)->name = "titleBackdrop";
  auto fit = [&rt, title] {
    // Looked up afresh on each run, as the handle is emptied when the title is left.
    core::Object* o = rt.display.get(title->titleBackdrop);
    if (!o) return;
    const core::Bounds screen = rt.screen();
    // An object's x and y are its centre: a screen from -61.2 to 631.2 gives x = 285 and a width
    // of 692.4.
    o->x = (screen.left + screen.right) / 2;
    o->y = (screen.top + screen.bottom) / 2;
    o->width() = screen.right - screen.left;
    o->height() = screen.bottom - screen.top;
  };
  // Fitted once right away, or the backdrop would stay 1 × 1 until the first frame callback.
  fit();
  // It only makes the backdrop follow the screen: an idle title sleeps.
  title->fitBackdrop = rt.frames.add(fit, core::Duty::Follows);

  const core::Bounds box = titlePictureBox(rt.content.width(), rt.content.height());
  title->titlePicture =
      d.newPicture(core::Handle{}, kTitlePicture, box.right - box.left, box.bottom - box.top);
  d.get(title->titlePicture)->x = (box.left + box.right) / 2;
  d.get(title->titlePicture)->y = (box.top + box.bottom) / 2;
  d.get(title->titlePicture)->name = "titlePicture";

  core::ImageButtonOptions options;
  options.defaultFile = options.overFile = kCreateNewPicture;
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
    // Zero means that no play is pending, so leaveTitle cancels only a timer that has not fired
    // yet.
    title->soundTimer = 0;
    rt.services.audio.play(title->poolballSound);
  });
  return title;
}

namespace {

// "Create New" lies on the light plate that the title picture draws for it;
// "Continue" and "Sketches" bring plates of their own like it, beneath: the
// same letters on the same look.
core::Handle titlePlate(core::Runtime& rt, const std::string& label, double left, double width,
                        core::ButtonAction act) {
  const double cy = rt.content.height() / 2.0;
  core::RoundedButtonOptions options;
  options.width = width;
  options.height = kPlateHeight;
  options.left = left;
  // Turns the row's centre into a top edge: on a 320-high area 160 + 125 - 32 = 253, so the plate
  // ends at 317, just inside.
  options.top = cy + kContinueBelow - kPlateHeight / 2;
  options.cornerRadius = 10;
  options.label = label;
  options.labelColor = options.labelColorOver = core::kBlack;
  options.fontSize = 36;
  options.fillColor = {0.97f, 0.98f, 0.98f, 1};
  options.fillColorOver = {0.82f, 0.83f, 0.85f, 1};
  options.strokeColor = options.strokeColorOver = {0.78f, 0.79f, 0.8f, 1};
  options.strokeWidth = 1;
  options.onEvent = std::move(act);
  return core::newRoundedButton(rt, core::Handle{}, options);
}

}  // namespace

void offerContinue(core::Runtime& rt, const std::shared_ptr<TitleScreen>& title,
                   std::function<void()> action) {
  // The first offer stands: a second one changes neither the button nor its action.
  if (title->left || title->continueButton) return;
  const double cx = rt.content.width() / 2.0;
  title->onContinue = std::move(action);
  // On a 480-wide area this plate spans 25 to 245 and "Sketches" 255 to 455, which leaves a gap of
  // 10.
  title->continueButton = titlePlate(rt, "Continue", cx + kContinueLeft, kPlateWidth,
                                     [&rt, title](core::TouchEvent& e) {
                                       if (e.phase != core::Phase::Ended || title->left) return;
                                       // The title is cleared before the action runs, so whatever
                                       // the action shows does not share the stage with it.
                                       leaveTitle(rt, *title);
                                       if (title->onContinue) title->onContinue();
                                     });
  rt.display.get(title->continueButton)->name = "continueButton";
}

void offerSketches(core::Runtime& rt, const std::shared_ptr<TitleScreen>& title,
                   std::function<void()> action) {
  if (title->left || title->sketchesButton) return;
  const double cx = rt.content.width() / 2.0;
  title->onSketches = std::move(action);
  title->sketchesButton = titlePlate(rt, "Sketches", cx + kSketchesLeft, kSketchesPlateWidth,
                                     [&rt, title](core::TouchEvent& e) {
                                       if (e.phase != core::Phase::Ended || title->left) return;
                                       // Passing false keeps the console line out: it is printed
                                       // for "Create New" and "Continue" only.
                                       leaveTitle(rt, *title, false);
                                       if (title->onSketches) title->onSketches();
                                     });
  rt.display.get(title->sketchesButton)->name = "sketchesButton";
}

void onCreateNew(core::Runtime& rt, TitleScreen& title, const core::TouchEvent& e) {
  if (e.phase != core::Phase::Ended || title.left) return;
  // On false `left` stays unset, so the buttons still work and a later createNew() can go through.
  if (title.beforeCreateNew && !title.beforeCreateNew()) return;
  createNew(rt, title);
}

void createNew(core::Runtime& rt, TitleScreen& title) {
  // Needed although leaveTitle checks too: a delayed call, after "Continue" has already left the
  // title, would otherwise still switch the scene.
  if (title.left) return;
  leaveTitle(rt, title);
  rt.scenes.gotoScene(board::kSceneName);
}

void leaveTitle(core::Runtime& rt, TitleScreen& title, bool pressed) {
  if (title.left) return;
  // Set before anything is removed, so a repeated call cannot release the sound twice.
  title.left = true;
  if (pressed) rt.services.console.print("Button was pressed and released");
  rt.display.remove(title.createNewButton);
  title.createNewButton = {};
  rt.display.remove(title.continueButton);
  title.continueButton = {};
  rt.display.remove(title.sketchesButton);
  title.sketchesButton = {};
  rt.display.remove(title.titlePicture);
  title.titlePicture = {};
  rt.frames.remove(title.fitBackdrop);
  title.fitBackdrop = 0;
  rt.display.remove(title.titleBackdrop);
  title.titleBackdrop = {};
  // The sound must never play after its release, nor be released while it
  // plays: a pending play is cancelled, a playing sound is stopped first.
  if (title.soundTimer) rt.timers.cancel(title.soundTimer);
  title.soundTimer = 0;
  rt.services.audio.stop(title.poolballSound);
  rt.services.audio.release(title.poolballSound);
  title.poolballSound = 0;
}

}  // namespace startup
