#include "board/shot_lines.h"

#include "board/sketch_document.h"

namespace board {

namespace {

constexpr double kShotLineWidth = 4;
constexpr core::Color kShotLineColor{0, 0.3, 0.3, 50.0 / 255.0};
constexpr double kFadeMs = 200;
constexpr double kShownAlpha = 0.4;
constexpr double kSpinPerFrame = 4;  // degrees

void moveTarget(Board& b, core::Point p) {
  if (core::Object* o = b.obj(b.targetSpin)) {
    o->x = p.x;
    o->y = p.y;
  }
}

// The spin of the target while a line is drawn. Its rotation is never reset,
// so each line's spin goes on from where the previous one stopped.
void spinTarget(Board& b) {
  if (core::Object* o = b.obj(b.targetSpin)) o->rotation() += kSpinPerFrame;
}

void endShot(Board& b);

void beginShot(Board& b, core::TouchEvent& e) {
  if (b.stageIsFocus) endShot(b);  // an earlier touch whose end never came
  b.rt.router.setFocus(e.target, e.id);
  b.stageIsFocus = true;
  b.shotTouchId = e.id;
  const core::Point p = b.onTable(e);
  moveTarget(b, p);
  b.initialEventX = p.x;
  b.initialEventY = p.y;
  b.startRotation = b.rt.frames.add([&b] { spinTarget(b); });
  b.rt.tweenTo(b.targetSpin, kFadeMs, {.alpha = kShownAlpha});
  b.myLine = Handle{};  // the previous touch's line stays where it was committed
}

Handle newShotLine(Board& b, Handle parent, core::Point from, core::Point to) {
  Handle h = b.display().newLine(parent, from, to);
  core::Object* o = b.obj(h);
  o->name = "shotLine";
  o->strokeColor() = kShotLineColor;
  o->strokeWidth() = kShotLineWidth;
  return h;
}

void moveShot(Board& b, core::TouchEvent& e) {
  b.display().remove(b.myLine);  // ignores a cleared handle
  const core::Point p = b.onTable(e);
  moveTarget(b, p);
  // At the most lines a document holds, the target still spins under the
  // finger but no line is laid; the end of the touch tells why.
  const core::Object* layer = b.peek(b.shotLineLayer);
  if (layer && layer->children().size() >= b.limits.shotLines) {
    b.myLine = Handle{};
    tellAtTouchEnd(b.lineNotice, "Sketch Full",
                   "This sketch holds as many shot lines as it can. Undo a line to lay more.");
    return;
  }
  // Made last in tableLayer, so that it lies above the balls and the strokes.
  b.myLine = newShotLine(b, b.tableLayer, {b.initialEventX, b.initialEventY}, p);
}

// Ends the line in progress: the target fades out, the temporary line (if the
// finger moved) goes into shotLineLayer for good, the focus is given back if the stage
// still holds it for this touch, and the spin stops.
void endShot(Board& b) {
  // A later tween wins over an earlier one on the same object, so this fade
  // overrides a fade-in that is still running.
  b.rt.tweenTo(b.targetSpin, kFadeMs, {.alpha = 0, .xScale = 1, .yScale = 1});
  // shotLineLayer stands at the origin of tableLayer at scale 1: the line keeps
  // its place on the board.
  // A committed line never changes again: it is marked settled.
  if (core::Object* line = b.obj(b.myLine)) {
    b.display().insert(b.shotLineLayer, b.myLine);
    b.display().settle(line->self);
  }
  core::Router& router = b.rt.router;
  if (router.focusOf(b.shotTouchId) == b.display().stage()) {
    router.setFocus(Handle{}, b.shotTouchId);
  }
  b.stageIsFocus = false;
  b.rt.frames.remove(b.startRotation);
  b.startRotation = 0;
}

}  // namespace

void makeTargetSpin(Board& b) {
  b.targetSpin = b.rt.newPictureOwnSize(b.tableLayer, "images/target.png");
  core::Object* o = b.obj(b.targetSpin);
  o->name = "targetSpin";
  // The rack place of the solid cue ball.
  o->x = b.cx + 130;
  o->y = b.cy + 130;
  o->alpha() = 0;
  o->rotation() = 0;
}

void registerCueShot(Board& b) {
  core::Display& d = b.display();
  d.get(d.stage())->touch() = [&b](core::TouchEvent& e) { return cueShot(b, e); };
  b.rt.observeTouches([&b](core::Phase phase) {
    if (phase == core::Phase::Ended || phase == core::Phase::Cancelled) {
      showNoticeAfterTouch(b, b.lineNotice);
    }
  });
}

bool cueShot(Board& b, core::TouchEvent& e) {
  if (!b.state.shotLinesEnabled) {
    // A line whose touch outlived the line mode ends at the first event that
    // reaches here, as its end would have ended it; the event still passes on.
    if (b.stageIsFocus) endShot(b);
    return false;
  }
  switch (e.phase) {
    case core::Phase::Began:
      beginShot(b, e);
      break;
    case core::Phase::Moved:
      if (b.stageIsFocus) moveShot(b, e);
      break;
    case core::Phase::Ended:
    case core::Phase::Cancelled:
      if (b.stageIsFocus) endShot(b);
      break;
  }
  return true;
}

void undoLines(Board& b) {
  b.display().removeLastChild(b.shotLineLayer);  // nothing when there are no lines
}

Handle restoreShotLine(Board& b, core::Point from, core::Point to) {
  Handle h = newShotLine(b, b.shotLineLayer, from, to);
  b.display().settle(h);
  return h;
}

void endInterruptedShot(Board& b) {
  if (b.stageIsFocus && !b.state.shotLinesEnabled) endShot(b);
}

}  // namespace board
