#include "display/display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using core::Display;
using core::Handle;

std::vector<std::string> names(Display& d, Handle group) {
  std::vector<std::string> out;
  for (Handle h : d.get(group)->children()) out.push_back(d.get(h)->name);
  return out;
}

Handle named(Display& d, Handle parent, const char* name) {
  Handle h = d.newRect(parent, 0, 0, 10, 10);
  d.get(h)->name = name;
  return h;
}

TEST(Display, RaiseLowerRemoveLastChild) {
  Display d;
  Handle g = d.newGroup(d.stage());
  Handle a = named(d, g, "a"), b = named(d, g, "b");
  named(d, g, "c");
  d.raise(a);
  EXPECT_EQ(names(d, g), (std::vector<std::string>{"b", "c", "a"}));
  d.lower(a);
  d.lower(b);
  EXPECT_EQ(names(d, g), (std::vector<std::string>{"b", "a", "c"}));
  d.removeLastChild(g);
  d.removeLastChild(g);
  EXPECT_EQ(names(d, g), (std::vector<std::string>{"b"}));
  d.removeLastChild(g);
  d.removeLastChild(g);  // empty: nothing happens
  EXPECT_TRUE(d.get(g)->children().empty());
}

TEST(Display, StaleHandlesAfterRemovalAndSlotReuse) {
  Display d;
  Handle g = d.newGroup(d.stage());
  Handle child = named(d, g, "child");
  d.remove(g);
  // Removing a group releases what is inside it; both handles go stale at once.
  EXPECT_EQ(d.get(g), nullptr);
  EXPECT_EQ(d.get(child), nullptr);
  d.collect();
  // New objects reuse the freed slots with a new generation.
  Handle n1 = named(d, d.stage(), "n1");
  Handle n2 = named(d, d.stage(), "n2");
  EXPECT_TRUE(n1.slot == g.slot || n1.slot == child.slot || n2.slot == g.slot);
  EXPECT_EQ(d.get(g), nullptr);
  EXPECT_EQ(d.get(child), nullptr);
  EXPECT_EQ(d.get(n1)->name, "n1");
  // Operations on stale handles are ignored.
  d.raise(g);
  d.remove(child);
  d.insert(g, n1);
  EXPECT_EQ(d.get(n1)->parent, d.stage());
}

TEST(Display, AReusedSlotStartsAFreshObject) {
  // What an object keeps out of line (opacity, scale, rotation, listener, text)
  // goes with it: the next object in its slot reads every default.
  Display d;
  Handle old = d.newText(d.stage(), {"old", core::FontFace::Bold, 20, 0}, 5, 5);
  core::Object* o = d.get(old);
  o->alpha() = 0.25;
  o->xScale() = 2;
  o->yScale() = 3;
  o->rotation() = 30;
  o->touch() = [](core::TouchEvent&) { return true; };
  o->visible = false;
  d.remove(old);
  EXPECT_EQ(d.get(old), nullptr) << "stale before the slot is freed";
  d.collect();
  Handle h = d.newRect(d.stage(), 1, 2, 3, 4);
  ASSERT_EQ(h.slot, old.slot);
  EXPECT_NE(h.gen, old.gen);
  EXPECT_EQ(d.get(old), nullptr);
  const core::Object& n = *d.get(h);
  EXPECT_EQ(n.self, h);
  EXPECT_EQ(n.kind, core::Kind::Rect);
  EXPECT_TRUE(n.visible);
  EXPECT_EQ(n.alpha(), 1);
  EXPECT_EQ(n.xScale(), 1);
  EXPECT_EQ(n.yScale(), 1);
  EXPECT_EQ(n.rotation(), 0);
  EXPECT_FALSE(n.touch());
  EXPECT_EQ(n.text(), "");
  EXPECT_EQ(n.font(), core::FontFace::Regular);
  EXPECT_EQ(n.x, 1);
  EXPECT_EQ(n.width(), 3);
}

TEST(Display, EveryKindKeepsItsShapeAndOnlyGroupsHaveChildren) {
  // Each kind keeps part of its shape in the object itself and the rest in its
  // part; any kind reads back whatever was set, and a slot reused by another
  // kind starts with none of the old shape.
  Display d;
  using Make = Handle (*)(Display&);
  const std::vector<std::pair<const char*, Make>> makers = {
      {"group", [](Display& d) { return d.newGroup(d.stage()); }},
      {"circle", [](Display& d) { return d.newCircle(d.stage(), 0, 0, 4); }},
      {"line",
       [](Display& d) {
         return d.newLine(d.stage(), {0, 0}, {3, 4});
       }},
      {"rect", [](Display& d) { return d.newRect(d.stage(), 0, 0, 2, 2); }},
      {"picture", [](Display& d) { return d.newPicture(d.stage(), "p.png", 2, 2); }},
      {"text", [](Display& d) { return d.newText(d.stage(), {"t"}, 0, 0); }},
  };
  for (std::size_t round = 0; round < makers.size(); ++round) {
    for (std::size_t i = 0; i < makers.size(); ++i) {
      const auto& [what, make] = makers[(i + round) % makers.size()];
      Handle h = make(d);
      const core::Object& fresh = *d.get(h);
      const double radius = fresh.kind == core::Kind::Circle ? 4 : 0;
      EXPECT_EQ(fresh.radius(), radius) << what << " in round " << round;
      EXPECT_EQ(fresh.points().size(), fresh.kind == core::Kind::Line ? 2u : 0u) << what;
      EXPECT_TRUE(fresh.children().empty()) << what;
      EXPECT_EQ(fresh.fill(), core::kWhite) << what;
      EXPECT_EQ(fresh.strokeColor(), core::kBlack) << what;
      EXPECT_EQ(fresh.strokeWidth(), fresh.kind == core::Kind::Line ? 1 : 0) << what;
      const double side = fresh.kind == core::Kind::Circle                                      ? 8
                          : fresh.kind == core::Kind::Rect || fresh.kind == core::Kind::Picture ? 2
                                                                                                : 0;
      EXPECT_EQ(fresh.width(), side) << what;
      EXPECT_EQ(fresh.height(), side) << what;
      if (fresh.kind == core::Kind::Line) {
        EXPECT_TRUE(fresh.points().heldInline()) << "a segment allocates no points";
        EXPECT_EQ(fresh.partIfAny(), nullptr) << "nor a part";
      }
      core::Object* o = d.get(h);
      o->width() = 11;
      o->height() = 12;
      o->fill() = {0.5f, 0.25f, 0, 1};
      o->strokeColor() = {0, 0, 1, 0.5f};
      o->strokeWidth() = 3;
      o->radius() = 7;
      o->points() = {{0, 0}, {5, 6}, {7, 8}};
      o->points().push_back({9, 9});
      Handle child = d.newRect(h, 0, 0, 1, 1);
      const core::Object& c = *d.get(h);
      EXPECT_EQ(c.radius(), 7) << what;
      EXPECT_EQ(c.fill(), (core::Color{0.5f, 0.25f, 0, 1})) << what;
      EXPECT_EQ(c.strokeColor(), (core::Color{0, 0, 1, 0.5f})) << what;
      EXPECT_EQ(c.strokeWidth(), 3) << what;
      EXPECT_EQ(c.width(), 11) << what;
      EXPECT_EQ(c.height(), 12) << what;
      ASSERT_EQ(c.points().size(), 4u) << what;
      EXPECT_EQ(c.points()[3], (core::Point{9, 9})) << what;
      if (c.kind == core::Kind::Group) {
        EXPECT_EQ(c.children(), std::vector<Handle>{child}) << what;
      } else {
        EXPECT_TRUE(c.children().empty()) << what << ": only a group takes children";
        EXPECT_FALSE(d.get(child)->parent) << what << ": made, but put nowhere";
        d.remove(child);
      }
    }
    // Everything goes; the next round makes each kind in a slot another kind had.
    while (!d.get(d.stage())->children().empty()) d.removeLastChild(d.stage());
    d.collect();
  }
}

// Circles and lines painted alike one after another share one pen; writing
// through one of them changes that one only, and each reads what it was given.
TEST(Display, ObjectsPaintedAlikeShareAPenAndWritingOneChangesOnlyIt) {
  static constexpr core::Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  struct Case {
    const char* what;
    void (*write)(core::Object&);
    core::Color fill, colour;  // the written object's fill (a circle) or colour (a line)
    double width;              // a line's
  };
  const std::vector<Case> cases = {
      {"nothing written", [](core::Object&) {}, red, red, 4},
      {"a fill", [](core::Object& o) { o.fill() = blue; }, blue, red, 4},
      {"a colour", [](core::Object& o) { o.strokeColor() = blue; }, red, blue, 4},
      {"a width", [](core::Object& o) { o.strokeWidth() = 9; }, red, red, 9},
  };
  for (const Case& c : cases) {
    for (bool circle : {true, false}) {
      Display d;
      Handle group = d.newGroup(d.stage());
      Handle first = d.newCircle(group, 0, 0, 2);
      Handle line = d.newLine(group, {0, 0}, {5, 0});
      Handle last = d.newCircle(group, 5, 0, 2);
      for (Handle h : {first, line, last}) d.paint(h, red, 4);
      const Display& cd = d;
      ASSERT_TRUE(cd.get(first)->sharesPenWith(*cd.get(line))) << c.what;
      ASSERT_TRUE(cd.get(line)->sharesPenWith(*cd.get(last))) << c.what;
      const Handle written = circle ? last : line;
      c.write(*d.get(written));
      for (Handle h : {first, line, last}) {
        const core::Object& o = *cd.get(h);
        const bool isWritten = h == written;
        if (o.kind == core::Kind::Circle) {
          EXPECT_EQ(o.fill(), isWritten ? c.fill : red) << c.what;
          EXPECT_EQ(o.radius(), 2) << c.what;
        } else {
          EXPECT_EQ(o.strokeColor(), isWritten ? c.colour : red) << c.what;
          EXPECT_EQ(o.strokeWidth(), isWritten ? c.width : 4) << c.what;
        }
      }
      // A fill is a circle's pen, a colour and a width a line's; written on the
      // other kind, they go to its part.
      const bool changed = circle ? c.fill != red : c.colour != red || c.width != 4;
      EXPECT_EQ(cd.get(written)->sharesPenWith(*cd.get(first == written ? line : first)), !changed)
          << c.what << ": a written object has a pen of its own";
    }
  }
}

// What a new circle or line draws with before it is painted, and what paint
// gives the other kinds.
TEST(Display, UnpaintedShapesDrawWithTheirDefaultsAndPaintFillsTheOtherKinds) {
  Display d;
  const core::Color green{0, 1, 0, 1};
  Handle dot = d.newCircle(d.stage(), 0, 0, 3);
  Handle a = d.newLine(d.stage(), {0, 0}, {1, 1});
  Handle b = d.newLine(d.stage(), {0, 0}, {2, 2});
  Handle rect = d.newRect(d.stage(), 0, 0, 4, 4);
  const Display& cd = d;
  EXPECT_EQ(cd.get(dot)->fill(), core::kWhite);
  EXPECT_EQ(cd.get(a)->strokeColor(), core::kBlack);
  EXPECT_EQ(cd.get(a)->strokeWidth(), 1);
  EXPECT_TRUE(cd.get(a)->sharesPenWith(*cd.get(b))) << "new lines share their default";
  EXPECT_FALSE(cd.get(dot)->sharesPenWith(*cd.get(a)));
  d.paint(b, green, 3);
  EXPECT_EQ(cd.get(a)->strokeWidth(), 1) << "painting one line leaves the other";
  EXPECT_EQ(cd.get(b)->strokeWidth(), 3);
  d.paint(rect, green, 3);
  EXPECT_EQ(cd.get(rect)->fill(), green);
  EXPECT_EQ(cd.get(rect)->strokeWidth(), 0) << "a width counts only for a line";
  EXPECT_FALSE(cd.get(rect)->sharesPenWith(*cd.get(b)));
  // Painted differently in between, alike objects still read what they were given.
  d.paint(dot, green, 3);
  d.paint(a, core::kWhite, 2);
  EXPECT_EQ(cd.get(dot)->fill(), green);
  EXPECT_TRUE(cd.get(dot)->sharesPenWith(*cd.get(b)));
  EXPECT_EQ(cd.get(a)->strokeColor(), core::kWhite);
  EXPECT_EQ(cd.get(a)->strokeWidth(), 2);
  // Removed and freed, a painted object gives up its share of the pen; the
  // others keep theirs (a leak or a double free shows in the sanitised build).
  d.remove(dot);
  d.collect();
  EXPECT_EQ(cd.get(b)->strokeColor(), green);
}

TEST(Display, LocalTransformWithAndWithoutTheOutOfLinePart) {
  // An object that never had a scale, rotation or opacity set places itself by
  // translation only, with the same values as placing it unrotated and unscaled.
  Display d;
  struct Case {
    double rotation, xScale, yScale;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{90, 1, 1}, Case{0, 2, 0.5}, Case{-30, -1, 3}}) {
    Handle h = d.newCircle(d.stage(), 7, -3, 2);
    const core::Affine before = std::as_const(*d.get(h)).local();
    const core::Affine place = core::Affine::place(7, -3, 0, 1, 1);
    EXPECT_EQ(std::memcmp(&before, &place, sizeof before), 0) << "without a part";
    core::Object* o = d.get(h);
    o->rotation() = c.rotation;
    o->xScale() = c.xScale;
    o->yScale() = c.yScale;
    const core::Affine after = o->local();
    const core::Affine want = core::Affine::place(7, -3, c.rotation, c.xScale, c.yScale);
    EXPECT_EQ(std::memcmp(&after, &want, sizeof after), 0) << c.rotation << " " << c.xScale;
  }
}

TEST(Display, RemovedSlotIsNotReusedWithinTheFrame) {
  Display d;
  Handle a = named(d, d.stage(), "a");
  d.remove(a);
  Handle b = named(d, d.stage(), "b");
  EXPECT_NE(a.slot, b.slot);
}

TEST(Display, RemovalObserversSeeEveryReleasedHandle) {
  Display d;
  std::vector<Handle> seen;
  d.addRemovalObserver([&](Handle h) { seen.push_back(h); });
  Handle g = d.newGroup(d.stage());
  Handle c = named(d, g, "c");
  d.remove(g);
  EXPECT_EQ(seen, (std::vector<Handle>{c, g}));
}

TEST(Display, InsertMovesAndRefusesCycles) {
  Display d;
  Handle outer = d.newGroup(d.stage());
  Handle inner = d.newGroup(outer);
  Handle x = named(d, d.stage(), "x");
  d.insert(inner, x);
  EXPECT_EQ(d.get(x)->parent, inner);
  EXPECT_TRUE(d.get(d.stage())->children().size() == 1);
  d.insert(inner, outer);  // would put a group inside itself
  EXPECT_EQ(d.get(outer)->parent, d.stage());
}

TEST(Display, WorldTransformOfNestedScaledGroups) {
  Display d;
  Handle layer = d.newGroup(d.stage());
  d.get(layer)->x = -50;
  d.get(layer)->y = 20;
  d.get(layer)->xScale() = d.get(layer)->yScale() = 2;
  Handle ball = d.newCircle(layer, 100, 100, 9);
  core::Point p = d.worldTransform(ball).apply({0, 0});
  EXPECT_DOUBLE_EQ(p.x, 150);
  EXPECT_DOUBLE_EQ(p.y, 220);
  core::Point local;
  ASSERT_TRUE(d.toLocal(layer, {150, 220}, local));
  EXPECT_DOUBLE_EQ(local.x, 100);
  EXPECT_DOUBLE_EQ(local.y, 100);
  EXPECT_TRUE(d.hitsShape(ball, {150 + 17, 220}));  // radius 9 doubled
  EXPECT_FALSE(d.hitsShape(ball, {150 + 19, 220}));
  d.get(layer)->xScale() = 0;  // degenerate: nothing hits, no crash
  EXPECT_FALSE(d.hitsShape(ball, {150, 220}));
  EXPECT_FALSE(d.toLocal(layer, {0, 0}, local));
}

TEST(Display, LineHitWithinHalfItsWidth) {
  Display d;
  Handle l = d.newLine(d.stage(), {10, 10}, {110, 10});
  d.get(l)->strokeWidth() = 4;
  EXPECT_TRUE(d.hitsShape(l, {60, 12}));
  EXPECT_FALSE(d.hitsShape(l, {60, 13}));
  EXPECT_FALSE(d.hitsShape(l, {113, 10}));
}

TEST(Display, TextTakesMeasuredSizeAndKeepsStretch) {
  Display d([](const core::TextStyle& s) { return core::Size{s.text.size() * 10.0, s.size}; });
  Handle t = d.newText(d.stage(), {"abc", core::FontFace::Bold, 12, 0}, 5, 5);
  EXPECT_EQ(d.get(t)->width(), 30);
  EXPECT_EQ(d.get(t)->height(), 12);
  d.get(t)->width() = 26;  // stretched box keeps the measured size for the renderer
  EXPECT_EQ(d.get(t)->measured().width, 30);
}

TEST(Display, UntouchableObjectsArePassedOverByTheHitTest) {
  Display d;
  Handle below = named(d, d.stage(), "below");
  Handle layer = d.newGroup(d.stage());
  Handle label = named(d, layer, "label");
  std::vector<Handle> hits;
  d.hitTest({0, 0}, hits);
  EXPECT_EQ(hits, (std::vector<Handle>{label, layer, below}));
  d.get(layer)->touchable = false;  // the group and everything inside it
  d.hitTest({0, 0}, hits);
  EXPECT_EQ(hits, (std::vector<Handle>{below}));
  EXPECT_FALSE(d.contains(layer, {0, 0}));
  d.get(layer)->touchable = true;
  d.get(label)->touchable = false;  // a group with no touchable child is not hit
  d.hitTest({0, 0}, hits);
  EXPECT_EQ(hits, (std::vector<Handle>{below}));
  EXPECT_TRUE(d.visibleOnStage(label)) << "still drawn";
}

}  // namespace

// A settled group is hit exactly where the same group unsettled is, also after
// its layer moves and after a child is added to it.
TEST(Display, SettledGroupIsHitWhereItsChildrenAre) {
  Display d;
  Handle layer = d.newGroup(d.stage());
  Handle stroke = d.newGroup(layer);
  d.get(stroke)->x = 10;
  d.newCircle(stroke, 20, 20, 2);
  Handle line = d.newLine(stroke, {20, 20}, {60, 40});
  d.get(line)->strokeWidth() = 4;
  Handle hidden = d.newRect(stroke, 200, 200, 10, 10);
  d.get(hidden)->visible = false;
  const std::vector<core::Point> probes = {
      {30, 20},  {28.5, 20}, {27, 20}, {50, 30},  {70, 40}, {71.9, 40},  {72.1, 40},  {50, 33.5},
      {50, 40},  {210, 200}, {0, 0},   {-1e9, 5}, {65, 31}, {140, 80.5}, {140, 83.9}, {120, 60},
      {100, 50}, {35, 10},   {30, 40}, {110, 80}, {70, 60}, {113.9, 80}, {250, 120},  {270, 120},
  };
  // What each probe hits, in routing order.
  auto hits = [&] {
    std::vector<std::vector<Handle>> out(probes.size());
    for (std::size_t i = 0; i < probes.size(); ++i) d.hitTest(probes[i], out[i]);
    return out;
  };
  for (int round = 0; round < 3; ++round) {
    d.get(stroke)->settled = false;
    const auto expected = hits();
    d.get(stroke)->settled = true;
    EXPECT_EQ(hits(), expected) << "round " << round;
    EXPECT_GE(std::count_if(expected.begin(), expected.end(), [](auto& h) { return !h.empty(); }),
              3)
        << "round " << round << ": the probes reach the stroke";
    if (round == 0) {  // the layer zooms in
      d.get(layer)->xScale() = d.get(layer)->yScale() = 2;
      d.get(layer)->x = -30;
    } else {  // a child more, beyond the old box
      d.newCircle(stroke, 120 + 10 * round, 60, 3);
    }
  }
}

TEST(Display, ReachingASettledObjectForChangeMovesTheSettledRevision) {
  Display d;
  Handle done = d.newGroup(d.stage());
  d.newCircle(done, 0, 0, 1);
  Handle open = d.newGroup(d.stage());
  d.get(done)->settled = true;  // not settled when reached: not counted

  std::uint64_t r = d.settledRevision();
  const Display& reader = d;
  EXPECT_TRUE(reader.get(done)->settled);  // a read
  d.get(open)->x = 4;                      // an unsettled object changed
  d.newCircle(open, 1, 1, 1);
  std::vector<Handle> hits;
  d.hitTest({0, 0}, hits);
  EXPECT_EQ(d.settledRevision(), r);

  const std::vector<std::pair<const char*, std::function<void(Display&)>>> reaches = {
      {"a property", [&](Display& d) { d.get(done)->x = 1; }},
      {"unsettled", [&](Display& d) { d.get(done)->settled = false; }},
      {"a child added to it", [&](Display& d) { d.newCircle(done, 2, 2, 1); }},
      {"its last child removed", [&](Display& d) { d.removeLastChild(done); }},
      {"raised", [&](Display& d) { d.raise(done); }},
      {"lowered", [&](Display& d) { d.lower(done); }},
      {"moved into another group", [&](Display& d) { d.insert(open, done); }},
      {"removed", [&](Display& d) { d.remove(done); }},
  };
  for (const auto& [what, reach] : reaches) {
    d.get(done)->settled = true;  // again after being unsettled
    r = d.settledRevision();
    reach(d);
    EXPECT_NE(d.settledRevision(), r) << what;
  }

  // Two displays never share a revision, however each one moves.
  Display other;
  EXPECT_NE(other.settledRevision(), d.settledRevision());
}
