// The scene fingerprint changes with every property that changes the drawing,
// and with nothing else.
#include "scene_signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace sdl2 {
namespace {

// A small scene with one object of each kind, a group, a hidden group, and a
// sketch: a layer of settled strokes (groups of a dot and a segment) with an
// unsettled stroke among them.
struct Scene {
  core::Display d;
  core::Handle group, picture, rect, circle, line, text, hidden, hiddenChild;
  core::Handle sketch, current;
  std::vector<core::Handle> strokes;  // settled; the current one lies after the second
  // 1024/512 and 640/320 are both 2, so the two sizes have the same shape here. The letterbox case
  // swaps in a box made for 800 by 600, while signature() goes on passing 1024 and 640, so only
  // the box differs.
  core::Letterbox box = core::letterbox(512, 320, 1024, 640);
  core::Color background = core::kWhite;
  SceneSignature kept;  // as the host keeps it, from frame to frame

  // Objects are created in a fixed order, which is also their order among their siblings: the
  // stage gets group, circle, line, text, hidden and sketch. The raise, lower and remove cases
  // work against this order.
  Scene() {
    group = d.newGroup(d.stage());
    picture = d.newPicture(group, "images/a.png", 20, 20);
    rect = d.newRect(group, 10, 10, 30, 20);
    circle = d.newCircle(d.stage(), 50, 50, 8);
    line = d.newLine(d.stage(), {0, 0}, {40, 10});
    text = d.newText(d.stage(), {"hi", core::FontFace::Regular, 14, 0}, 100, 100);
    hidden = d.newGroup(d.stage());
    d.get(hidden)->visible = false;
    hiddenChild = d.newRect(hidden, 0, 0, 5, 5);
    sketch = d.newGroup(d.stage());
    for (int i = 0; i < 5; ++i) {
      // The unsettled stroke goes in before the third settled one, so the sketch's children 0 and
      // 1 form one run, child 2 is `current`, and children 3 to 5 form a second run. strokes[2] is
      // therefore child 3, not child 2.
      if (i == 2) current = stroke(false);
      strokes.push_back(stroke(true));
    }
  }
  core::Handle stroke(bool settled) {
    // Read before the new group is added, so the first stroke starts at 0, the second at 10 and
    // `current` at 20. No two strokes built by the constructor have the same coordinates.
    const double at = 10.0 * static_cast<double>(d.get(sketch)->children().size());
    core::Handle g = d.newGroup(sketch);
    d.newCircle(g, at, 5, 2);
    d.newLine(g, {at, 5}, {at + 8, 9});
    // Set last, once the dot and the segment are in: a settled object promises not to change
    // inside.
    d.get(g)->settled = settled;
    return g;
  }
  // The fingerprint as the host takes it, which must equal the one taken
  // afresh, from nothing kept.
  std::uint64_t signature() {
    // `kept` may answer from runs it stored on earlier calls, while the free function has nothing
    // stored. A run kept too long therefore shows up as a difference between the two, in each test
    // that calls this. The expectation does not stop the test, so the value is still returned.
    const std::uint64_t v = kept(d, box, 1024, 640, background);
    EXPECT_EQ(v, sceneSignature(d, box, 1024, 640, background));
    return v;
  }
  // Goes through the non-const get(), which counts as reaching for change: on a settled object it
  // moves the display's settled revision even if nothing is then written. The handle must be live,
  // since the result is dereferenced unchecked.
  core::Object& o(core::Handle h) { return *d.get(h); }
};

// Apart from the sketch's strokes nothing is settled here, so the changed properties are ones the
// walk has to read from the objects themselves.
TEST(SceneSignature, EachDrawnChangeChangesIt) {
  const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes = {
      {"group moves", [](Scene& s) { s.o(s.group).x += 1; }},
      {"group fades", [](Scene& s) { s.o(s.group).alpha() = 0.5; }},
      {"group hides", [](Scene& s) { s.o(s.group).visible = false; }},
      {"hidden group shows", [](Scene& s) { s.o(s.hidden).visible = true; }},
      {"picture path", [](Scene& s) { s.o(s.picture).path() = "images/b.png"; }},
      {"picture tint",
       [](Scene& s) {
         s.o(s.picture).tint() = {1, 0, 0, 1};
       }},
      {"picture scale", [](Scene& s) { s.o(s.picture).xScale() = 2; }},
      {"picture rotation", [](Scene& s) { s.o(s.picture).rotation() = 10; }},
      {"rect fill",
       [](Scene& s) {
         s.o(s.rect).fill() = {0, 0, 1, 1};
       }},
      {"rect gradient", [](Scene& s) { s.o(s.rect).gradient() = true; }},
      {"rect corner", [](Scene& s) { s.o(s.rect).cornerRadius() = 3; }},
      {"rect border", [](Scene& s) { s.o(s.rect).strokeWidth() = 2; }},
      {"rect size", [](Scene& s) { s.o(s.rect).height() = 21; }},
      {"circle radius", [](Scene& s) { s.o(s.circle).radius() = 9; }},
      {"circle fill",
       [](Scene& s) {
         s.o(s.circle).fill() = {0, 1, 0, 1};
       }},
      {"line point added",
       [](Scene& s) {
         s.o(s.line).points().push_back({50, 20});
       }},
      {"line point moved", [](Scene& s) { s.o(s.line).points()[1].y = 11; }},
      {"line colour",
       [](Scene& s) {
         s.o(s.line).strokeColor() = {1, 0, 0, 1};
       }},
      {"line width", [](Scene& s) { s.o(s.line).strokeWidth() = 3; }},
      {"text string", [](Scene& s) { s.o(s.text).text() = "ho"; }},
      {"text set by the display", [](Scene& s) { s.d.setText(s.text, "hop"); }},
      {"text colour",
       [](Scene& s) {
         s.o(s.text).textColor() = {1, 0, 0, 1};
       }},
      {"text face", [](Scene& s) { s.o(s.text).font() = core::FontFace::Bold; }},
      {"text box", [](Scene& s) { s.o(s.text).width() = 40; }},
      {"raise", [](Scene& s) { s.d.raise(s.group); }},
      {"remove", [](Scene& s) { s.d.remove(s.circle); }},
      {"new object", [](Scene& s) { s.d.newCircle(s.d.stage(), 1, 1, 1); }},
      {"letterbox", [](Scene& s) { s.box = core::letterbox(512, 320, 800, 600); }},
      {"background",
       [](Scene& s) {
         s.background = {0, 0, 0, 1};
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    // A new scene for each case, so that changes neither add up nor cancel out and a failure
    // belongs to the case named in the trace.
    Scene s;
    // Also fills `kept`, so the call after the change starts from stored runs, as a later frame
    // would.
    const std::uint64_t before = s.signature();
    change(s);
    const std::uint64_t after = s.signature();
    EXPECT_NE(after, before);
    EXPECT_EQ(s.signature(), after) << "the next frame, nothing changed";
  }
}

// The changes pile up on one scene and are compared once at the end with the first value, so a
// failure does not tell which of them was counted.
TEST(SceneSignature, UndrawnChangesLeaveItAlone) {
  Scene s;
  const std::uint64_t before = s.signature();
  EXPECT_EQ(s.signature(), before);
  // The child itself is still visible; it is the parent's flag that must keep the whole subtree
  // out.
  s.o(s.hiddenChild).fill() = {1, 0, 0, 1};  // inside a hidden group
  s.o(s.hiddenChild).x = 99;
  s.o(s.rect).name = "renamed";
  s.o(s.rect).touch() = [](core::TouchEvent&) { return true; };
  s.o(s.rect).fill2() = {0, 1, 0, 1};  // no gradient: the second colour is unused
  EXPECT_EQ(s.signature(), before);
}

// First shows that the inside of a settled object is not read, then that its own placement,
// visibility, opacity, identity and order, and its list of children, still count.
TEST(SceneSignature, SettledObjectsCountByWhichTheyAreAndWhereTheyStand) {
  Scene s;
  s.o(s.group).settled = true;
  s.o(s.line).settled = true;
  const std::uint64_t before = s.signature();
  s.o(s.rect).fill() = {0, 0, 1, 1};  // inside: a settled object promises not to change
  // Reaching the settled line moves the settled revision, so stored runs are worked out again.
  // They must come out with the same hash although the point went from y 10 to y 30.
  s.o(s.line).points()[1].y = 30;
  EXPECT_EQ(s.signature(), before);

  const std::vector<std::pair<const char*, std::function<void(Scene&)>>> changes = {
      {"settled group moves", [](Scene& s) { s.o(s.group).x += 1; }},
      {"settled group fades", [](Scene& s) { s.o(s.group).alpha() = 0.5; }},
      {"settled group hides", [](Scene& s) { s.o(s.group).visible = false; }},
      {"a child removed from it", [](Scene& s) { s.d.remove(s.rect); }},
      {"a child added to it", [](Scene& s) { s.d.newCircle(s.group, 1, 1, 1); }},
      {"settled line scaled", [](Scene& s) { s.o(s.line).xScale() = 2; }},
      {"settled line restacked", [](Scene& s) { s.d.lower(s.line); }},
      {"a settled stroke moves", [](Scene& s) { s.o(s.strokes[3]).y += 1; }},
      {"a settled stroke hides", [](Scene& s) { s.o(s.strokes[0]).visible = false; }},
      {"a settled stroke fades", [](Scene& s) { s.o(s.strokes[4]).alpha() = 0.5; }},
      {"a settled stroke turns", [](Scene& s) { s.o(s.strokes[1]).rotation() = 5; }},
      {"a settled stroke is no longer settled, then changes inside",
       [](Scene& s) {
         // Cleared first: from here on the stroke is outside any run and its contents are walked,
         // so the move of its dot on the next step has to count.
         s.o(s.strokes[1]).settled = false;
         s.o(s.o(s.strokes[1]).children()[0]).x += 1;
       }},
      {"the stroke between the runs settles", [](Scene& s) { s.o(s.current).settled = true; }},
      {"the stroke between the runs grows",
       [](Scene& s) {
         // `current` is not settled, so no run is affected; the new segment is found because the
         // walk visits this stroke itself.
         s.d.newLine(s.current, {1, 1}, {2, 2});
       }},
      {"a settled stroke is added", [](Scene& s) { s.stroke(true); }},
      {"an unsettled stroke is added", [](Scene& s) { s.stroke(false); }},
      {"a settled stroke is undone", [](Scene& s) { s.d.remove(s.strokes.back()); }},
      {"a settled stroke in a run goes", [](Scene& s) { s.d.remove(s.strokes[3]); }},
      {"a settled stroke is raised", [](Scene& s) { s.d.raise(s.strokes[0]); }},
      {"a settled stroke is lowered", [](Scene& s) { s.d.lower(s.strokes[4]); }},
      {"a child is added to a settled stroke",
       [](Scene& s) { s.d.newCircle(s.strokes[2], 1, 1, 1); }},
      {"a settled stroke moves to another group",
       [](Scene& s) { s.d.insert(s.group, s.strokes[1]); }},
      {"the sketch moves", [](Scene& s) { s.o(s.sketch).x += 1; }},
      {"the sketch is zoomed", [](Scene& s) { s.o(s.sketch).xScale() = 2; }},
      {"the sketch hides", [](Scene& s) { s.o(s.sketch).visible = false; }},
      {"settled line replaced by an equal one",
       [](Scene& s) {
         s.d.remove(s.line);
         core::Handle l = s.d.newLine(s.d.stage(), {0, 0}, {40, 10});
         s.o(l).settled = true;
         s.d.raise(s.text);  // back in the same place among its siblings
         s.d.raise(s.hidden);
       }},
  };
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    Scene t;
    t.o(t.group).settled = true;
    t.o(t.line).settled = true;
    // The first call works out the runs and the second takes them from `kept`, so `was` is a value
    // from a frame that reused them, and the change then has to dislodge stored runs.
    t.signature();
    const std::uint64_t was = t.signature();
    change(t);
    const std::uint64_t now = t.signature();
    EXPECT_NE(now, was);
    EXPECT_EQ(t.signature(), now) << "the next frame, nothing changed";
  }
}

TEST(SceneSignature, KeptRunsAreWorkedOutAgainOnlyWhenSomethingSettledChanged) {
  Scene s;
  s.signature();
  const std::size_t built = s.kept.membersFed();
  // Two members from the first run and three from the second make five; `current` is in neither,
  // and nothing on the stage is settled.
  EXPECT_EQ(built, s.strokes.size());
  // Frames over an unchanged sketch, and changes to what is not settled.
  s.signature();
  s.o(s.circle).x += 3;
  s.signature();
  // This changes the child list of `current`, not that of the sketch, so the sketch's children
  // revision stays and its runs still hold.
  s.d.newLine(s.current, {3, 3}, {4, 4});
  s.o(s.o(s.current).children()[0]).y += 1;
  s.signature();
  // A const display selects the const get(), which leaves the settled revision alone; going
  // through o() here would force a rebuild.
  const core::Display& reader = s.d;
  EXPECT_TRUE(reader.get(s.strokes[0])->settled);  // read, not changed
  s.signature();
  EXPECT_EQ(s.kept.membersFed(), built);
  // A settled stroke reached for change: the sketch's runs are worked out anew.
  s.o(s.strokes[0]);
  s.signature();
  // One stroke was reached, yet both runs of the sketch are rebuilt, so the count goes from 5 to
  // 10.
  EXPECT_EQ(s.kept.membersFed(), built + s.strokes.size());
}

}  // namespace
}  // namespace sdl2
