/*
 * Turns a sketch document into a small picture of its table in two steps. The first parses the
 * document and reduces it to plain data measured from the table's centre, thinning the strokes and
 * leaving out tray balls. The second builds display objects from that data alone, so the document
 * is not parsed again to draw. The two meet in the stacking order, whose entries index the reduced
 * ball and stroke lists, not the sketch's own.
 */
#include "startup/sketch_thumbnail.h"

#include <cmath>

#include "board/ball_set.h"

namespace startup {

namespace {

constexpr core::Color kShotLineColor{0, 0.3, 0.3, 50.0 / 255.0};
constexpr double kShotLineWidth = 4;
constexpr int kFirstGhost = 15, kCueIndex = 30;

// True for 15 to 29 and for 31 up; slot 30 lies between the two ranges and is drawn opaque.
bool ghostSlot(int slot) {
  return (slot >= kFirstGhost && slot < kCueIndex) || slot > kCueIndex;
}

}  // namespace

std::shared_ptr<const Thumbnail> thumbnailOf(const std::string& document, double cx, double cy) {
  auto t = std::make_shared<Thumbnail>();
  std::optional<board::Sketch> s = board::readSketch(document, t->error);
  // The result is never null: on failure it holds the error and empty lists.
  if (!s) return t;
  const core::Point origin = s->centred ? core::Point{0, 0} : core::Point{cx, cy};
  auto rel = [&origin](core::Point p) { return core::Point{p.x - origin.x, p.y - origin.y}; };
  t->greenTable = s->greenTable;
  for (const board::SketchLine& l : s->shotLines) t->lines.push_back({rel(l.from), rel(l.to)});

  // Strokes thinned to what the thumbnail can show, within its budget of points.
  constexpr std::size_t kDropped = static_cast<std::size_t>(-1);
  // Maps a sketch stroke's index to its index in the thumbnail, which shifts once a stroke is left
  // out: if the second of three has no points, the map reads 0, dropped, 1.
  std::vector<std::size_t> strokeAt(s->strokes.size(), kDropped);
  std::size_t budget = kThumbnailPoints;
  for (std::size_t i = 0; i < s->strokes.size(); ++i) {
    const board::SketchStroke& from = s->strokes[i];
    Thumbnail::Stroke to;
    to.color = from.color;
    to.width = from.width;
    // The budget is shared by all strokes in turn, so later ones may be cut short or get no point
    // at all.
    for (std::size_t k = 0; k < from.points.size() && budget > 0; ++k) {
      const core::Point p = rel(from.points[k]);
      const bool last = k + 1 == from.points.size();
      if (!to.points.empty()) {
        const core::Point q = to.points.back();
        // Distance is taken from the last kept point, so small steps add up until one is kept. The
        // stroke's end is exempt, to keep its reach.
        if (!last && std::hypot(p.x - q.x, p.y - q.y) < kThumbnailStep) continue;
      }
      to.points.push_back(p);
      --budget;
    }
    if (to.points.empty()) continue;
    strokeAt[i] = t->strokes.size();
    t->strokes.push_back(std::move(to));
  }

  // Balls below the tray line are in the tray, not on the table.
  for (const board::StackItem& item : s->stack) {
    if (item.kind == board::StackItem::Kind::Ball) {
      const core::Point at = rel(s->balls[static_cast<std::size_t>(item.index)]);
      if (at.y >= board::kTrayLineBelowCentre) continue;
      // Taken before the push below, so the size is the new ball's index.
      t->order.push_back({true, t->balls.size()});
      t->balls.push_back({item.index, at});
    } else if (item.kind == board::StackItem::Kind::Stroke) {
      const std::size_t i = static_cast<std::size_t>(item.index);
      if (i < strokeAt.size() && strokeAt[i] != kDropped) t->order.push_back({false, strokeAt[i]});
    }
  }
  return t;
}

core::Handle drawThumbnail(core::Runtime& rt, core::Handle parent, const Thumbnail& t,
                           double width) {
  core::Display& d = rt.display;
  const double scale = width / kTableWidth;
  const core::Handle group = d.newGroup(parent);
  d.get(group)->xScale() = d.get(group)->yScale() = scale;
  d.get(group)->name = "thumbnail";
  d.newPicture(group, t.greenTable ? "images/pool-table.png" : "images/pool-table-2.png",
               kTableWidth, kTableHeight);
  // A line the thumbnail draws thinner than a unit would fade out of sight.
  const double thinnest = 1.2 / scale;
  for (const board::SketchLine& l : t.lines) {
    const core::Handle h = d.newLine(group, l.from, l.to);
    // At width 125 the scale is 0.25 and the minimum 4.8, so a line of 4 is widened to 4.8 and
    // shows as 1.2.
    d.paint(h, kShotLineColor, std::max(kShotLineWidth, thinnest));
  }
  for (const Thumbnail::Item& item : t.order) {
    if (item.ball) {
      const Thumbnail::Ball& b = t.balls[item.index];
      const core::Handle h = d.newPicture(group, board::ballPicture(b.slot), board::kTableBallSize,
                                          board::kTableBallSize);
      core::Object* o = d.get(h);
      o->x = b.at.x;
      o->y = b.at.y;
      if (ghostSlot(b.slot)) o->alpha() = board::kGhostAlpha;
      continue;
    }
    const Thumbnail::Stroke& s = t.strokes[item.index];
    const double w = std::max(s.width, thinnest);
    // A single point has no segment, so the loop below would draw nothing for it.
    if (s.points.size() == 1) {
      const core::Handle h = d.newCircle(group, s.points[0].x, s.points[0].y, w / 2);
      d.paint(h, s.color, w);
      continue;
    }
    for (std::size_t k = 1; k < s.points.size(); ++k) {
      const core::Handle h = d.newLine(group, s.points[k - 1], s.points[k]);
      d.paint(h, s.color, w);
    }
  }
  d.settle(group);
  return group;
}

}  // namespace startup
