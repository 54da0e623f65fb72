#include "board/zoom_pan.h"

#include <algorithm>
#include <memory>

namespace board {

void toggleZoom(Board& b) {
  core::Object* layer = b.obj(b.tableLayer);
  core::Object* draw = b.obj(b.drawButton);
  if (b.state.zoomLevel == 1) {
    b.state.zoomLevel = 2;
    // About the layer's own origin: it stays at (0, 0), so the upper left quarter
    // of the normal view fills the screen.
    layer->xScale() *= 2;
    layer->yScale() *= 2;
    if (draw) draw->visible = false;
  } else {
    b.state.zoomLevel = 1;
    layer->x = 0;
    layer->y = 0;
    // Halving exactly undoes the doubling, so the scale does not drift over repeated zooms;
    // zoomLevel keeps the two paired.
    layer->xScale() *= 0.5;
    layer->yScale() *= 0.5;
    if (draw) draw->visible = true;
  }
}

void attachPanListener(Board& b) {
  b.obj(b.tableLayer)->touch() = [&b](core::TouchEvent& e) { return tableTouch(b, e); };
}

// Handles that are no longer alive are neither summed nor counted, and with none left the result
// is the origin, not a division by zero.
core::Point centroidOf(const Board& b, const std::vector<Handle>& points) {
  core::Point sum;
  int n = 0;
  for (Handle h : points) {
    if (const core::Object* o = b.rt.display.get(h)) {
      sum.x += o->x;
      sum.y += o->y;
      ++n;
    }
  }
  return n ? core::Point{sum.x / n, sum.y / n} : sum;
}

namespace {

void removeTrackDot(Board& b, Handle dot) {
  std::erase(b.dots, dot);
  b.display().remove(dot);
}

}  // namespace

bool tableTouch(Board& b, core::TouchEvent& e) {
  if (b.state.zoomLevel != 2) return false;
  if (e.phase == core::Phase::Began) {
    Handle dot = newTrackDot(b, e);
    // A new point takes the first place of the list, replacing what stood there.
    if (b.dots.empty()) {
      b.dots.push_back(dot);
    } else {
      if (b.dots.front() != dot) b.display().remove(b.dots.front());
      b.dots.front() = dot;
    }
    // Measures from the new point on, so a begin moves nothing; with the old centre the next move
    // would make the layer jump.
    b.prevCentre = centroidOf(b, b.dots);
    return true;
  }
  if (e.parent != b.tableLayer) return false;  // not forwarded by a tracking point
  core::Object* layer = b.obj(b.tableLayer);
  if (e.phase == core::Phase::Moved) {
    core::Point c = centroidOf(b, b.dots);
    layer->x += c.x - b.prevCentre.x;
    layer->y += c.y - b.prevCentre.y;
    b.prevCentre = c;
    return true;
  }
  removeTrackDot(b, e.target);
  return true;
}

Handle newTrackDot(Board& b, core::TouchEvent& e) {
  core::Display& d = b.display();
  // Placed on the stage, not in the table layer, so the pan it causes does not carry it along.
  Handle dot = d.newCircle(Handle{}, e.x, e.y, 50);
  core::Object* o = d.get(dot);
  o->name = "trackDot";
  o->alpha() = 0;
  const Handle layer = e.target;
  // Shared because the begin below runs on a copy of the listener: a flag held by value would stay
  // false in the installed one, which would then ignore the moves.
  auto hasFocus = std::make_shared<bool>(false);
  o->touch() = [&b, dot, layer, hasFocus](core::TouchEvent& ev) {
    ev.parent = layer;
    switch (ev.phase) {
      case core::Phase::Began:
        b.rt.router.setFocus(dot, ev.id);
        *hasFocus = true;
        return true;
      case core::Phase::Moved:
        if (!*hasFocus) return false;
        if (core::Object* self = b.rt.display.get(dot)) {
          self->x = ev.x;
          self->y = ev.y;
        }
        ev.target = dot;
        tableTouch(b, ev);
        return true;
      case core::Phase::Ended:
      case core::Phase::Cancelled:
        if (!*hasFocus) return false;
        b.rt.router.setFocus(Handle{}, ev.id);
        *hasFocus = false;
        ev.target = dot;
        tableTouch(b, ev);
        // Should the view have left the zoom meanwhile, the point still goes.
        if (b.rt.display.alive(dot)) removeTrackDot(b, dot);
        return true;
    }
    return false;
  };
  // The point holds the touch before it is returned.
  core::TouchEvent begin = e;
  core::TouchListener listener = o->touch();
  listener(begin);
  return dot;
}

// Leaves prevCentre alone, so a finger that turns back after an overshoot moves the layer at once.
void applyPanLimits(Board& b) {
  core::Object* layer = b.obj(b.tableLayer);
  if (layer->x <= -1500) layer->x = -1500;
  if (layer->x >= 800) layer->x = 800;
  if (layer->y <= -1200) layer->y = -1200;
  if (layer->y >= 200) layer->y = 200;
}

void attachPinch(Board& b) {
  b.rt.gestures.addListener([&b](const core::GestureEvent& e) { pinchTouch(b, e); });
}

void pinchTouch(Board& b, const core::GestureEvent& e) {
  if (core::isEnd(e.phase)) return;
  if (e.regrouped) {
    // A finger came or went: the centre and span jump, and are taken afresh.
    b.pinchCentre = e.centre;
    b.pinchSpan = e.span;
    return;
  }
  core::Object* layer = b.obj(b.tableLayer);
  if (!layer) return;
  if (b.state.zoomLevel == 2) {
    layer->x += e.centre.x - b.pinchCentre.x;
    layer->y += e.centre.y - b.pinchCentre.y;
  }
  b.pinchCentre = e.centre;
  if (e.fingers < 2) return;
  const double least = kPinchTravel * b.contentHeight;
  const double grown = e.span - b.pinchSpan;
  if (b.state.zoomLevel == 1 && !b.state.panelShown && e.span >= b.pinchSpan * kPinchRatio &&
      grown >= least) {
    // The table point under the centre, before the zoom...
    const double tx = (e.centre.x - layer->x) / layer->xScale();
    const double ty = (e.centre.y - layer->y) / layer->yScale();
    toggleZoom(b);
    // ...stays under it at twice the size.
    layer->x = e.centre.x - tx * layer->xScale();
    layer->y = e.centre.y - ty * layer->yScale();
    b.pinchSpan = e.span;
  } else if (b.state.zoomLevel == 2 && e.span * kPinchRatio <= b.pinchSpan && -grown >= least) {
    toggleZoom(b);
    b.pinchSpan = e.span;
  }
  // Measured from the narrowest the fingers were while unzoomed, and from the
  // widest while zoomed: spread far and brought back part of the way, they
  // zoom out.
  b.pinchSpan =
      b.state.zoomLevel == 1 ? std::min(b.pinchSpan, e.span) : std::max(b.pinchSpan, e.span);
}

}  // namespace board
