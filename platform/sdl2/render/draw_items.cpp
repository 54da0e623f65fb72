// Flattening the display tree into draw items; see draw_items.h.
#include "draw_items.h"

#include <algorithm>
#include <cmath>

#include "rects.h"
#include "scene_signature.h"
#include "sdl_colour.h"

namespace sdl2 {

namespace {

// One paint of a shape: fine when it draws nothing or has the colour seen so far
// (the first one seen sets it); opacity may differ.
bool samePaint(const core::Color& c, bool& have, SDL_Color& colour) {
  // Tested before the colour is adopted, so a paint that draws nothing never fixes the run's
  // colour. The comparison is on converted 8-bit channels: colours that convert alike count as
  // one.
  const SDL_Color s = toSdl(c);
  if (s.a == 0) return true;
  if (!have) {
    colour = s;
    have = true;
    return true;
  }
  return s.r == colour.r && s.g == colour.g && s.b == colour.b;
}

// A translation as whole pixels and a fraction of a pixel in 1/4096ths (so
// that a pan's rounding in the last bits does not count as another fraction).
long long wholePart(double t, long long& fraction) {
  // Keeps the product within what llround can return: 1e12 * 4096 is about 4.1e15, which a double
  // also holds exactly.
  const double limit = 1e12;
  const long long q = std::llround(std::clamp(t, -limit, limit) * 4096);
  // Rounds down for negatives too, so that the fraction stays in 0..4095. For t = -0.25, q is
  // -1024, whole is -1 and the fraction 3072, the same fraction as 0.75 has; plain division would
  // give -1024 and make a one-pixel pan look like another fraction.
  const long long whole = q >= 0 ? q / 4096 : -((-q + 4095) / 4096);
  fraction = q - whole * 4096;
  return whole;
}

// Sets the item's fingerprint without the whole pixels of its translation,
// from `h` (what it draws), and those whole pixels.
void setUnshifted(DrawItem& item, Fingerprint& h, core::Handle self) {
  long long fx = 0, fy = 0;
  item.pixelX = wholePart(item.world.tx, fx);
  item.pixelY = wholePart(item.world.ty, fy);
  // Identity goes in beside the looks, so two objects that draw alike still get different
  // fingerprints.
  h.handle(self);
  h.word(item.first);
  h.num(item.world.a);
  h.num(item.world.b);
  h.num(item.world.c);
  h.num(item.world.d);
  h.word(static_cast<std::uint64_t>(fx));
  h.word(static_cast<std::uint64_t>(fy));
  h.num(item.alpha);
  item.unshifted = h.value();
}

}  // namespace

// Walks the subtree depth first, passing `have` and `colour` along, so a paint deep in one child
// is held against the first found in an earlier one. After false, `colour` may still hold that
// first paint.
bool oneColour(const core::Display& d, const core::Object& o, bool& have, SDL_Color& colour) {
  // Written as a negated comparison so that a NaN opacity also counts as drawing nothing; the size
  // tests below do the same.
  if (!o.visible || !(o.alpha() > 0)) return true;
  switch (o.kind) {
    case core::Kind::Group:
      for (const core::Handle& h : o.children()) {
        const core::Object* c = d.get(h);
        if (c && !oneColour(d, *c, have, colour)) return false;
      }
      return true;
    case core::Kind::Circle:
      return (!(o.radius() > 0) || samePaint(o.fill(), have, colour)) &&
             (!(o.strokeWidth() > 0) || samePaint(o.strokeColor(), have, colour));
    case core::Kind::Line:
      return !(o.strokeWidth() > 0) || samePaint(o.strokeColor(), have, colour);
    case core::Kind::Rect: {
      const bool filled = o.width() > 0 && o.height() > 0;
      // A gradient is refused without looking at its stops, even if they are all alike.
      if (filled && o.gradient()) return false;
      return (!filled || samePaint(o.fill(), have, colour)) &&
             (!(o.strokeWidth() > 0) || samePaint(o.strokeColor(), have, colour));
    }
    case core::Kind::Picture:
      // A picture's pixels are unknown here, so it passes only when it has nothing to draw.
      return o.path().empty() || !(o.width() > 0) || !(o.height() > 0);
    case core::Kind::Text:
      return o.text().empty();
  }
  return false;
}

void addBounds(const core::Display& d, const core::Object& o, const core::Affine& toDevice,
               double box[4]) {
  if (!o.visible) return;
  addBoundsPlaced(d, o, toDevice * o.local(), box);
}

// Expects `box` to start inverted (huge minimum, hugely negative maximum), so that the first point
// sets all four sides. An object that reaches nowhere leaves it inverted.
void addBoundsPlaced(const core::Display& d, const core::Object& o, const core::Affine& world,
                     double box[4]) {
  // Transforms the corners of a square of half-side `pad` about the point, rather than padding in
  // device pixels, so the margin scales and turns with the object.
  auto add = [&](double x, double y, double pad) {
    for (double sx : {-pad, pad}) {
      for (double sy : {-pad, pad}) {
        const core::Point p = world.apply({x + sx, y + sy});
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
      }
    }
  };
  const double stroke = std::max(0.0, o.strokeWidth());
  switch (o.kind) {
    case core::Kind::Group:
      for (const core::Handle& h : o.children()) {
        // Children go through addBounds, which skips hidden ones and composes their own transform;
        // `world` already holds this group's.
        if (const core::Object* c = d.get(h)) addBounds(d, *c, world, box);
      }
      return;
    case core::Kind::Circle:
      add(0, 0, std::max(0.0, o.radius()) + stroke / 2);
      return;
    case core::Kind::Line:
      for (const core::Point& p : o.points()) add(p.x, p.y, stroke / 2);
      return;
    default:
      // All four corners: a turned box reaches past the two of one diagonal.
      add(-o.width() / 2, -o.height() / 2, stroke / 2);
      add(o.width() / 2, o.height() / 2, stroke / 2);
      add(-o.width() / 2, o.height() / 2, stroke / 2);
      add(o.width() / 2, -o.height() / 2, stroke / 2);
      return;
  }
}

void Flattener::flatten(const core::Display& display, const core::Affine& toDevice,
                        std::vector<DrawItem>& items) {
  items.clear();
  // A stage handle that finds nothing leaves the list empty, but the pass over the settled runs is
  // still ended.
  if (const core::Object* stage = display.get(display.stage())) {
    add(display, *stage, toDevice, 1, items);
  }
  m_settled.endPass();
}

// Works down the tree with the parent's transform and opacity, appending in child order, which is
// the drawing order. Opacities multiply: 0.5 inside 0.5 gives an item with 0.25.
void Flattener::add(const core::Display& display, const core::Object& o,
                    const core::Affine& toDevice, double alpha, std::vector<DrawItem>& items) {
  if (!o.visible) return;
  alpha *= std::clamp(o.alpha(), 0.0, 1.0);
  // Drops the whole subtree, since no child can be more opaque than its group.
  if (!(alpha > 0)) return;
  const core::Affine world = toDevice * o.local();
  if (o.kind != core::Kind::Group) {
    Fingerprint h;
    feedShape(h, o);
    // Copied before the position is fed: `h` goes on to cover the full transform, while `rel` gets
    // it without the whole pixels.
    Fingerprint rel = h;
    h.affine(world);
    h.num(alpha);
    DrawItem item{&o, 0, 0, world, alpha, h.value()};
    setUnshifted(item, rel, o.self);
    items.push_back(item);
    return;
  }
  // A run: consecutive settled children, fingerprinted by which objects they
  // are (kept from frame to frame while none of them changed).
  const core::ChildList& children = o.children();
  // The reference is held across the recursive calls below, which ask m_settled for the runs of
  // nested groups, so those calls must not invalidate it.
  const std::vector<SettledRuns::Run>& runs = m_settled.of(display, o);
  std::size_t k = 0;
  for (std::size_t i = 0; i < children.size();) {
    // Runs are met in step with the children, so they must be sorted by `first` and not overlap.
    // With children 0, 1 and 3 settled and 2 not, this gives the run [0, 2), then child 2 by
    // itself, then the run [3, 4).
    if (k < runs.size() && runs[k].first == i) {
      const SettledRuns::Run& run = runs[k++];
      Fingerprint members;
      members.word(0x72756e);
      members.word(run.hash);
      Fingerprint h = members;
      h.affine(world);
      h.num(alpha);
      DrawItem item{&o, run.first, run.end - run.first, world, alpha, h.value(), run.hash};
      setUnshifted(item, members, o.self);
      items.push_back(item);
      i = run.end;
      continue;
    }
    if (const core::Object* c = display.get(children[i])) add(display, *c, world, alpha, items);
    ++i;
  }
}

bool oneColourRun(const core::Display& display, const core::Object& group, std::size_t first,
                  std::size_t count, const core::Affine& world, SDL_Color& colour,
                  SDL_Rect& pixels) {
  const core::ChildList& children = group.children();
  bool have = false;
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  // Stops at the end of the child list if the range reaches past it.
  for (std::size_t k = first; k < first + count && k < children.size(); ++k) {
    const core::Object* m = display.get(children[k]);
    if (!m) continue;
    // On this return `pixels` is not written. When no member paints anything, the result is true
    // and `colour` stays as the caller passed it.
    if (!oneColour(display, *m, have, colour)) return false;
    addBounds(display, *m, world, box);
  }
  pixels = pixelsOf(box);
  return true;
}

bool isInside(const core::Display& display, const core::Object* o, core::Handle group) {
  // The limit ends the walk even if the parent links were to form a loop.
  for (int depth = 0; o && depth < 256; ++depth) {
    if (o->self == group) return true;
    o = display.get(o->parent);
  }
  return false;
}

SDL_Rect boxOf(const core::Display& display, const DrawItem& item) {
  double box[4] = {1e300, 1e300, -1e300, -1e300};
  // An object's `world` already includes its own transform, so it is used as placed. A run's is
  // its group's, and each member's own transform has yet to be applied.
  if (item.count == 0) {
    addBoundsPlaced(display, *item.object, item.world, box);
  } else {
    const core::ChildList& children = item.object->children();
    for (std::size_t k = 0; k < item.count; ++k) {
      // The index is not checked against the list, so the item must be used while the group's
      // children are as they were when it was flattened.
      if (const core::Object* m = display.get(children[item.first + k])) {
        addBounds(display, *m, item.world, box);
      }
    }
  }
  return pixelsOf(box);
}

bool slantedLineOf(const DrawItem& item, core::Point& a, core::Point& b, double& pad) {
  const core::Object& o = *item.object;
  if (item.count > 0 || o.kind != core::Kind::Line || o.points().size() != 2) return false;
  a = item.world.apply(o.points()[0]);
  b = item.world.apply(o.points()[1]);
  // Measured in device pixels, after the transform: a line of 200 by 150 units at scale 2 spans
  // 400 by 300 and passes, while 200 by 23 spans only 46 down and fails. `a` and `b` are already
  // overwritten by then.
  if (std::abs(b.x - a.x) < kLongSlantedLine || std::abs(b.y - a.y) < kLongSlantedLine) {
    return false;  // its box is small
  }
  const core::Affine& w = item.world;
  // The root of the determinant is the transform's mean scale: at scale 2 it is 2, so a stroke of
  // 1 gives a pad of 5. The full stroke width is taken, not half.
  pad = std::max(0.0, o.strokeWidth()) * std::sqrt(std::abs(w.a * w.d - w.b * w.c)) + 3;
  // One infinite or NaN term makes the sum non-finite, so a single test covers them all.
  return std::isfinite(a.x + a.y + b.x + b.y + pad);
}

}  // namespace sdl2
