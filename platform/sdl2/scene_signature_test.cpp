// The scene fingerprint changes with every property that changes the drawing,
// and with nothing else.
#include "scene_signature.h"

#include <gtest/gtest.h>

#include <functional>

namespace sdl2 {
namespace {

// A small scene with one object of each kind, a group, and a hidden group.
struct Scene {
  core::Display d;
  core::Handle group, picture, rect, circle, line, text, hidden, hiddenChild;
  // The content fits at a ratio of 2 on both axes (1024 / 512 and 640 / 320). The letterbox row
  // below uses 800 × 600 instead, where the ratios are 1.5625 and 1.875.
  core::Letterbox box = core::letterbox(512, 320, 1024, 640);
  core::Color background = core::kWhite;

  // The group is made before its siblings on the stage, so raising it has something to move past.
  // The hidden group gets a child to show that edits below a hidden object go unseen.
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
  }
  // The drawable size stays 1024 × 640 even when a row replaces the box, so the letterbox row
  // tests the box alone.
  std::uint64_t signature() const { return sceneSignature(d, box, 1024, 640, background); }
  // The handle must belong to a living object, since the pointer from get() is dereferenced
  // unchecked. After a row removes an object, its handle must not be passed here again.
  core::Object& o(core::Handle h) { return *d.get(h); }
};

// Each row pairs a label with one edit, and the label is printed when that edit goes unnoticed. A
// property newly fed to the signature needs a row here.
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
         // This changes the number of points fed ahead of the coordinates as well as adding a pair
         // of them, whereas the next row keeps the number and alters one y from 10 to 11.
         s.o(s.line).points().push_back({50, 20});
       }},
      {"line point moved", [](Scene& s) { s.o(s.line).points()[1].y = 11; }},
      {"line colour",
       [](Scene& s) {
         s.o(s.line).strokeColor() = {1, 0, 0, 1};
       }},
      {"line width", [](Scene& s) { s.o(s.line).strokeWidth() = 3; }},
      {"text string", [](Scene& s) { s.o(s.text).text() = "ho"; }},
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
    // A new scene for each row keeps edits from adding up, so one row's change cannot hide that
    // another's has no effect. EXPECT rather than ASSERT lets the remaining rows run after a
    // failure.
    Scene s;
    const std::uint64_t before = s.signature();
    change(s);
    EXPECT_NE(s.signature(), before) << what;
  }
}

// Here the edits do pile up on one scene and are checked once at the end, so a failure does not
// tell which of the five was noticed.
TEST(SceneSignature, UndrawnChangesLeaveItAlone) {
  Scene s;
  const std::uint64_t before = s.signature();
  // Walking an untouched scene twice must give the same value; otherwise the comparisons in this
  // file would prove nothing.
  EXPECT_EQ(s.signature(), before);
  s.o(s.hiddenChild).fill() = {1, 0, 0, 1};  // inside a hidden group
  s.o(s.hiddenChild).x = 99;
  s.o(s.rect).name = "renamed";
  s.o(s.rect).touch() = [](core::TouchEvent&) { return true; };
  s.o(s.rect).fill2() = {0, 1, 0, 1};  // no gradient: the second colour is unused
  EXPECT_EQ(s.signature(), before);
}

TEST(SceneSignature, SettledObjectsCountByWhichTheyAreAndWhereTheyStand) {
  Scene s;
  s.o(s.group).settled = true;
  s.o(s.line).settled = true;
  const std::uint64_t before = s.signature();
  s.o(s.rect).fill() = {0, 0, 1, 1};  // inside: a settled object promises not to change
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
      {"settled line replaced by an equal one",
       [](Scene& s) {
         s.d.remove(s.line);
         // If new and raised objects go last, the stage's order runs: group, circle, text, hidden,
         // line after this call; then group, circle, hidden, line, text; then group, circle, line,
         // text, hidden, as at the start.
         core::Handle l = s.d.newLine(s.d.stage(), {0, 0}, {40, 10});
         s.o(l).settled = true;
         s.d.raise(s.text);  // back in the same place among its siblings
         s.d.raise(s.hidden);
       }},
  };
  for (const auto& [what, change] : changes) {
    Scene t;
    t.o(t.group).settled = true;
    t.o(t.line).settled = true;
    // Taken after both objects are marked, so that the marking itself is not part of the
    // difference measured.
    const std::uint64_t was = t.signature();
    change(t);
    EXPECT_NE(t.signature(), was) << what;
  }
}

}  // namespace
}  // namespace sdl2
