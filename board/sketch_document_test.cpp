#include "board/sketch_document.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "board/autosave.h"
#include "board/ball_set.h"
#include "board/board_scene.h"
#include "board/freehand.h"
#include "board/panel.h"
#include "board/sample_boards.h"
#include "board/shot_lines.h"
#include "board/sketch_samples.h"
#include "null_services.h"
#include "runtime.h"

namespace board {
namespace {

// The display tree under a group as text: every object's kind, name, place,
// size, look and visibility, children in order.
void describe(OpenBoard& o, Handle h, std::ostringstream& out, int depth) {
  const core::Object* x = o.obj(h);
  out << std::string(depth, ' ') << int(x->kind) << ' ' << std::string(x->name);
  // The spin target shows only while a line is drawn, from under the finger: its
  // place between lines is nobody's to see.
  if (h != o.b().targetSpin) out << " at " << x->x << ',' << x->y;
  out << " size " << x->width() << 'x' << x->height() << " r " << x->radius() << " a " << x->alpha()
      << (x->visible ? " shown" : " hidden");
  if (x->kind == core::Kind::Line) {
    for (const core::Point& p : x->points()) out << " (" << p.x << ',' << p.y << ')';
    out << " w " << x->strokeWidth();
  }
  if (x->kind == core::Kind::Text) out << " \"" << x->text() << '"';
  out << '\n';
  // Depth becomes indentation, so an object under the wrong parent changes the text, and so do two
  // siblings in swapped order.
  for (Handle c : x->children()) describe(o, c, out, depth + 1);
}

std::string tree(OpenBoard& o) {
  std::ostringstream out;
  // Places are kept from the content centre: back on the board they may lie an
  // ulp from where they were, far below a billionth of a unit.
  out << std::fixed;
  out.precision(9);
  describe(o, o.b().tableLayer, out, 0);
  describe(o, o.b().aimLayer, out, 0);
  return out.str();
}

class RoundTrip : public ::testing::TestWithParam<SampleBoard> {};

TEST_P(RoundTrip, GivesTheSameBytesAndTheSameDisplayTree) {
  OpenBoard original;
  GetParam().sketch(original);
  // A sketch opens in the move mode, which shows the tray: compare it so.
  if (original.b().state.ballsLocked) original.mode(onMoveBalls);
  original.rt.advance(300);  // fades end, the note label is rebuilt
  const std::string doc = writeSketch(original.b());

  std::string error;
  std::optional<Sketch> sketch = readSketch(doc, error);
  // Must stop the test here: the sketch is dereferenced below, which is undefined for an empty
  // optional.
  ASSERT_TRUE(sketch) << error;
  OpenBoard restored;
  applySketch(restored.b(), *sketch);
  // Sizes, tray visibility and the note label follow only in later frames and ticks, so the
  // comparison has to wait for them.
  restored.rt.advance(300);

  EXPECT_EQ(writeSketch(restored.b()), doc);
  // Catches what equal bytes cannot show, such as a wrong size or visibility, which the document
  // does not hold.
  EXPECT_EQ(tree(restored), tree(original));
  EXPECT_EQ(restored.backend.noteBox.text(), original.backend.noteBox.text());
  // It opens in the move mode, unzoomed, with the panel closed.
  EXPECT_FALSE(restored.b().state.panelShown);
  EXPECT_FALSE(restored.b().state.ballsLocked || restored.b().state.freehandEnabled);
  EXPECT_EQ(restored.b().state.zoomLevel, 1);
}

// The strokes are written one by one into the text: it is still the text the
// whole document dumps to, keys in order and no spaces, so that a sketch
// written before is written again byte for byte.
TEST_P(RoundTrip, WritesWhatTheWholeDocumentDumpsTo) {
  OpenBoard o;
  GetParam().sketch(o);
  o.rt.advance(300);
  const std::string doc = writeSketch(o.b());
  using Ordered = nlohmann::ordered_json;
  EXPECT_EQ(Ordered::parse(doc).dump(-1, ' ', false, Ordered::error_handler_t::replace), doc);
}

INSTANTIATE_TEST_SUITE_P(Boards, RoundTrip, ::testing::ValuesIn(kSampleBoards),
                         [](const auto& info) {
                           std::string n;
                           for (char c : std::string(info.param.name)) {
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return n;
                         });

TEST(SketchDocument, StartsWithItsFormatAndVersion) {
  OpenBoard o;
  const std::string doc = writeSketch(o.b());
  EXPECT_EQ(
      doc.rfind(R"({"format":"shotboard-sketch","version":2,"area":[512.0,320.0],"table":"blue",)",
                0),
      0u)
      << doc.substr(0, 80);
}

// Every place a sketch shows, from the content centre: the balls, the aiming
// dot, the note, each dot of the strokes and each end of the shot lines.
std::vector<core::Point> placesFromCentre(OpenBoard& o) {
  std::vector<core::Point> out;
  const Board& b = o.b();
  auto add = [&](core::Point p) { out.push_back({p.x - b.cx, p.y - b.cy}); };
  for (const Draggable& d : b.balls) add(o.at(d.obj));
  add(o.at(b.aimingDot));
  add(o.at(b.noteLabel));
  for (Handle stroke : b.state.strokes) {
    for (Handle h : o.obj(stroke)->children()) {
      if (o.obj(h)->kind == core::Kind::Circle) add(o.at(h));
    }
  }
  for (Handle h : o.obj(b.shotLineLayer)->children()) {
    const core::Object* line = o.obj(h);
    add({line->x, line->y});
    add({line->x + line->points().back().x, line->y + line->points().back().y});
  }
  return out;
}

// A sketch made on each content area opens on each other one with everything
// at the same place on the table: the 8 ball and the cue ball out, the 1 ball
// frozen to the bottom cushion, a shot line, a stroke, a follow mark, a note,
// the rest in the tray.
TEST(SketchDocument, OpensAtTheSamePlaceOnTheTableOnEveryArea) {
  const std::pair<int, int> areas[] = {{512, 320}, {570, 320}, {480, 320}, {480, 360}, {568, 320}};
  for (const auto& [w, h] : areas) {
    OpenBoard made(w, h);
    const double cx = made.b().cx, cy = made.b().cy;
    made.drag(made.at(made.b().eightballs), {cx - 100, cy - 30});
    made.drag(made.at(made.b().cueballs), {cx + 50, cy + 40});
    made.drag(made.at(made.b().oneballs), {cx + 10, cy + 107});
    made.drag(made.at(made.b().aimingDot), {cx + 175, cy + 125});
    made.mode(onDrawLines);
    made.drag({cx + 50, cy + 40}, {cx - 60, cy - 20}, 6);
    made.mode(onDraw);
    made.drag({cx - 20, cy + 60}, {cx + 90, cy - 70}, 8);
    made.press(made.b().commentButton);
    made.backend.noteBox.type("Follow, two rails");
    made.press(made.b().commentButton);
    made.mode(onMoveBalls);
    made.rt.advance(300);
    const std::string doc = writeSketch(made.b());
    const std::vector<core::Point> want = placesFromCentre(made);
    ASSERT_GT(want.size(), 35u + 2 + 4);

    for (const auto& [w2, h2] : areas) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " opened on " << w2 << "x" << h2);
      std::string error;
      const std::optional<Sketch> sketch = readSketch(doc, error);
      ASSERT_TRUE(sketch) << error;
      OpenBoard opened(w2, h2);
      applySketch(opened.b(), *sketch);
      opened.rt.advance(300);
      const std::vector<core::Point> got = placesFromCentre(opened);
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 0.01) << "place " << i;
        EXPECT_NEAR(got[i].y, want[i].y, 0.01) << "place " << i;
      }
      EXPECT_EQ(opened.obj(opened.b().oneballs)->width(), 18) << "on the table";
      EXPECT_EQ(opened.obj(opened.b().twoballs)->width(), 26) << "in the tray";
      EXPECT_EQ(opened.obj(opened.b().noteLabel)->text(), "Follow, two rails");
    }
  }
}

// A version 1 document kept content coordinates: it opens as it did, every
// place where it was written, whatever the area.
TEST(SketchDocument, AVersion1DocumentOpensAsItDid) {
  // An empty 512 × 320 board's document in content coordinates, then the 8
  // ball on the table at (300, 150), the 2 ball dropped in the tray at (60,
  // 295), the dot and a shot line.
  nlohmann::json v1 = nlohmann::json::parse(samples::base());
  v1["version"] = 1;
  v1.erase("area");
  for (auto& ball : v1["balls"]) {
    ball["x"] = ball["x"].get<double>() + 256;
    ball["y"] = ball["y"].get<double>() + 160;
  }
  v1["balls"][7].update({{"x", 300.0}, {"y", 150.0}, {"place", "table"}});
  v1["balls"][1].update({{"x", 60.0}, {"y", 295.0}});
  v1["aimingDot"] = {{"x", 420.0}, {"y", 290.0}};
  v1["shotLines"] = {{{"from", {100.0, 200.0}}, {"to", {300.0, 150.0}}}};
  const std::string doc = v1.dump();
  for (const auto& [w, h] : {std::pair{512, 320}, std::pair{480, 360}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    std::string error;
    const std::optional<Sketch> sketch = readSketch(doc, error);
    ASSERT_TRUE(sketch) << error;
    EXPECT_FALSE(sketch->centred);
    OpenBoard o(w, h);
    applySketch(o.b(), *sketch);
    EXPECT_EQ(o.at(o.b().aimingDot), (core::Point{420, 290})) << "until its box holds it";
    o.rt.advance(core::Runtime::kFrameMs);
    EXPECT_EQ(o.at(o.b().eightballs), (core::Point{300, 150}));
    EXPECT_EQ(o.at(o.b().twoballs), (core::Point{60, 295}));
    EXPECT_EQ(o.at(o.b().oneballs), (core::Point{26, 290})) << "the 512 × 320 rack place";
    const core::Object* line = o.obj(o.obj(o.b().shotLineLayer)->children().toVector().at(0));
    EXPECT_EQ((core::Point{line->x, line->y}), (core::Point{100, 200}));
  }
  // Its places are told against its own tray line, y 280: y 285 is the tray.
  v1["balls"][1].update({{"y", 285.0}, {"place", "table"}});
  std::string error;
  EXPECT_FALSE(readSketch(v1.dump(), error));
  EXPECT_EQ(error, "balls[1] is said to be on the table but its position is not.");
}

TEST(SketchDocument, ValuesNoScreenGivesAreWrittenInRange) {
  // A ball pushed to a non-finite or huge place by a stray value: the document
  // still reads, with the place clamped.
  OpenBoard o;
  o.obj(o.b().eightballs)->x = std::nan("");
  o.obj(o.b().eightballs)->y = 1e300;
  // The byte 0xff never occurs in UTF-8; the document carries U+FFFD in its place, the three bytes
  // ef bf bd expected below.
  o.backend.noteBox.setText("bad \xff bytes");
  const std::string doc = writeSketch(o.b());
  std::string error;
  std::optional<Sketch> s = readSketch(doc, error);
  ASSERT_TRUE(s) << error;
  // Slot 7 is the solid 8, as the solids 1 to 15 fill slots 0 to 14. Its NaN reads back as 0 and
  // its 1e300 as the limit.
  EXPECT_EQ(s->balls[7].x, 0);
  EXPECT_EQ(s->balls[7].y, kMaxCoordinate);
  EXPECT_EQ(s->note, "bad \xef\xbf\xbd bytes");
}

}  // namespace
}  // namespace board

namespace board {
namespace {

// A document with a part of each kind, to be broken one way at a time.
std::string fullSketch() {
  std::string doc = samples::base();
  doc.replace(
      doc.find("\"strokes\":[]"), 12,
      R"("strokes":[{"points":[10.0,20.0,30.0,40.0],"color":[0.0,0.0,0.0,1.0],"width":4.0}])");
  doc.replace(doc.find("\"shotLines\":[]"), 14,
              R"("shotLines":[{"from":[1.0,2.0],"to":[3.0,4.0]}])");
  doc.replace(doc.find("\"note\":\"\""), 9, R"("note":"hi")");
  doc.insert(doc.rfind(']'), R"(,"stroke:0")");
  return doc;
}

struct Broken {
  const char* name;
  std::vector<std::pair<std::string, std::string>> edits;  // each replaces the first match
  const char* reason;                                      // how the reason starts
};

const char* const kRange = " is out of range (it must lie within 1000000 units).";

const Broken kBroken[] = {
    {"JSON cut short",
     {{R"("stroke:0"]})", R"("stroke:0"])"}},
     "The sketch is damaged: it is not valid JSON (at byte "},
    {"a NaN", {{R"("x":-230.0)", R"("x":NaN)"}}, "The sketch is damaged: it is not valid JSON"},
    {"a number no type holds",
     {{R"("x":-230.0)", R"("x":1e999)"}},
     "The sketch is damaged: it holds a value that cannot be read."},
    {"another format",
     {{R"("format":"shotboard-sketch")", R"("format":"other")"}},
     "The file is no sketch: its format is not \"shotboard-sketch\"."},
    {"no version", {{R"("version":2,)", ""}}, "The sketch has no \"version\"."},
    {"a version 1.5",
     {{R"("version":2,)", R"("version":1.5,)"}},
     "The sketch's version is not a whole number from 1 up."},
    {"a version 0",
     {{R"("version":2,)", R"("version":0,)"}},
     "The sketch's version is not a whole number from 1 up."},
    {"a later version",
     {{R"("version":2,)", R"("version":7,)"}},
     "The sketch was made by a later version of Shotboard (sketch version 7); this one reads "
     "version 2."},
    {"a later version named last, its parts not as this version reads them",
     {{R"("version":2,)", ""},
      {R"("stack":[)", R"("version":3,"stack":[)"},
      {R"("strokes":[)", R"("strokes":7,"strokes2":[)"}},
     "The sketch was made by a later version of Shotboard (sketch version 3)"},
    {"JSON that does not parse after a part that is wrong",
     {{R"("table":"blue")", R"("table":"red")"}, {R"("stroke:0"]})", R"("stroke:0"])"}},
     "The sketch is damaged: it is not valid JSON"},
    {"a red table",
     {{R"("table":"blue")", R"("table":"red")"}},
     "The table is neither blue nor green."},
    {"a table as a number", {{R"("table":"blue")", R"("table":5)"}}, "table is not a text."},
    {"34 balls",
     {{R"(,{"kind":"cueBall","ghost":true,"letter":"d","x":130.0,"y":130.0,"place":"tray"})", ""}},
     "The sketch has 34 balls, not 35."},
    {"a ball as a number",
     {{R"({"kind":"twoBall","ghost":false,"x":-206.0,"y":130.0,"place":"tray"})", "7"}},
     "balls[1] is not an object."},
    {"balls swapped",
     {{R"("kind":"twoBall")", R"("kind":"oneBall")"}},
     "balls[1] is not the ball expected there (twoBall)."},
    {"a ghost flag as a number",
     {{R"("kind":"oneBall","ghost":false)", R"("kind":"oneBall","ghost":0)"}},
     "balls[0].ghost is not true or false."},
    {"a ball without x",
     {{R"("kind":"oneBall","ghost":false,"x":-230.0,)", R"("kind":"oneBall","ghost":false,)"}},
     "balls[0] has no \"x\"."},
    {"a ball's y as text",
     {{R"("x":-230.0,"y":130.0)", R"("x":-230.0,"y":"130")"}},
     "balls[0].y is not a number."},
    {"a ball far away", {{R"("x":-230.0)", R"("x":1e300)"}}, "balls[0].x is out of range"},
    {"a ball in the tray said to be on the table",
     {{R"("place":"tray")", R"("place":"table")"}},
     "balls[0] is said to be on the table but its position is not."},
    {"a ball on the floor",
     {{R"("place":"tray")", R"("place":"floor")"}},
     "balls[0].place is neither tray nor table."},
    {"an aiming dot without y",
     {{R"("aimingDot":{"x":180.0,"y":145.0})", R"("aimingDot":{"x":180.0})"}},
     "aimingDot has no \"y\"."},
    {"an aiming dot as a list",
     {{R"("aimingDot":{"x":180.0,"y":145.0})", R"("aimingDot":[180.0,145.0])"}},
     "The sketch.aimingDot is not an object."},
    {"strokes as an object",
     {{R"("strokes":[)", R"("strokes":{},"s":[)"}},
     "The sketch.strokes is not a list."},
    {"a stroke as a number",
     {{R"({"points":[10.0,20.0,30.0,40.0],"color":[0.0,0.0,0.0,1.0],"width":4.0})", "5"}},
     "strokes[0] is not an object."},
    {"an odd count of coordinates",
     {{"[10.0,20.0,30.0,40.0]", "[10.0,20.0,30.0]"}},
     "strokes[0].points is not a list of x, y pairs."},
    {"no points",
     {{"[10.0,20.0,30.0,40.0]", "[]"}},
     "strokes[0].points is not a list of x, y pairs."},
    {"a y that is text",
     {{"[10.0,20.0,30.0,40.0]", R"([10.0,20.0,30.0,"40"])"}},
     "strokes[0].points[3] is not a number."},
    {"an x far away",
     {{"[10.0,20.0,30.0,40.0]", "[10.0,20.0,3e7,40.0]"}},
     "strokes[0].points[2] is out of range"},
    {"a colour of three parts",
     {{"[0.0,0.0,0.0,1.0]", "[0.0,0.0,0.0]"}},
     "strokes[0].color is not [r, g, b, a]."},
    {"a colour part above 1",
     {{"[0.0,0.0,0.0,1.0]", "[0.0,0.0,2.0,1.0]"}},
     "strokes[0].color has a part outside 0 to 1."},
    {"a colour part as text",
     {{"[0.0,0.0,0.0,1.0]", R"([0.0,"red",0.0,1.0])"}},
     "strokes[0].color is not a number."},
    {"a width of 0", {{R"("width":4.0)", R"("width":0)"}}, "strokes[0].width is out of range."},
    {"no width", {{R"(,"width":4.0)", ""}}, "strokes[0] has no \"width\"."},
    {"a shot line from one number",
     {{R"("from":[1.0,2.0])", R"("from":[1.0])"}},
     "shotLines[0].from is not a point [x, y]."},
    {"a shot line to far away",
     {{R"("to":[3.0,4.0])", R"("to":[3.0,2e6])"}},
     "shotLines[0].to[1] is out of range"},
    {"a shot line to nowhere", {{R"(,"to":[3.0,4.0])", ""}}, "shotLines[0] has no \"to\"."},
    {"a note as a number", {{R"("note":"hi")", R"("note":5)"}}, "note is not a text."},
    {"no note", {{R"("note":"hi",)", ""}}, "The sketch has no \"note\"."},
    {"a stack one short", {{R"(,"ball:7")", ""}}, "The stack names 40 things, not 41."},
    {"a ball beyond the 35",
     {{R"("ball:7")", R"("ball:35")"}},
     "stack[39] (\"ball:35\") names no ball, or one twice."},
    {"a ball twice",
     {{R"("target")", R"("ball:0")"}},
     "stack[10] (\"ball:0\") names no ball, or one twice."},
    {"strokes out of order",
     {{R"("stroke:0")", R"("stroke:1")"}},
     "stack[40] (\"stroke:1\") is not the next stroke."},
    {"a label e",
     {{R"("label:d")", R"("label:e")"}},
     "stack[0] (\"label:e\") names no label, or one twice."},
    {"a table in the stack",
     {{R"("target")", R"("table")"}},
     "stack[8] (\"table\") names nothing on the board."},
    {"a number in the stack", {{R"("target")", "8"}}, "stack[8] is not a text."},
};

void PrintTo(const Broken& c, std::ostream* os) {
  *os << c.name;
}

class BrokenSketch : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenSketch, IsRefusedWithTheReasonOfItsFirstWrongPart) {
  std::string doc = fullSketch();
  for (const auto& [from, to] : GetParam().edits) {
    const std::size_t at = doc.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    doc.replace(at, from.size(), to);
  }
  std::string error;
  EXPECT_FALSE(readSketch(doc, error));
  EXPECT_EQ(error.substr(0, std::strlen(GetParam().reason)), GetParam().reason) << error;
  if (std::string_view(GetParam().reason).ends_with("out of range")) {
    EXPECT_TRUE(error.ends_with(kRange)) << error;
  }
}

INSTANTIATE_TEST_SUITE_P(Documents, BrokenSketch, ::testing::ValuesIn(kBroken),
                         [](const auto& info) {
                           std::string n;
                           for (char c : std::string(info.param.name)) {
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return n;
                         });

TEST(SketchDocument, ReadsKeysInAnyOrderAndTheLastOfAKeyGivenTwice) {
  std::string doc = fullSketch();
  std::string error;
  const std::optional<Sketch> plain = readSketch(doc, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->strokes.size(), 1u);
  EXPECT_EQ(plain->strokes[0].points.size(), 2u);
  EXPECT_EQ(plain->strokes[0].points[1].y, 40);
  EXPECT_EQ(plain->shotLines.size(), 1u);
  EXPECT_EQ(plain->note, "hi");

  // The format and version last, an unknown field among them, the table given
  // twice: the last counts.
  const std::string head = R"("format":"shotboard-sketch","version":2,)";
  doc.erase(doc.find(head), head.size());
  doc.insert(doc.rfind('}'),
             R"(,"later":{"a":[1,{"b":null}]},"table":"green",)" + head.substr(0, head.size() - 1));
  const std::optional<Sketch> moved = readSketch(doc, error);
  ASSERT_TRUE(moved) << error << "\n" << doc;
  EXPECT_TRUE(moved->greenTable);
  EXPECT_EQ(moved->strokes[0].points[1].y, 40);
  EXPECT_EQ(moved->stack.size(), plain->stack.size());
}

// Each limit: a document at it reads, one just over it is refused at once with
// a reason that names it.
TEST(SketchDocument, LimitsHoldAtTheirValueAndRefuseOneMore) {
  const std::string doc = samples::base();
  auto reads = [](const std::string& text) {
    std::string error;
    const bool ok = readSketch(text, error).has_value();
    EXPECT_TRUE(ok) << error;
    return ok;
  };
  auto refused = [](const std::string& text) {
    std::string error;
    EXPECT_FALSE(readSketch(text, error));
    return error;
  };
  const std::string many = "more than " + std::to_string(kMaxPointsPerStroke) + " points";
  EXPECT_TRUE(reads(samples::withStrokes(doc, 1, kMaxPointsPerStroke)));
  EXPECT_NE(refused(samples::withStrokes(doc, 1, kMaxPointsPerStroke + 1)).find(many),
            std::string::npos);
  {
    // Strokes each within their limit, together over theirs.
    const std::size_t strokes = kMaxStrokePoints / kMaxPointsPerStroke + 1;
    const std::size_t each = std::min(kMaxPointsPerStroke, kMaxStrokePoints / strokes + 1);
    ASSERT_LE(strokes, kMaxStrokes);
    EXPECT_EQ(refused(samples::withStrokes(doc, strokes, each)),
              "The strokes hold more than " + std::to_string(kMaxStrokePoints) + " points.");
  }
  EXPECT_TRUE(reads(samples::withStrokes(doc, kMaxStrokes, 1)));
  EXPECT_EQ(refused(samples::withStrokes(doc, kMaxStrokes + 1, 1)),
            "The sketch holds more than " + std::to_string(kMaxStrokes) + " strokes.");
  EXPECT_TRUE(reads(samples::withShotLines(doc, kMaxShotLines)));
  EXPECT_EQ(refused(samples::withShotLines(doc, kMaxShotLines + 1)),
            "The sketch holds more than " + std::to_string(kMaxShotLines) + " shot lines.");
  auto withNote = [&doc](std::size_t bytes) {
    std::string d = doc;
    d.replace(d.find("\"note\":\"\""), 9, "\"note\":\"" + std::string(bytes, 'n') + "\"");
    return d;
  };
  EXPECT_TRUE(reads(withNote(kMaxNoteBytes)));
  EXPECT_EQ(refused(withNote(kMaxNoteBytes + 1)),
            "The note is longer than " + std::to_string(kMaxNoteBytes) + " bytes.");
  // The field's list is the second level.
  EXPECT_TRUE(reads(samples::withField(doc, "deep", samples::nestedLists(kMaxNestingDepth - 1))));
  EXPECT_NE(refused(samples::withField(doc, "deep", samples::nestedLists(kMaxNestingDepth)))
                .find("more than " + std::to_string(kMaxNestingDepth) + " deep"),
            std::string::npos);
  // Empty objects count as values.
  EXPECT_EQ(refused(samples::withField(doc, "extra", samples::emptyObjects(kMaxJsonValues))),
            "The sketch holds too many values.");
  EXPECT_NE(refused(std::string(kMaxDocumentBytes + 1 - doc.size(), ' ') + doc).find("too large"),
            std::string::npos);
  EXPECT_TRUE(reads(std::string(kMaxDocumentBytes - doc.size(), ' ') + doc));
}

// The byte bound comes from what the writer makes of each part at its longest:
// numbers of 24 characters (a sign, 17 digits and an exponent), a note of
// control characters.
TEST(SketchDocument, EachPartIsWrittenWithinItsByteBound) {
  const double worst = -1.2345678901234567e-300;
  OpenBoard a;
  for (const Draggable& ball : a.b().balls) {
    a.obj(ball.obj)->x = worst;
    a.obj(ball.obj)->y = -1.2345678901234567e-5;  // on the table, the longer place
  }
  const std::size_t fixed = writeSketch(a.b()).size();
  EXPECT_LE(fixed, kMaxFixedBytes);

  const core::Color color{0.1f, 0.3f, 0.7f, 0.9f};  // floats widened: 17 digits each
  restoreStroke(a.b(), {{worst, worst}}, color, 1.2345678901234567e-300);
  const std::size_t oneStroke = writeSketch(a.b()).size();
  EXPECT_LE(oneStroke - fixed, kMaxStrokeBytes + kMaxPointBytes);

  OpenBoard c;
  for (const Draggable& ball : c.b().balls) {
    c.obj(ball.obj)->x = worst;
    c.obj(ball.obj)->y = -1.2345678901234567e-5;
  }
  restoreStroke(c.b(), {{worst, worst}, {worst, -worst}}, color, 1.2345678901234567e-300);
  EXPECT_LE(writeSketch(c.b()).size() - oneStroke, kMaxPointBytes);

  restoreShotLine(c.b(), {worst, worst}, {-worst, worst});
  const std::size_t withLine = writeSketch(c.b()).size();
  restoreShotLine(c.b(), {worst, worst}, {-worst, worst});
  EXPECT_LE(writeSketch(c.b()).size() - withLine, kMaxShotLineBytes);

  const std::size_t before = writeSketch(c.b()).size();
  c.backend.noteBox.setText(std::string(100, '\x01'));
  EXPECT_LE(writeSketch(c.b()).size() - before, 6u * 100);
}

TEST(SketchDocument, AWrittenDocumentTheReaderWouldRefuseNeverReplacesTheKeptOne) {
  OpenBoard o;
  o.backend.noteBox.setText("kept");
  autosaveNow(o.b());
  ASSERT_TRUE(o.backend.library.kept());
  const std::string kept = *o.backend.library.kept();

  // A note over its limit, as a board that does not hold it there could have.
  o.backend.noteBox.setMaxBytes(static_cast<std::size_t>(-1));
  o.backend.noteBox.setText(std::string(kMaxNoteBytes + 1, 'n'));
  const WrittenSketch written = writeCheckedSketch(o.b());
  std::string error;
  EXPECT_FALSE(readSketch(written.document, error));
  EXPECT_EQ(written.overLimit, error);
  const std::size_t alerts = o.backend.alerts.shown.size();
  autosaveNow(o.b());
  autosaveNow(o.b());
  EXPECT_EQ(*o.backend.library.kept(), kept);
  ASSERT_EQ(o.backend.alerts.shown.size(), alerts + 1) << "told once";
  EXPECT_EQ(o.backend.alerts.shown.back().title, "Cannot Keep the Sketch");
  EXPECT_EQ(o.backend.alerts.shown.back().message.rfind(error, 0), 0u);

  // Bad bytes count as the U+FFFD they are written as.
  o.backend.noteBox.setText(std::string(kMaxNoteBytes / 3 + 1, '\xff'));
  EXPECT_FALSE(writeCheckedSketch(o.b()).overLimit.empty());

  // Within the limit again, it is kept.
  o.backend.noteBox.setText(std::string(kMaxNoteBytes, 'n'));
  EXPECT_EQ(writeCheckedSketch(o.b()).overLimit, "");
  autosaveNow(o.b());
  EXPECT_NE(*o.backend.library.kept(), kept);
  EXPECT_TRUE(readSketch(*o.backend.library.kept(), error)) << error;
}

}  // namespace
}  // namespace board
