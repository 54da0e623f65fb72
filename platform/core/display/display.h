// The display list: a tree of objects rooted at the stage. The Display owns every
// object; groups hold their children as handles. Removing an object detaches it,
// moves its slot's generation on (so every handle to it or to anything inside it
// looks up as null at once), tells the removal observers (focus, tweens) and frees
// the object at the next collect(), at the end of the frame.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "display/object.h"

namespace core {

struct TextStyle {
  std::string text;
  FontFace font = FontFace::Regular;
  double size = 12;
  double wrapWidth = 0;
};

class Display {
 public:
  // `measure` gives a text's natural size; without one texts measure as empty.
  explicit Display(std::function<Size(const TextStyle&)> measure = {});
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  Handle stage() const { return m_stage; }

  // The object behind a handle, or nullptr when the handle is null or stale.
  // The non-const get reaches an object to change it: for a settled object it
  // moves settledRevision() on. So write through the pointer before the next
  // frame is drawn, never later (keep handles from frame to frame, not
  // pointers), and read through a const Display where nothing changes.
  Object* get(Handle h);
  const Object* get(Handle h) const;

  // Changes whenever a settled object may have changed: each time one is
  // reached through the non-const get (to change what it draws, to unsettle
  // it, to move it among its siblings or change its children), which is also
  // how the Display's own operations reach it. No two displays ever show the
  // same value, so a cache of what settled objects draw, kept under this
  // value together with their group's children revision, holds while both
  // stay. Objects that become settled are not counted: they were not settled
  // when reached.
  std::uint64_t settledRevision() const { return m_settledRevision; }
  bool alive(Handle h) const { return get(h) != nullptr; }

  // Makers. Each puts the new object last into `parent` (the stage when parent is
  // null or stale) and returns its handle.
  Handle newGroup(Handle parent);
  Handle newPicture(Handle parent, const std::string& path, double width, double height);
  Handle newRect(Handle parent, double cx, double cy, double width, double height);
  Handle newRectByCorner(Handle parent, double left, double top, double width, double height);
  Handle newCircle(Handle parent, double cx, double cy, double radius);
  Handle newLine(Handle parent, Point from, Point to);
  Handle newText(Handle parent, const TextStyle& style, double cx, double cy);

  // Paints a line with `colour` and `width`, or fills any other kind with
  // `colour` (the width counts only for a line). Circles and lines painted
  // alike one after another share one pen: the dots and segments of a stroke
  // keep their colour and width once.
  void paint(Handle h, Color colour, double width);

  // Sets a text's string and re-measures it; the box takes the new natural size.
  void setText(Handle h, const std::string& text);

  // Tree operations. Each ignores null or stale handles.
  void insert(Handle parent, Handle child);  // moves `child` to be last in `parent`
  void raise(Handle h);                      // last in its group (drawn on top)
  void lower(Handle h);                      // first in its group
  void remove(Handle h);                     // detach and release, with everything inside
  void removeLastChild(Handle group);        // no-op on an empty group
  int indexInParent(Handle h) const;         // -1 when not in a group

  // Marks the object settled (see Object::settled) and gives back a group's
  // spare room for children: a finished stroke holds exactly its own.
  void settle(Handle h);

  // Frees removed objects; slots become reusable (with a new generation).
  void collect();

  // Called with each removed handle (and the handles inside a removed group).
  void addRemovalObserver(std::function<void(Handle)> fn);

  // Transform from the object's own coordinates to stage coordinates.
  Affine worldTransform(Handle h) const;
  // Stage point → the coordinates the object's children are placed in
  // (for the stage itself, the identity). False when a scale is zero.
  bool toLocal(Handle h, Point stagePoint, Point& out) const;

  // Whether the object is visible along with all its ancestors.
  bool visibleOnStage(Handle h) const;

  // Whether `stagePoint` lies on the object's own shape (not its children).
  bool hitsShape(Handle h, Point stagePoint) const;

  // Hit test: every visible object under the point in routing order — for each
  // group its children last to first (recursing into groups), then the group itself
  // when any of its children was hit. The stage is not listed. A settled group
  // whose box the point misses is passed over without looking inside, so that
  // finished work costs a touch little however much of it there is.
  void hitTest(Point stagePoint, std::vector<Handle>& out) const;
  // Whether the point hits `h` (a group: any visible descendant).
  bool contains(Handle h, Point stagePoint) const;

  std::size_t liveObjects() const { return m_live; }

 private:
  // Objects live in their slots, in blocks that never move (a pointer to an
  // object stays good however many are made), without an allocation each. A
  // slot is its object: a live object's `self` names its slot and generation;
  // a free slot's `self` has slot 0 and the generation its next object gets.
  using Slot = Object;
  static constexpr std::uint32_t kBlock = 1024;
  Slot& slotAt(std::uint32_t i) { return m_blocks[i / kBlock][i % kBlock]; }
  const Slot& slotAt(std::uint32_t i) const { return m_blocks[i / kBlock][i % kBlock]; }

  // What an object's hit shapes cover, in its own coordinates.
  struct Box {
    double x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // empty while x1 < x0
    void add(const Affine& m, double ax, double ay, double bx, double by);
    bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
  };
  // A settled group's box, worked out once: settled objects never change.
  struct SettledBox {
    std::uint32_t gen = 0;
    std::uint64_t revision = 0;
    Box box;
  };

  Object* find(Handle h) const;
  Handle make(Kind kind, Handle parent);
  void detach(Object& o);
  void release(Handle h);
  bool hitRecursive(const Object& o, Point p, const Affine& parentWorld,
                    std::vector<Handle>* out) const;
  void cover(const Object& o, const Affine& toParent, Box& box) const;
  const Box& settledBox(const Object& group) const;

  std::vector<std::unique_ptr<Slot[]>> m_blocks;
  std::uint32_t m_slotCount = 0;
  std::vector<std::uint32_t> m_free;
  std::vector<std::uint32_t> m_graveyard;  // slots removed this frame
  std::vector<std::function<void(Handle)>> m_observers;
  mutable std::unordered_map<std::uint32_t, SettledBox> m_settledBoxes;  // by slot
  std::function<Size(const TextStyle&)> m_measure;
  Handle m_stage;
  std::size_t m_live = 0;
  std::uint64_t m_settledRevision;
  Pen m_lastPen;                // the pen that paint() gave last, for the next alike
  Pen m_newLinePen{kBlack, 1};  // every new line's, until painted
};

}  // namespace core
