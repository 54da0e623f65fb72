/*
 * Keeps a tree of drawable objects in generation-checked slots, edits it through handles and finds
 * what lies under a point. New objects pass through make(), which picks a slot and hands it to
 * insert(); the tree edits rely on insert() and detach() to keep parent links and child lists in
 * step. Removal has two stages: release() makes handles stale at once, and collect() later resets
 * the slots for reuse. Hit tests carry transforms down from the stage and skip settled groups by a
 * cached box, which release() drops along with the group.
 */
#include "display/display.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>

namespace core {

namespace {

// Settled revisions are drawn from one count for the whole process, so that
// no two displays share a value.
std::uint64_t nextSettledRevision() {
  static std::atomic<std::uint64_t> count{0};
  // Relaxed order is enough because only the uniqueness of the number matters; it orders no other
  // memory. The first value is 1.
  return count.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

Display::Display(std::function<Size(const TextStyle&)> measure)
    : m_measure(std::move(measure)), m_settledRevision(nextSettledRevision()) {
  m_blocks.push_back(std::make_unique<Slot[]>(kBlock));
  m_slotCount = 1;  // slot 0 stays empty so that a default Handle is null
  // m_stage is still null during this call, so make() skips insert() and the stage ends up as the
  // root without a parent.
  m_stage = make(Kind::Group, Handle{});
  get(m_stage)->name = "stage";
}

Display::~Display() = default;

Object* Display::find(Handle h) const {
  // Slots from m_slotCount on may have no block yet, so the range check must come before the
  // indexing.
  if (h.slot == 0 || h.slot >= m_slotCount) return nullptr;
  Slot& s = m_blocks[h.slot / kBlock][h.slot % kBlock];
  return s.self == h ? &s : nullptr;
}

Object* Display::get(Handle h) {
  Object* o = find(h);
  // Moved on before the caller has written anything, since what is done through the pointer cannot
  // be seen from here.
  if (o && o->settled) m_settledRevision = nextSettledRevision();
  return o;
}

const Object* Display::get(Handle h) const {
  return find(h);
}

Handle Display::make(Kind kind, Handle parent) {
  std::uint32_t slot;
  if (!m_free.empty()) {
    slot = m_free.back();
    m_free.pop_back();
  } else {
    slot = m_slotCount++;
    // Blocks are added one at a time as the count reaches them: slot 1024 is index 0 of block 1,
    // which does not exist while there is one block.
    if (slot / kBlock >= m_blocks.size()) m_blocks.push_back(std::make_unique<Slot[]>(kBlock));
  }
  Slot& s = slotAt(slot);
  s.reshape(kind);
  // Generations of live objects start at 1. A reused slot already carries the generation that
  // release() chose.
  s.self = Handle{slot, s.self.gen == 0 ? 1 : s.self.gen};
  ++m_live;
  Handle h = s.self;
  // insert() refuses a live parent that is not a group; the new object then stays alive with no
  // parent, and the caller still gets its handle.
  if (m_stage) insert(alive(parent) ? parent : m_stage, h);
  return h;
}

Handle Display::newGroup(Handle parent) {
  return make(Kind::Group, parent);
}

Handle Display::newPicture(Handle parent, const std::string& path, double width, double height) {
  Handle h = make(Kind::Picture, parent);
  Object* o = get(h);
  o->path() = path;
  o->width() = width;
  o->height() = height;
  return h;
}

Handle Display::newRect(Handle parent, double cx, double cy, double width, double height) {
  Handle h = make(Kind::Rect, parent);
  Object* o = get(h);
  o->x = cx;
  o->y = cy;
  o->width() = width;
  o->height() = height;
  return h;
}

Handle Display::newRectByCorner(Handle parent, double left, double top, double width,
                                double height) {
  return newRect(parent, left + width / 2, top + height / 2, width, height);
}

Handle Display::newCircle(Handle parent, double cx, double cy, double radius) {
  Handle h = make(Kind::Circle, parent);
  Object* o = get(h);
  o->x = cx;
  o->y = cy;
  o->radius() = radius;
  // The size only mirrors the radius here. Hit tests read the radius, so a later change of width
  // does not change where the circle is hit.
  o->width() = o->height() = 2 * radius;
  return h;
}

Handle Display::newLine(Handle parent, Point from, Point to) {
  Handle h = make(Kind::Line, parent);
  Object* o = get(h);
  o->x = from.x;
  o->y = from.y;
  // Points are relative to the line's position: from (10, 10) to (110, 10) gives x = 10, y = 10
  // and points (0, 0) and (100, 0). Moving the line needs no change to them.
  o->points() = {{0, 0}, {to.x - from.x, to.y - from.y}};
  o->pen() = m_newLinePen;
  return h;
}

void Display::paint(Handle h, Color colour, double width) {
  Object* o = get(h);
  if (!o) return;
  if (o->kind != Kind::Circle && o->kind != Kind::Line) {
    o->fill() = colour;
    return;
  }
  // Only the latest pen is remembered, so painting red, blue, red makes three pens, while red,
  // red, blue makes two.
  if (!m_lastPen.is(colour, width)) m_lastPen = Pen(colour, width);
  o->pen() = m_lastPen;
}

Handle Display::newText(Handle parent, const TextStyle& style, double cx, double cy) {
  Handle h = make(Kind::Text, parent);
  Object* o = get(h);
  o->x = cx;
  o->y = cy;
  o->font() = style.font;
  o->fontSize() = style.size;
  o->wrapWidth() = style.wrapWidth;
  // Comes last because setText() measures with the font, size and wrap width set above.
  setText(h, style.text);
  return h;
}

void Display::setText(Handle h, const std::string& text) {
  Object* o = get(h);
  if (!o || o->kind != Kind::Text) return;
  o->text() = text;
  // The measured size is kept apart from width and height, so a caller can stretch the box without
  // losing the natural size.
  o->measured() =
      m_measure ? m_measure(TextStyle{text, o->font(), o->fontSize(), o->wrapWidth()}) : Size{};
  o->width() = o->measured().width;
  o->height() = o->measured().height;
}

void Display::detach(Object& o) {
  Object* p = get(o.parent);
  if (p) {
    // From the top: what is removed is most often what was added last (a line
    // replaced at every move, the newest stroke undone).
    std::vector<Handle>& kids = p->childList().change();
    // The search yields a reverse iterator, whose base() is one past the element; stepping on
    // first makes erase() take the element itself. For c in {a, b, c}, base() is the end and
    // next(it).base() points at c.
    auto it = std::find(kids.rbegin(), kids.rend(), o.self);
    if (it != kids.rend()) kids.erase(std::next(it).base());
  }
  o.parent = Handle{};
}

void Display::insert(Handle parent, Handle child) {
  Object* p = get(parent);
  Object* c = get(child);
  if (!p || !c || p->kind != Kind::Group || child == m_stage) return;
  // A group may not go into itself or into one of its descendants.
  for (Handle a = parent; a; a = get(a)->parent) {
    if (a == child) return;
  }
  // Detaching first keeps a child in one list at a time and makes a repeated insert into the same
  // parent a move to the end. Both pointers stay good, as objects never change address.
  detach(*c);
  p->childList().change().push_back(child);
  c->parent = parent;
}

void Display::raise(Handle h) {
  Object* o = get(h);
  if (!o || !get(o->parent)) return;
  insert(o->parent, h);
}

void Display::lower(Handle h) {
  Object* o = get(h);
  if (!o) return;
  Object* p = get(o->parent);
  if (!p) return;
  std::vector<Handle>& kids = p->childList().change();
  auto it = std::find(kids.begin(), kids.end(), h);
  // Moves the one element to the front and keeps the others in order: {a, b, c} with c becomes {c,
  // a, b}.
  if (it != kids.end()) std::rotate(kids.begin(), it, it + 1);
}

void Display::release(Handle h) {
  Object* o = get(h);
  if (!o) return;
  // Children go first, so observers hear of them before their group. They are not detached, since
  // the list holding them goes with the group.
  for (Handle c : o->children()) release(c);
  m_settledBoxes.erase(h.slot);
  // The generation skips 0 when it wraps: after 4294967295 comes 1. Observers run once the handle
  // is stale, so they can compare it but not look the object up.
  Slot& s = slotAt(h.slot);
  // Every handle to it looks up as null from now on; the object itself stays
  // as it is until collect().
  s.self = Handle{0, h.gen + 1 == 0 ? 1 : h.gen + 1};
  m_graveyard.push_back(h.slot);
  --m_live;
  for (auto& fn : m_observers) fn(h);
}

void Display::remove(Handle h) {
  Object* o = get(h);
  if (!o || h == m_stage) return;
  // Must precede release(), which overwrites the `self` that detach() searches for in the parent's
  // list.
  detach(*o);
  release(h);
}

void Display::removeLastChild(Handle group) {
  Object* g = get(group);
  if (!g || g->children().empty()) return;
  remove(g->children().back());
}

int Display::indexInParent(Handle h) const {
  const Object* o = get(h);
  if (!o) return -1;
  const Object* p = get(o->parent);
  if (!p) return -1;
  auto it = std::find(p->children().begin(), p->children().end(), h);
  return it == p->children().end() ? -1 : static_cast<int>(it - p->children().begin());
}

void Display::settle(Handle h) {
  Object* o = get(h);
  if (!o) return;
  o->settled = true;
  if (o->kind == Kind::Group) o->childList().trim();
}

void Display::collect() {
  // Freeing a removed object never frees anything reachable: its children were
  // released with it. Slots return to the free list only now, so that within the
  // frame a removed slot is never handed to a new object.
  for (std::uint32_t slot : m_graveyard) {
    Slot& s = slotAt(slot);
    // Carried over the reset; otherwise the slot would count from the start again and an old
    // handle could match a new object.
    const std::uint32_t gen = s.self.gen;
    s.~Object();
    new (&s) Object();
    s.self.gen = gen;
    m_free.push_back(slot);
  }
  m_graveyard.clear();
}

void Display::addRemovalObserver(std::function<void(Handle)> fn) {
  // Observers are called in the order added and stay for the Display's life, so what they capture
  // must outlive the last removal.
  m_observers.push_back(std::move(fn));
}

Affine Display::worldTransform(Handle h) const {
  const Object* o = get(h);
  if (!o) return {};
  Affine local = o->local();
  // The object's own transform applies first, then its ancestors'. A child at (100, 100) in a
  // group at (-50, 20) with scale 2 lands at (150, 220).
  return o->parent ? worldTransform(o->parent) * local : local;
}

bool Display::toLocal(Handle h, Point p, Point& out) const {
  Affine inv;
  if (!worldTransform(h).inverse(inv)) return false;
  out = inv.apply(p);
  return true;
}

bool Display::visibleOnStage(Handle h) const {
  for (const Object* o = get(h); o; o = get(o->parent)) {
    if (!o->visible) return false;
  }
  return get(h) != nullptr;
}

namespace {

double distanceToSegment(Point p, Point a, Point b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  // The position of the nearest point along the segment, 0 at a and 1 at b; a segment of no length
  // uses a. For (113, 10) against (10, 10)-(110, 10), t is 1.03, clamped to 1, and the distance is
  // 3.
  double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return std::sqrt(ex * ex + ey * ey);
}

bool shapeContains(const Object& o, Point local) {
  switch (o.kind) {
    case Kind::Group:
      return false;
    case Kind::Picture:
    case Kind::Rect:
    case Kind::Text:
      return std::abs(local.x) <= o.width() / 2 && std::abs(local.y) <= o.height() / 2;
    case Kind::Circle:
      return local.x * local.x + local.y * local.y <= o.radius() * o.radius();
    case Kind::Line: {
      // At least half a unit each side, so that a hairline can still be hit.
      double reach = std::max(o.strokeWidth() / 2, 0.5);
      for (std::size_t i = 1; i < o.points().size(); ++i) {
        if (distanceToSegment(local, o.points()[i - 1], o.points()[i]) <= reach) return true;
      }
      return false;
    }
  }
  return false;
}

}  // namespace

// Looks at geometry alone: unlike hitTest() and contains(), it ignores visible and touchable.
bool Display::hitsShape(Handle h, Point p) const {
  const Object* o = get(h);
  if (!o || !std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  Affine inv;
  if (!worldTransform(h).inverse(inv)) return false;
  return shapeContains(*o, inv.apply(p));
}

void Display::Box::add(const Affine& m, double ax, double ay, double bx, double by) {
  // All four corners are needed, as under rotation or a negative scale any of them can become an
  // extreme.
  for (Point c : {Point{ax, ay}, Point{bx, ay}, Point{ax, by}, Point{bx, by}}) {
    const Point q = m.apply(c);
    if (x1 < x0) {
      x0 = x1 = q.x;
      y0 = y1 = q.y;
    } else {
      x0 = std::min(x0, q.x);
      x1 = std::max(x1, q.x);
      y0 = std::min(y0, q.y);
      y1 = std::max(y1, q.y);
    }
  }
}

void Display::cover(const Object& o, const Affine& toParent, Box& box) const {
  // Hidden objects add nothing, but untouchable ones do. That only makes the box larger, which
  // costs a look inside and never loses a hit.
  if (!o.visible) return;
  const Affine m = toParent * o.local();
  switch (o.kind) {
    case Kind::Group:
      for (Handle h : o.children()) {
        if (const Object* c = get(h)) cover(*c, m, box);
      }
      return;
    case Kind::Picture:
    case Kind::Rect:
    case Kind::Text:
      box.add(m, -o.width() / 2, -o.height() / 2, o.width() / 2, o.height() / 2);
      return;
    case Kind::Circle:
      box.add(m, -o.radius(), -o.radius(), o.radius(), o.radius());
      return;
    case Kind::Line: {
      // Must match the reach in shapeContains(), or the box could exclude points that hit. Squares
      // around the points are enough, since a box holding both ends holds the segment between.
      const double reach = std::max(o.strokeWidth() / 2, 0.5);
      for (const Point& p : o.points())
        box.add(m, p.x - reach, p.y - reach, p.x + reach, p.y + reach);
      return;
    }
  }
}

const Display::Box& Display::settledBox(const Object& group) const {
  SettledBox& s = m_settledBoxes[group.self.slot];
  // A new entry has generation 0, which no live object has, so it is worked out on first use.
  if (s.gen != group.self.gen || s.revision != group.children().revision()) {
    s.gen = group.self.gen;
    s.revision = group.children().revision();
    s.box = Box{};
    // Starts from the identity, leaving out the group's own transform, so moving or zooming the
    // group or its layer keeps the box valid. With no children the box stays empty and contains no
    // point.
    for (Handle h : group.children()) {
      if (const Object* c = get(h)) cover(*c, Affine{}, s.box);
    }
  }
  return s.box;
}

bool Display::hitRecursive(const Object& o, Point p, const Affine& parentWorld,
                           std::vector<Handle>* out) const {
  if (!o.visible || !o.touchable) return false;
  Affine world = parentWorld * o.local();
  if (o.kind == Kind::Group) {
    if (o.settled) {
      Affine inv;
      // The point is brought into the group's own coordinates to match the box. A transform
      // without an inverse counts as a miss.
      if (!world.inverse(inv) || !settledBox(o).contains(inv.apply(p))) return false;
    }
    bool any = false;
    for (auto it = o.children().rbegin(); it != o.children().rend(); ++it) {
      const Object* c = get(*it);
      if (c && hitRecursive(*c, p, world, out)) {
        any = true;
        // Without a list only the yes or no matters, so the first hit ends the search; with one,
        // every child must be visited.
        if (!out) return true;
      }
    }
    if (any && out) out->push_back(o.self);
    return any;
  }
  Affine inv;
  if (!world.inverse(inv) || !shapeContains(o, inv.apply(p))) return false;
  if (out) out->push_back(o.self);
  return true;
}

void Display::hitTest(Point p, std::vector<Handle>& out) const {
  out.clear();
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  const Object* stage = get(m_stage);
  if (!stage->visible) return;
  for (auto it = stage->children().rbegin(); it != stage->children().rend(); ++it) {
    const Object* c = get(*it);
    // Starting below the stage keeps it out of the list, so its transform is passed in here.
    if (c) hitRecursive(*c, p, stage->local(), &out);
  }
}

bool Display::contains(Handle h, Point p) const {
  const Object* o = get(h);
  // hitRecursive() checks visibility from `h` downwards only, so the ancestors are checked here.
  if (!o || !std::isfinite(p.x) || !std::isfinite(p.y) || !visibleOnStage(h)) return false;
  Affine parentWorld = o->parent ? worldTransform(o->parent) : Affine{};
  return hitRecursive(*o, p, parentWorld, nullptr);
}

}  // namespace core
