#include "board/freehand.h"

#include <algorithm>

#include "board/sketch_document.h"

namespace board {

namespace {

constexpr const char* kSketchFull = "Sketch Full";
constexpr const char* kNoMoreStrokes =
    "This sketch holds as many strokes as it can. Undo a stroke to draw more.";

bool drawModeOn(const Board& b) {
  return b.state.freehandEnabled && !b.state.shotLinesEnabled;
}

// A stroke is in progress from its begin until its touch ends; the handle
// stays set even if the group itself were removed meanwhile, so that the end
// still releases the focus.
bool strokeInProgress(const Board& b) {
  return static_cast<bool>(b.currentStroke);
}

// The touch position as the stroke records it: a point at zoom level 1, a
// point without coordinates at zoom level 2.
StrokePoint strokePoint(const Board& b, const core::TouchEvent& e) {
  if (b.state.zoomLevel == 2) return {};
  return {core::Point{e.x, e.y}};
}

Handle newDot(Board& b, Handle stroke, core::Point at, core::Color color, double width) {
  Handle h = b.display().newCircle(stroke, at.x, at.y, width / 2);
  b.obj(h)->name = "dot";
  b.display().paint(h, color, width);  // shared with the stroke's segments
  return h;
}

Handle newDot(Board& b, core::Point at) {
  return newDot(b, b.currentStroke, at, b.penColor, b.penWidth);
}

// One segment and the joint dot over its end.
void addSegment(Board& b, Handle stroke, core::Point from, core::Point to, core::Color color,
                double width) {
  Handle seg = b.display().newLine(stroke, from, to);
  b.obj(seg)->name = "segment";
  b.display().paint(seg, color, width);
  newDot(b, stroke, to, color, width);  // over the segment's end, hiding the joint
}

// The points of a stroke: its dots, as the document keeps them.
std::size_t pointsOf(const Board& b, Handle stroke) {
  std::size_t n = 0;
  if (const core::Object* g = b.peek(stroke)) {
    for (Handle h : g->children()) {
      const core::Object* o = b.peek(h);
      n += o && o->kind == core::Kind::Circle;
    }
  }
  return n;
}

void beginStroke(Board& b, core::TouchEvent& e) {
  // A document holds so many strokes and points and no more: at either limit
  // a touch draws nothing, and a stroke stops growing at its own limit or at
  // what the others leave, so that the board never holds what it could not
  // read back. Either is told when the touch ends.
  std::size_t others = 0;
  for (Handle s : b.state.strokes) others += pointsOf(b, s);
  const SketchLimits& lim = b.limits;
  if (b.state.strokes.size() >= lim.strokes || others >= lim.strokePoints) {
    tellAtTouchEnd(b.strokeNotice, kSketchFull, kNoMoreStrokes);
    return;
  }
  b.strokeLeftBySketch = lim.strokePoints - others < lim.pointsPerStroke;
  b.strokePointsLeft = std::min(lim.pointsPerStroke, lim.strokePoints - others) - 1;
  core::Display& d = b.display();
  // The group holds the stroke's dots and segments and nothing else, and is
  // never changed once its touch has ended, so it can be drawn as one piece.
  Handle stroke = d.newGroup(b.tableLayer);
  d.get(stroke)->name = "stroke";
  b.state.strokes.push_back(stroke);
  b.currentStroke = stroke;
  b.freehandTouchId = e.id;
  b.rt.router.setFocus(e.target, e.id);
  d.insert(b.tableLayer, stroke);  // above everything tableLayer holds now
  b.linePoints.clear();
  newDot(b, b.onTable(e));
  b.linePoints.push_back(strokePoint(b, e));
}

void moveStroke(Board& b, core::TouchEvent& e) {
  StrokePoint p = strokePoint(b, e);
  // The only filter is equality with the last accepted point. A point without
  // coordinates cannot be joined to anything, so it is never accepted.
  if (b.linePoints.empty() || p == b.linePoints.back()) return;
  if (!p.at || !b.linePoints.back().at) return;
  if (b.strokePointsLeft == 0) {
    if (b.strokeLeftBySketch) {
      tellAtTouchEnd(b.strokeNotice, kSketchFull, kNoMoreStrokes);
    } else {
      tellAtTouchEnd(b.strokeNotice, "Stroke Ended",
                     "A stroke can be only so long. Draw a new stroke to go on.");
    }
    return;
  }
  --b.strokePointsLeft;
  b.linePoints.push_back(p);
  drawSegment(b);
}

// Ends the stroke in progress: its group stays on the board as it is, marked
// settled (it never changes again), and the focus that its begin took is given
// back if it is still the stage's.
void endStroke(Board& b) {
  b.display().settle(b.currentStroke);
  core::Router& router = b.rt.router;
  if (router.focusOf(b.freehandTouchId) == b.display().stage()) {
    router.setFocus(Handle{}, b.freehandTouchId);
  }
  b.currentStroke = Handle{};
}

}  // namespace

void registerFreehand(Board& b) {
  b.rt.router.addGlobalListener([&b](core::TouchEvent& e) { return drawFreehand(b, e); });
  b.rt.observeTouches([&b](core::Phase phase) {
    if (phase == core::Phase::Ended || phase == core::Phase::Cancelled) {
      showNoticeAfterTouch(b, b.strokeNotice);
    }
  });
}

bool drawFreehand(Board& b, core::TouchEvent& e) {
  if (!drawModeOn(b)) {
    // A stroke whose touch outlived the draw mode ends at the first event that
    // reaches here, as its end would have ended it.
    if (strokeInProgress(b)) endStroke(b);
    return true;
  }
  switch (e.phase) {
    case core::Phase::Began:
      beginStroke(b, e);
      break;
    case core::Phase::Moved:
      if (strokeInProgress(b)) moveStroke(b, e);
      break;
    case core::Phase::Ended:
    case core::Phase::Cancelled:
      if (strokeInProgress(b)) endStroke(b);
      break;
  }
  // The last receiver of a touch: reporting it handled stops nothing else.
  return true;
}

void drawSegment(Board& b) {
  if (!b.display().alive(b.currentStroke) || b.linePoints.size() < 2) return;
  const StrokePoint& last = b.linePoints.back();
  const StrokePoint& before = b.linePoints[b.linePoints.size() - 2];
  if (!last.at || !before.at) return;
  addSegment(b, b.currentStroke, *before.at, *last.at, b.penColor, b.penWidth);
}

Handle restoreStroke(Board& b, const std::vector<core::Point>& points, core::Color color,
                     double width) {
  core::Display& d = b.display();
  Handle stroke = d.newGroup(b.tableLayer);  // on top of tableLayer, as a begin puts it
  d.get(stroke)->name = "stroke";
  b.state.strokes.push_back(stroke);
  if (points.empty()) return stroke;
  newDot(b, stroke, points.front(), color, width);
  for (std::size_t i = 1; i < points.size(); ++i) {
    addSegment(b, stroke, points[i - 1], points[i], color, width);
  }
  d.settle(stroke);
  return stroke;
}

void undoDraw(Board& b) {
  if (b.state.strokes.empty()) return;
  b.display().remove(b.state.strokes.back());
  b.state.strokes.pop_back();
}

void endInterruptedStroke(Board& b) {
  if (strokeInProgress(b) && !drawModeOn(b)) endStroke(b);
}

}  // namespace board
