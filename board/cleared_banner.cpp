#include "board/cleared_banner.h"

#include "board/undo.h"
#include "widgets/button.h"

namespace board {

namespace {

constexpr double kWidth = 236;
constexpr double kHeight = 44;
constexpr double kButtonWidth = 72;
constexpr double kButtonHeight = 30;

}  // namespace

void buildClearedBanner(Board& b) {
  core::Display& d = b.display();
  b.clearedBanner = d.newGroup(b.view);
  core::Object* group = d.get(b.clearedBanner);
  group->name = "clearedBanner";
  group->visible = false;
  // Between the note's place at the centre and the tray, on every content area.
  const double x = b.cx, y = b.cy + 70;
  const Handle bar = d.newRect(b.clearedBanner, x, y, kWidth, kHeight);
  core::Object* o = d.get(bar);
  o->name = "clearedBar";
  o->fill() = {0.08, 0.08, 0.08, 0.85};
  o->cornerRadius() = 6;
  // Only its button takes touches: the board under the bar works as ever (a
  // stroke begun there is drawn beneath it, and its change takes it away).
  const Handle text =
      d.newText(b.clearedBanner, {kClearedText, core::FontFace::Bold, 15, 0}, x - 40, y);
  d.get(text)->name = "clearedText";
  d.get(text)->textColor() = core::kWhite;

  core::RoundedButtonOptions options;
  options.left = x + kWidth / 2 - kButtonWidth - 8;
  options.top = y - kButtonHeight / 2;
  options.width = kButtonWidth;
  options.height = kButtonHeight;
  options.cornerRadius = 4;
  options.label = "Undo";
  options.font = core::FontFace::Bold;
  options.labelColor = options.labelColorOver = {1, 0.84, 0.3, 1};
  options.fillColor = {1, 1, 1, 0.12};
  options.fillColorOver = {1, 1, 1, 0.3};
  options.strokeColor = options.strokeColorOver = {1, 0.84, 0.3, 0.8};
  options.strokeWidth = 1.5;
  // The touch that presses it is still down as it acts: the undo follows
  // at once after it.
  options.onRelease = [&b](core::TouchEvent&) { b.rt.after(0, [&b] { undoChange(b); }); };
  b.clearedUndoButton = core::newRoundedButton(b.rt, b.clearedBanner, options);
  d.get(b.clearedUndoButton)->name = "clearedUndo";
}

void showClearedBanner(Board& b) {
  core::Object* o = b.obj(b.clearedBanner);
  if (!o) return;
  o->visible = true;
  b.display().raise(b.clearedBanner);
  if (b.clearedTimer) b.rt.timers.cancel(b.clearedTimer);
  b.clearedTimer = b.rt.after(kClearedBannerMs, [&b] {
    b.clearedTimer = 0;
    hideClearedBanner(b);
  });
}

void hideClearedBanner(Board& b) {
  if (b.clearedTimer) b.rt.timers.cancel(b.clearedTimer);
  b.clearedTimer = 0;
  if (core::Object* o = b.obj(b.clearedBanner)) o->visible = false;
}

}  // namespace board
