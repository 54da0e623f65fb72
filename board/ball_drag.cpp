#include "board/ball_drag.h"

#include <algorithm>

namespace board {

namespace {

constexpr core::Color kGuideColor{0.8, 0.8, 0.8, 0.2};
constexpr const char* kAimingDotId = "aimingDotID";

// Each guide is a fixed segment from its reference end; placing it moves it whole.
Handle makeGuide(Board& b, Handle parent, const char* name, core::Point reach) {
  Handle h = b.display().newLine(parent, {0, 0}, reach);
  core::Object* o = b.obj(h);
  o->name = name;
  o->strokeColor() = kGuideColor;
  o->strokeWidth() = 1;
  o->visible = false;
  return h;
}

void place(Board& b, Handle h, double x, double y) {
  if (core::Object* o = b.obj(h)) {
    o->x = x;
    o->y = y;
  }
}

void setVisible(Board& b, Handle h, bool visible) {
  if (core::Object* o = b.obj(h)) o->visible = visible;
}

void showGuides(Board& b, bool visible) {
  for (Handle h : {b.guideHorizontal, b.guideVertical, b.line45, b.line135}) {
    setVisible(b, h, visible);
  }
}

// Wholly off screen, whatever the content area: until the first move of a drag
// nothing of them shows.
void parkGuides(Board& b) {
  place(b, b.guideHorizontal, 0, -1000);
  place(b, b.guideVertical, -1000, -1000);
  place(b, b.line45, -1000, -1000);
  place(b, b.line135, -1000, -1000);
}

// The horizontal and vertical guides start 600 before the centre and run 3400
// past it, so they cross the whole screen for any ball on it; the diagonals have
// their middles on the centre.
void layGuidesThrough(Board& b, double x, double y) {
  place(b, b.guideHorizontal, x - 600, y);
  place(b, b.guideVertical, x, y - 600);
  place(b, b.line45, x - 250, y + 250);
  place(b, b.line135, x - 250, y - 250);
}

// Whether an object's centre shows inside the content area, the part of the
// screen that the letterbox shows whole at every window shape. In the zoomed
// view that is the part of the table layer that the pan puts on the screen.
bool centreOnScreen(Board& b, Handle h) {
  const core::Point at = b.display().worldTransform(h).apply({0, 0});
  return at.x >= 0 && at.x <= b.contentWidth && at.y >= 0 && at.y <= b.contentHeight;
}

}  // namespace

void buildGuides(Board& b) {
  b.guideHorizontal = makeGuide(b, b.guideHolder, "guideHorizontal", {4000, 0});
  b.guideVertical = makeGuide(b, Handle{}, "guideVertical", {0, 4000});
  b.line45 = makeGuide(b, Handle{}, "line45", {500, -500});
  b.line135 = makeGuide(b, Handle{}, "line135", {500, 500});
}

void buildGrid(Board& b) {
  b.gridImage = b.display().newPicture(b.tableLayer, "images/grid.png", 2000, 1250);
  core::Object* o = b.obj(b.gridImage);
  o->name = "gridImage";
  o->x = b.cx;
  o->y = b.cy;
  o->alpha() = 0.2;
  o->visible = false;
}

void buildAimIndicator(Board& b) {
  core::Display& d = b.display();
  b.aimImage = d.newPicture(b.aimLayer, "images/aim-1a.png", 56, 56);
  core::Object* aim = b.obj(b.aimImage);
  aim->name = "aimImage";
  aim->x = b.cx + 180;
  aim->y = b.cy + 140;
  aim->alpha() = 0.5;

  b.aimingDot = d.newPicture(b.aimLayer, "images/aimingDot.png", 56, 56);
  core::Object* dot = b.obj(b.aimingDot);
  dot->name = "aimingDot";
  dot->x = b.cx + 180;
  dot->y = b.cy + 145;
  dot->alpha() = 0.8;
  dot->tint() = {0, 0, 0, 1};  // black, keeping the picture's transparency

  b.aimingDotRecord = Draggable{};
  b.aimingDotRecord.obj = b.aimingDot;
  b.aimingDotRecord.id = kAimingDotId;
  b.aimingDotRecord.src = "images/aimingDot.png";
  b.aimingDotRecord.isPositionLegal = true;
  dot->touch() = [&b](core::TouchEvent& e) { return dragBall(b, e); };
}

void attachBallListeners(Board& b) {
  for (Draggable& ball : b.balls) {
    if (core::Object* o = b.obj(ball.obj)) {
      o->touch() = [&b](core::TouchEvent& e) { return dragBall(b, e); };
    }
  }
}

bool dragBall(Board& b, core::TouchEvent& e) {
  Draggable* d = b.draggableOf(e.target);
  core::Object* o = b.obj(e.target);
  if (!d || !o) return false;
  // Locked balls let the touch go on to the drawing listeners; the dot never locks.
  if (b.state.ballsLocked && d->id != kAimingDotId) return false;
  const bool zoomed = b.state.zoomLevel == 2;

  switch (e.phase) {
    case core::Phase::Began:
      // Within its own layer: a ball over everything on the table, the dot over
      // the aim picture. The raise outlasts the drag.
      b.display().raise(e.target);
      b.rt.router.setFocus(e.target, e.id);
      d->isFocus = true;
      // A touch that ends without a move leaves the object where it is.
      d->validX = o->x;
      d->validY = o->y;
      // In the zoomed view the table layer is drawn at twice size, so the offset
      // is taken against the doubled position and moves are halved below.
      if (zoomed) {
        d->x0 = e.x - 2 * o->x;
        d->y0 = e.y - 2 * o->y;
        setVisible(b, b.gridImage, true);
      } else {
        d->x0 = e.x - o->x;
        d->y0 = e.y - o->y;
      }
      showGuides(b, true);
      parkGuides(b);
      break;

    case core::Phase::Moved:
      if (!d->isFocus) break;
      if (zoomed) {
        o->x = (e.x - d->x0) / 2;
        o->y = (e.y - d->y0) / 2;
      } else {
        o->x = e.x - d->x0;
        o->y = e.y - d->y0;
      }
      // A ball is only stored where it can be seen and grabbed again: let go
      // off the screen, it goes back to the last place where it still showed.
      if (d->isPositionLegal && (d->id == kAimingDotId || centreOnScreen(b, e.target))) {
        d->validX = o->x;
        d->validY = o->y;
      }
      // The guides are in content coordinates, so they only match the ball at
      // zoom level 1; in the zoomed view they stay parked.
      if (!zoomed) layGuidesThrough(b, o->x, o->y);
      break;

    case core::Phase::Ended:
    case core::Phase::Cancelled:
      if (!d->isFocus) break;
      o->x = d->validX.value_or(o->x);
      o->y = d->validY.value_or(o->y);
      b.rt.router.setFocus(Handle{}, e.id);
      d->isFocus = false;
      showGuides(b, false);
      setVisible(b, b.gridImage, false);
      break;
  }
  return true;
}

core::Point inAimingDotBox(const Board& b, core::Point p) {
  // The box is the cue ball's picture, centred on it (cx + 180, cy + 140) and
  // 40 across, so a mark can go anywhere from follow at its top to draw at its
  // bottom. Cut to the content area, a mark always stays on the screen.
  const double bottom = std::min(b.cy + 160, b.contentHeight);
  const double right = std::min(b.cx + 200, b.contentWidth);
  if (p.y >= bottom) p.y = bottom;
  if (p.y <= b.cy + 120) p.y = b.cy + 120;
  if (p.x <= b.cx + 160) p.x = b.cx + 160;
  if (p.x >= right) p.x = right;
  return p;
}

void clampAimingDot(Board& b) {
  core::Object* o = b.obj(b.aimingDot);
  if (!o) return;
  const core::Point p = inAimingDotBox(b, {o->x, o->y});
  o->x = p.x;
  o->y = p.y;
}

}  // namespace board
