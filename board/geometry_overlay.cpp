#include "board/geometry_overlay.h"

#include <array>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "board/ball_set.h"
#include "board/shot_geometry.h"

namespace board {

namespace {

static_assert(2 * kBallRadius == kTableBallSize, "the geometry's balls are the table's balls");

constexpr double kPi = 3.14159265358979323846;

// The shot line's hue, light and opaque: 3:1 or more against the brightest
// cloth of either table, so it reads anywhere on both.
constexpr core::Color kFigureColor{0.9f, 1, 1, 1};
constexpr double kFigureWidth = 1.5;
constexpr int kGhostDashes = 16;  // dashes and gaps of equal length round the ghost ball
// A path after its rebound: dashes and the gaps between them.
constexpr double kDashLength = 6;
constexpr double kDashGap = 4;
// The rolling cue ball's path: a dot every so far.
constexpr double kDotStep = 5;
constexpr double kTextSize = 10;
// On screen, between a ball's edge and the nearest edge of the text beside it.
constexpr double kTextGap = 3;

// The centres of the visible cue balls (solid and ghost: each is a place of
// the cue ball a shot can start from) and of the visible real object balls. A
// ghost object ball shows a later place of a ball, which no shot hits.
struct BallPlaces {
  std::array<Point, 5> cue;
  std::size_t cueCount = 0;
  std::array<Point, 15> object;
  std::size_t objectCount = 0;
  std::span<const Point> cueBalls() const { return {cue.data(), cueCount}; }
  std::span<const Point> objectBalls() const { return {object.data(), objectCount}; }
};

BallPlaces ballPlaces(Board& b) {
  BallPlaces p;
  for (const Draggable& d : b.balls) {
    const core::Object* o = b.peek(d.obj);
    if (!o || !o->visible) continue;
    if (d.type == "cueBall") {
      if (p.cueCount < p.cue.size()) p.cue[p.cueCount++] = {o->x, o->y};
    } else if (!d.ghost && p.objectCount < p.object.size()) {
      p.object[p.objectCount++] = {o->x, o->y};
    }
  }
  return p;
}

double zoomOf(const Board& b) {
  return b.state.zoomLevel == 2 ? 2 : 1;
}

// A running fingerprint of the numbers a drawing is made from.
struct Fingerprint {
  std::uint64_t value = 0xcbf29ce484222325ull;
  void add(double v) {
    std::uint64_t bits = 0;
    v += 0.0;  // -0.0 and 0.0 draw the same
    std::memcpy(&bits, &v, sizeof bits);
    value = (value ^ bits) * 0x100000001b3ull;
    value ^= value >> 29;
  }
  void add(Point p) {
    add(p.x);
    add(p.y);
  }
};

// Where a shot line starts and ends in its parent's units, or false when it
// is no line.
bool lineEnds(const core::Object* line, Point& from, Point& to) {
  if (!line || line->kind != core::Kind::Line || line->points().size() < 2) return false;
  const core::Affine place = line->local();
  from = place.apply(line->points().front());
  to = place.apply(line->points().back());
  return true;
}

// The finished lines, oldest first, that start within a ball's radius of a
// cue ball along both axes: a figure needs a line that starts on one. A ball
// being dragged moves every frame, but while the cue balls and the finished
// lines stay (a finished line never changes) so does this list, and a frame
// looks at these lines only, not at every line of the sketch.
const std::vector<Handle>& linesNearCueBalls(Board& b, const BallPlaces& balls) {
  const core::Object* layer = b.peek(b.shotLineLayer);
  Fingerprint key;
  key.add(static_cast<double>(balls.cueCount));
  for (const Point& p : balls.cueBalls()) key.add(p);
  key.add(layer ? static_cast<double>(b.shotLineLayer.slot) : -1.0);
  key.add(layer ? static_cast<double>(b.shotLineLayer.gen) : -1.0);
  key.add(layer ? static_cast<double>(layer->children().revision()) : -1.0);
  key.add(static_cast<double>(b.display().settledRevision()));
  if (b.linesNearCueBallsKept && key.value == b.linesNearCueBallsKey) return b.linesNearCueBalls;
  b.linesNearCueBalls.clear();
  if (layer) {
    for (Handle h : layer->children()) {
      Point from, to;
      if (!lineEnds(b.peek(h), from, to)) continue;
      for (const Point& c : balls.cueBalls()) {
        if (std::abs(c.x - from.x) <= kBallRadius && std::abs(c.y - from.y) <= kBallRadius) {
          b.linesNearCueBalls.push_back(h);
          break;
        }
      }
    }
  }
  b.linesNearCueBallsKey = key.value;
  b.linesNearCueBallsKept = true;
  return b.linesNearCueBalls;
}

// Calls fn(figure) for each shot line that has one: the finished lines oldest
// first, then the line being laid.
template <typename Fn>
void forEachFigure(Board& b, const BallPlaces& balls, Fn&& fn) {
  const PlayingArea area = playingArea(b.cx, b.cy);
  auto visit = [&](Handle h) {
    const core::Object* line = b.peek(h);
    Point from, to;
    if (!line || !line->visible || !lineEnds(line, from, to)) return;
    if (auto f = shotFigure(area, kBallRadius, from, to, balls.cueBalls(), balls.objectBalls())) {
      fn(*f);
    }
  };
  for (Handle h : linesNearCueBalls(b, balls)) visit(h);
  // Until the finger lifts, the line being laid lies on top of tableLayer.
  if (const core::Object* line = b.peek(b.myLine); line && line->parent != b.shotLineLayer) {
    visit(b.myLine);
  }
}

Handle figureLine(Board& b, Handle parent, const char* name, Point from, Point to) {
  Handle h = b.display().newLine(parent, from, to);
  core::Object* o = b.obj(h);
  o->name = name;
  o->strokeColor() = kFigureColor;
  o->strokeWidth() = kFigureWidth;
  return h;
}

// A text whose on-screen size is the same at both zoom levels: tableLayer is
// drawn at twice size when zoomed, so the text is drawn at half size in it.
Handle figureText(Board& b, Handle parent, const char* name, const std::string& text) {
  Handle h = b.display().newText(parent, {text, core::FontFace::Regular, kTextSize, 0}, 0, 0);
  core::Object* o = b.obj(h);
  o->name = name;
  o->textColor() = kFigureColor;
  return h;
}

void setTextScale(core::Object& text, double zoom) {
  text.xScale() = text.yScale() = 1 / zoom;
}

// How far a text's centre lies from a ball's centre along the unit direction w,
// in table units: the ball's radius, the gap and the half extent of the text's
// box along w, the last two on screen.
double besideBall(const core::Object& text, Point w, double zoom) {
  const double halfExtent = std::abs(w.x) * text.width() / 2 + std::abs(w.y) * text.height() / 2;
  return kBallRadius + (kTextGap + halfExtent) / zoom;
}

// A dashed circle of the table ball size about `at`: where a ball's centre
// is when it touches another.
void contactCircle(Board& b, Handle parent, const char* name, Point at) {
  Handle circle = b.display().newGroup(parent);
  core::Object* g = b.obj(circle);
  g->name = name;
  g->x = at.x;
  g->y = at.y;
  const double step = kPi / kGhostDashes;  // a dash, then a gap as long
  for (int i = 0; i < kGhostDashes; ++i) {
    const double a0 = 2 * i * step, a1 = a0 + step;
    figureLine(b, circle, "ghostDash", {kBallRadius * std::cos(a0), kBallRadius * std::sin(a0)},
               {kBallRadius * std::cos(a1), kBallRadius * std::sin(a1)});
  }
}

enum class Stroke { Solid, Dashed, Dotted };

// One straight run of a path as a group of its own, named, holding one line,
// its dashes or its dots, which run from `from` so that the pattern starts
// where the run does.
void pathRun(Board& b, Handle parent, const char* name, Point from, Point to, Stroke stroke) {
  core::Display& d = b.display();
  Handle run = d.newGroup(parent);
  b.obj(run)->name = name;
  const double length = std::hypot(to.x - from.x, to.y - from.y);
  if (stroke == Stroke::Solid || length < 1e-9) {
    figureLine(b, run, "segment", from, to);
    return;
  }
  const Point dir{(to.x - from.x) / length, (to.y - from.y) / length};
  auto along = [&](double k) { return Point{from.x + dir.x * k, from.y + dir.y * k}; };
  if (stroke == Stroke::Dashed) {
    for (double k = 0; k < length; k += kDashLength + kDashGap) {
      figureLine(b, run, "dash", along(k), along(std::min(k + kDashLength, length)));
    }
    return;
  }
  for (double k = 0; k <= length; k += kDotStep) {
    const Point at = along(k);
    Handle dot = d.newCircle(run, at.x, at.y, kFigureWidth * 0.6);
    core::Object* o = b.obj(dot);
    o->name = "dot";
    o->fill() = kFigureColor;
  }
}

// A path: its run to the cushion drawn in `first`, the run after the rebound
// dashed, and a contact circle where it stops at a ball.
void drawPath(Board& b, Handle figure, const char* name, const BallPath& path, Stroke first) {
  Handle group = b.display().newGroup(figure);
  b.obj(group)->name = name;
  const Point turn = path.bounced ? path.bounce : path.end;
  pathRun(b, group, "run", path.start, turn, first);
  if (path.bounced) {
    pathRun(b, group, "rebound", turn, path.end, Stroke::Dashed);
  }
  if (path.ends == PathEnd::Ball) contactCircle(b, group, "contact", path.end);
}

void drawFigure(Board& b, const ShotFigure& f) {
  core::Display& d = b.display();
  Handle group = d.newGroup(b.shotGeometryLayer);
  b.obj(group)->name = "shotFigure";

  // The cue ball's travel from its centre to the contact, whatever part of
  // the ball the shot line was drawn from; nothing for balls frozen together.
  if (std::hypot(f.ghost.x - f.cueBall.x, f.ghost.y - f.cueBall.y) > 1e-9) {
    figureLine(b, group, "aimLine", f.cueBall, f.ghost);
  }
  contactCircle(b, group, "ghostBall", f.ghost);
  drawPath(b, group, "objectPath", f.objectPath, Stroke::Solid);
  if (f.hasTangent) drawPath(b, group, "tangentLine", f.tangent, Stroke::Solid);
  if (f.hasRolling) drawPath(b, group, "rollingPath", f.rolling, Stroke::Dotted);

  Handle text = figureText(b, group, "cutAngle", cutText(f.cutWhole));
  core::Object* t = b.obj(text);
  const double zoom = zoomOf(b);
  setTextScale(*t, zoom);
  const double distance = besideBall(*t, f.labelDirection, zoom);
  t->x = f.ghost.x + f.labelDirection.x * distance;
  t->y = f.ghost.y + f.labelDirection.y * distance;
}

// What the figures are worked out from: the zoom, the balls, which lines the
// finished lines' layer holds (a finished line never changes) and the line
// being laid. While it stays the same so do the figures, and a frame does not
// work them out again for each of the lines.
std::uint64_t figureInputs(Board& b, const BallPlaces& balls) {
  Fingerprint in;
  in.add(zoomOf(b));
  in.add(Point{b.cx, b.cy});
  in.add(static_cast<double>(balls.cueCount));
  for (const Point& p : balls.cueBalls()) in.add(p);
  in.add(static_cast<double>(balls.objectCount));
  for (const Point& p : balls.objectBalls()) in.add(p);
  const core::Object* layer = b.peek(b.shotLineLayer);
  in.add(layer ? static_cast<double>(b.shotLineLayer.slot) : -1.0);
  in.add(layer ? static_cast<double>(b.shotLineLayer.gen) : -1.0);
  in.add(layer ? static_cast<double>(layer->children().revision()) : -1.0);
  const core::Object* line = b.peek(b.myLine);
  if (line && line->parent != b.shotLineLayer) {
    in.add(static_cast<double>(b.myLine.slot));
    in.add(static_cast<double>(b.myLine.gen));
    in.add(static_cast<double>(line->kind));
    in.add(line->visible ? 1.0 : 0.0);
    const core::Affine place = line->local();
    for (double v : {place.a, place.b, place.c, place.d, place.tx, place.ty}) in.add(v);
    in.add(static_cast<double>(line->points().size()));
    for (const Point& p : line->points()) in.add(p);
  } else {
    in.add(-1.0);
  }
  return in.value;
}

void refreshFigures(Board& b) {
  core::Object* layer = b.obj(b.shotGeometryLayer);
  if (!layer) return;
  const BallPlaces balls = ballPlaces(b);
  const std::uint64_t inputs = figureInputs(b, balls);
  if (inputs == b.shotGeometryInputs) return;  // the same figures
  b.shotGeometryInputs = inputs;
  Fingerprint shown;
  shown.add(zoomOf(b));
  auto addPath = [&shown](bool has, const BallPath& path) {
    shown.add(has ? 1.0 : 0.0);
    if (!has) return;
    shown.add(path.start);
    shown.add(path.bounced ? path.bounce : path.end);
    shown.add(path.end);
    shown.add(static_cast<double>(path.ends));
  };
  forEachFigure(b, balls, [&](const ShotFigure& f) {
    shown.add(f.cueBall);
    shown.add(f.ghost);
    addPath(true, f.objectPath);
    addPath(f.hasTangent, f.tangent);
    addPath(f.hasRolling, f.rolling);
    shown.add(f.cutWhole);
    shown.add(f.labelDirection);
  });
  if (shown.value == b.shotGeometryDrawn) return;  // what is drawn is still right
  b.shotGeometryDrawn = shown.value;
  while (!layer->children().empty()) b.display().removeLastChild(b.shotGeometryLayer);
  forEachFigure(b, balls, [&b](const ShotFigure& f) { drawFigure(b, f); });
}

void refreshDiamondLabel(Board& b) {
  core::Object* label = b.obj(b.diamondLabel);
  if (!label) return;
  const core::Object* held = nullptr;
  for (const Draggable& d : b.balls) {
    if (d.isFocus) {
      held = b.obj(d.obj);
      break;
    }
  }
  // On the cloth, or nosed into a cushion or a pocket's mouth.
  const PlayingArea area = playingArea(b.cx, b.cy);
  const Point at = held ? Point{held->x, held->y} : Point{};
  if (!held || !area.grown(kBallRadius).contains(at)) {
    label->visible = false;
    return;
  }
  const std::string text = diamondText(diamondsOf(area, at));
  if (label->text() != text) b.display().setText(b.diamondLabel, text);
  // Above the ball, where the finger that holds it does not cover it.
  const double zoom = zoomOf(b);
  setTextScale(*label, zoom);
  label->x = at.x;
  label->y = at.y - besideBall(*label, {0, -1}, zoom);
  label->visible = true;
}

}  // namespace

void buildGeometryOverlay(Board& b) {
  if (!b.shotGeometryOn) return;
  core::Display& d = b.display();
  b.shotGeometryLayer = d.newGroup(b.tableLayer);
  b.diamondLayer = d.newGroup(b.tableLayer);
  for (Handle h : {b.shotGeometryLayer, b.diamondLayer}) b.obj(h)->touchable = false;
  b.obj(b.shotGeometryLayer)->name = "shotGeometryLayer";
  b.obj(b.diamondLayer)->name = "diamondLayer";
  b.diamondLabel = figureText(b, b.diamondLayer, "diamondLabel", "");
  b.obj(b.diamondLabel)->visible = false;
}

void refreshGeometryOverlay(Board& b) {
  // Without the groups (shotGeometryOn was false at creation) both do nothing.
  refreshFigures(b);
  refreshDiamondLabel(b);
}

}  // namespace board
