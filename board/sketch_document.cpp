/*
 * Turns the board into a JSON document and back. Writing reads the live display objects and clamps
 * what it finds to the limits that reading enforces. Reading parses under a cap on values, then
 * checks the document into a Sketch without touching the board; a failed check is thrown as
 * Invalid and ends as the user's error sentence. Applying uses the Sketch's counts and indexes
 * unchecked, so it needs one that came through reading. Balls are known by their place in the
 * catalogue and strokes by their number, and the stack list refers to both to restore what lies
 * above what.
 */
#include "board/sketch_document.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "board/ball_drag.h"
#include "board/ball_set.h"
#include "board/freehand.h"
#include "board/panel.h"
#include "board/shot_lines.h"

namespace board {

namespace {

using Json = nlohmann::ordered_json;
// A document is written with its keys in order and read into plain maps:
// reading asks for keys by name, and plain maps parse faster.
using ReadJson = nlohmann::json;

constexpr const char* kLetters[4] = {"a", "b", "c", "d"};
// Every JSON value a document may hold: enough for the largest sketch the
// limits allow, and a bound on the memory that reading takes.
constexpr std::size_t kMaxJsonValues = 2 * kMaxStrokePoints + 8 * kMaxShotLines + 100'000;

// The writing side of coordinate(), which refuses anything beyond the limit. NaN and infinity
// become 0 because JSON has no form for them and the library would write null.
double clampCoordinate(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

// Colour parts must lie within 0 to 1 when read back, so 1.2 is written as 1 and NaN as 0.
double clampUnit(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, 0.0, 1.0);
}

Json pointPair(core::Point p) {
  return Json::array({clampCoordinate(p.x), clampCoordinate(p.y)});
}

// The order is that of kLetters: index k means the same label in both, and StackItem carries that
// index from reading to applying.
std::array<Handle, 4> labels(const Board& b) {
  return {b.cb2_text, b.cb3_text, b.cb4_text, b.cb5_text};
}

// Rebuilds a stroke from its display group, since the dots hold the points. Colour and width come
// from the first dot, where a radius of 1.5 gives a width of 3; the pen's values are used when
// there is no dot. The points go out as one flat list x, y, x, y.
Json strokeJson(Board& b, Handle stroke) {
  Json points = Json::array();
  core::Color color = b.penColor;
  double width = b.penWidth;
  bool first = true;
  if (const core::Object* g = b.peek(stroke)) {
    // The start dot, then a segment and a dot per further point: the dots are
    // the points.
    for (Handle h : g->children()) {
      const core::Object* o = b.peek(h);
      // The segments between the dots carry no point of their own and are passed over.
      if (!o || o->kind != core::Kind::Circle) continue;
      if (first) {
        color = o->fill();
        width = 2 * o->radius();
        first = false;
      }
      points.push_back(clampCoordinate(o->x));
      points.push_back(clampCoordinate(o->y));
    }
  }
  // readStrokes refuses a width outside this range, so the pen's width is written instead.
  if (!std::isfinite(width) || width <= 0 || width > kMaxStrokeWidth) width = b.penWidth;
  Json s = Json::object();
  s["points"] = std::move(points);
  s["color"] =
      Json::array({clampUnit(color.r), clampUnit(color.g), clampUnit(color.b), clampUnit(color.a)});
  s["width"] = width;
  return s;
}

// ---- reading ----

// A failed check: the sentence for the user.
struct Invalid {
  // Handed to the user unchanged, so it must be a whole sentence.
  std::string why;
};

// Being noreturn, it lets callers use a value straight after the check: member() dereferences its
// iterator knowing that a missing key has already thrown.
[[noreturn]] void fail(const std::string& why) {
  throw Invalid{why};
}

// `where` is the place in words for the message, as in: balls[3] has no "x". The result refers
// into the document and lives no longer than it. On a value that is not an object, find() gives
// end(), so callers test for an object first to get the right message.
const ReadJson& member(const ReadJson& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) fail(where + " has no \"" + key + "\".");
  return *it;
}

const ReadJson& objectAt(const ReadJson& obj, const char* key, const std::string& where) {
  const ReadJson& v = member(obj, key, where);
  if (!v.is_object()) fail(where + "." + key + " is not an object.");
  return v;
}

const ReadJson& arrayAt(const ReadJson& obj, const char* key, const std::string& where) {
  const ReadJson& v = member(obj, key, where);
  if (!v.is_array()) fail(where + "." + key + " is not a list.");
  return v;
}

// Whole numbers pass too: 3 and 3.0 both come back as the double 3.
double number(const ReadJson& v, const std::string& where) {
  if (!v.is_number()) fail(where + " is not a number.");
  return v.get<double>();
}

double coordinate(const ReadJson& v, const std::string& where) {
  const double d = number(v, where);
  // A value exactly at the limit passes, which is what clampCoordinate writes for anything beyond
  // it.
  if (!std::isfinite(d) || std::fabs(d) > kMaxCoordinate) {
    fail(where + " is out of range (it must lie within " + std::to_string(int(kMaxCoordinate)) +
         " units).");
  }
  return d;
}

// The coordinate at `k` of a stroke's points: the place is put in words only
// for the message of one that is wrong, as a stroke holds many.
double listCoordinate(const ReadJson& v, const std::string& stroke, std::size_t k) {
  if (v.is_number()) {
    const double d = v.get<double>();
    if (std::isfinite(d) && std::fabs(d) <= kMaxCoordinate) return d;
  }
  // Reached when one of the quick tests above has failed; coordinate() makes the same tests again
  // and throws with the message.
  return coordinate(v, stroke + ".points[" + std::to_string(k) + "]");
}

core::Point pointOf(const ReadJson& v, const std::string& where) {
  if (!v.is_array() || v.size() != 2) fail(where + " is not a point [x, y].");
  return {coordinate(v[0], where + "[0]"), coordinate(v[1], where + "[1]")};
}

// Balls and the aiming dot hold x and y as named members, unlike the ends of a shot line, which
// are pairs read by pointOf.
core::Point xyOf(const ReadJson& obj, const std::string& where) {
  return {coordinate(member(obj, "x", where), where + ".x"),
          coordinate(member(obj, "y", where), where + ".y")};
}

std::string text(const ReadJson& v, const std::string& where) {
  if (!v.is_string()) fail(where + " is not a text.");
  return v.get<std::string>();
}

void readBalls(const ReadJson& doc, const BallCatalogue& catalogue, Sketch& s) {
  const ReadJson& balls = arrayAt(doc, "balls", "The sketch");
  // The loop uses i for the document, the catalogue and s.balls alike, so the counts must agree
  // before it starts.
  if (balls.size() != catalogue.size()) {
    fail("The sketch has " + std::to_string(balls.size()) + " balls, not " +
         std::to_string(catalogue.size()) + ".");
  }
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const std::string where = "balls[" + std::to_string(i) + "]";
    const ReadJson& ball = balls[i];
    if (!ball.is_object()) fail(where + " is not an object.");
    const BallIdentity& id = catalogue[i];
    const std::string kind = text(member(ball, "kind", where), where + ".kind");
    const ReadJson& ghost = member(ball, "ghost", where);
    // get<bool> throws the library's own exception on any other type, which would lose the place
    // in the message.
    if (!ghost.is_boolean()) fail(where + ".ghost is not true or false.");
    std::string letter;
    // The writer leaves the letter out for balls without one, so a missing key reads as empty and
    // must match an empty letter in the catalogue.
    if (auto it = ball.find("letter"); it != ball.end()) letter = text(*it, where + ".letter");
    // A ball's position in the list decides which ball it is; kind, ghost and letter merely
    // confirm it, so a reordered list is refused rather than sorted.
    if (kind != id.kind || ghost.get<bool>() != id.ghost || letter != id.letter) {
      fail(where + " is not the ball expected there (" + id.kind + (id.ghost ? " ghost" : "") +
           (id.letter.empty() ? "" : " " + id.letter) + ").");
    }
    const core::Point at = xyOf(ball, where);
    const std::string place = text(member(ball, "place", where), where + ".place");
    if (place != "tray" && place != "table") fail(where + ".place is neither tray nor table.");
    // The place follows from y, and a y exactly on kTrayLine counts as tray. The writer uses the
    // same test, so the two can disagree only in a document changed elsewhere.
    if ((place == "tray") != (at.y >= kTrayLine)) {
      fail(where + " is said to be on the " + place + " but its position is not.");
    }
    s.balls[i] = at;
  }
}

void readStrokes(const ReadJson& doc, Sketch& s) {
  const ReadJson& strokes = arrayAt(doc, "strokes", "The sketch");
  std::size_t total = 0;
  for (std::size_t i = 0; i < strokes.size(); ++i) {
    const std::string where = "strokes[" + std::to_string(i) + "]";
    const ReadJson& st = strokes[i];
    if (!st.is_object()) fail(where + " is not an object.");
    const ReadJson& points = arrayAt(st, "points", where);
    if (points.empty() || points.size() % 2 != 0) {
      fail(where + ".points is not a list of x, y pairs.");
    }
    // The total runs over all strokes, so the limit holds for the sketch and not per stroke. It is
    // tested before the reserve below; a list of 6 numbers adds 3 points.
    total += points.size() / 2;
    if (total > kMaxStrokePoints) {
      fail("The strokes hold more than " + std::to_string(kMaxStrokePoints) + " points.");
    }
    SketchStroke stroke;
    stroke.points.reserve(points.size() / 2);
    for (std::size_t k = 0; k < points.size(); k += 2) {
      stroke.points.push_back(
          {listCoordinate(points[k], where, k), listCoordinate(points[k + 1], where, k)});
    }
    const ReadJson& color = arrayAt(st, "color", where);
    if (color.size() != 4) fail(where + ".color is not [r, g, b, a].");
    double c[4];
    for (int k = 0; k < 4; ++k) {
      c[k] = number(color[k], where + ".color");
      // Written as a negated range so that a NaN, for which both comparisons are false, would be
      // refused too. The doubles are tested before they are narrowed to float.
      if (!(c[k] >= 0 && c[k] <= 1)) fail(where + ".color has a part outside 0 to 1.");
    }
    stroke.color = {static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                    static_cast<float>(c[3])};
    stroke.width = number(member(st, "width", where), where + ".width");
    if (!(stroke.width > 0 && stroke.width <= kMaxStrokeWidth)) {
      fail(where + ".width is out of range.");
    }
    s.strokes.push_back(std::move(stroke));
  }
}

void readShotLines(const ReadJson& doc, Sketch& s) {
  const ReadJson& lines = arrayAt(doc, "shotLines", "The sketch");
  if (lines.size() > kMaxShotLines) {
    fail("The sketch holds more than " + std::to_string(kMaxShotLines) + " shot lines.");
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string where = "shotLines[" + std::to_string(i) + "]";
    if (!lines[i].is_object()) fail(where + " is not an object.");
    // The list order is kept, oldest first, so undo after a restore takes the last line first.
    s.shotLines.push_back({pointOf(member(lines[i], "from", where), where + ".from"),
                           pointOf(member(lines[i], "to", where), where + ".to")});
  }
}

// "ball:N", "label:a", "target" or "stroke:N"; each once, the strokes in order.
void readStack(const ReadJson& doc, Sketch& s) {
  const ReadJson& stack = arrayAt(doc, "stack", "The sketch");
  // Every ball, the four labels, the target and the strokes. With this count, and each name
  // refused a second time, nothing can be left out, so no separate search for missing things is
  // needed. The strokes must have been read by now.
  const std::size_t expected = s.balls.size() + 4 + 1 + s.strokes.size();
  if (stack.size() != expected) {
    fail("The stack names " + std::to_string(stack.size()) + " things, not " +
         std::to_string(expected) + ".");
  }
  std::vector<bool> ballSeen(s.balls.size()), labelSeen(4);
  bool targetSeen = false;
  // applySketch makes each stroke when the stack reaches it, so numbers in rising order keep the
  // order of making equal to that of the sketch.
  int nextStroke = 0;
  // Turns the digits into an index below `limit`, or -1. With a limit of 16, "3" gives 3, while
  // "16", "-1" and "" give -1. Seven digits at most keeps std::stol from overflowing.
  auto index = [](const std::string& digits, std::size_t limit) -> long {
    if (digits.empty() || digits.size() > 7 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return -1;
    }
    const long n = std::stol(digits);
    return n < static_cast<long>(limit) ? n : -1;
  };
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const std::string where = "stack[" + std::to_string(i) + "]";
    const std::string item = text(stack[i], where);
    StackItem it;
    if (item == "target") {
      if (targetSeen) fail(where + " names the target a second time.");
      targetSeen = true;
      it.kind = StackItem::Kind::Target;
    } else if (item.rfind("ball:", 0) == 0) {
      // The rfind test at position 0 asks whether the item starts with the prefix, and 5 is the
      // length of "ball:".
      const long n = index(item.substr(5), s.balls.size());
      if (n < 0 || ballSeen[n]) fail(where + " (\"" + item + "\") names no ball, or one twice.");
      ballSeen[n] = true;
      it = {StackItem::Kind::Ball, static_cast<int>(n)};
    } else if (item.rfind("label:", 0) == 0) {
      const std::string letter = item.substr(6);
      int n = -1;
      // Keeps an earlier match while the loop runs on: for "b", n goes -1, 1, 1, 1.
      for (int k = 0; k < 4; ++k) n = letter == kLetters[k] ? k : n;
      if (n < 0 || labelSeen[n]) fail(where + " (\"" + item + "\") names no label, or one twice.");
      labelSeen[n] = true;
      it = {StackItem::Kind::Label, n};
    } else if (item.rfind("stroke:", 0) == 0) {
      const long n = index(item.substr(7), s.strokes.size());
      // A bad number arrives as -1, which never equals nextStroke as that starts at 0 and rises,
      // so this one test covers both cases.
      if (n != nextStroke) fail(where + " (\"" + item + "\") is not the next stroke.");
      ++nextStroke;
      it = {StackItem::Kind::Stroke, static_cast<int>(n)};
    } else {
      fail(where + " (\"" + item + "\") names nothing on the board.");
    }
    s.stack.push_back(it);
  }
}

// Format and version are settled first, so a foreign or newer file gets a message about that and
// not about some missing field. The stack comes last because it is checked against the strokes
// already read.
Sketch readChecked(const ReadJson& doc) {
  if (!doc.is_object()) fail("The file is no sketch: it holds no JSON object.");
  auto format = doc.find("format");
  if (format == doc.end() || !format->is_string() || *format != kSketchFormat) {
    fail("The file is no sketch: its format is not \"" + std::string(kSketchFormat) + "\".");
  }
  const ReadJson& version = member(doc, "version", "The sketch");
  if (!version.is_number_integer() || version.get<double>() < 1) {
    fail("The sketch's version is not a whole number from 1 up.");
  }
  // Compared as a double, since a large whole number could wrap when turned into an int:
  // 4294967297 might become 1 and pass.
  if (version.get<double>() > kSketchVersion) {
    fail("The sketch was made by a later version of Shotboard (sketch version " + version.dump() +
         "); this one reads version " + std::to_string(kSketchVersion) + ".");
  }
  Sketch s;
  const std::string table = text(member(doc, "table", "The sketch"), "table");
  if (table != "blue" && table != "green") fail("The table is neither blue nor green.");
  s.greenTable = table == "green";
  readBalls(doc, ballCatalogue(), s);
  s.aimingDot = xyOf(objectAt(doc, "aimingDot", "The sketch"), "aimingDot");
  readStrokes(doc, s);
  readShotLines(doc, s);
  s.note = text(member(doc, "note", "The sketch"), "note");
  readStack(doc, s);
  return s;
}

}  // namespace

std::string writeSketch(Board& b) {
  core::Display& d = b.display();
  Json doc = Json::object();
  doc["format"] = kSketchFormat;
  doc["version"] = kSketchVersion;

  // The upper of the two table pictures is the one that shows.
  const int indexA = d.indexInParent(b.tableImageA), indexB = d.indexInParent(b.tableImageB);
  // Picture A is the green table, which is why applySketch calls pickTableA for a green sketch.
  doc["table"] = indexA > indexB ? "green" : "blue";

  const BallCatalogue& catalogue = ballCatalogue();
  Json balls = Json::array();
  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    const core::Object* o = b.peek(b.balls[i].obj);
    // Clamped before the place is worked out, so that place and y agree in the document as
    // readBalls demands.
    const double x = clampCoordinate(o ? o->x : 0), y = clampCoordinate(o ? o->y : 0);
    Json ball = Json::object();
    ball["kind"] = catalogue[i].kind;
    ball["ghost"] = catalogue[i].ghost;
    if (!catalogue[i].letter.empty()) ball["letter"] = catalogue[i].letter;
    ball["x"] = x;
    ball["y"] = y;
    ball["place"] = y >= kTrayLine ? "tray" : "table";
    balls.push_back(std::move(ball));
  }
  doc["balls"] = std::move(balls);

  // Where the next frame's clamp puts the dot: between a move and that frame
  // it may stand outside its box.
  const core::Object* dot = b.peek(b.aimingDot);
  const core::Point dotAt =
      inAimingDotBox(b, {clampCoordinate(dot ? dot->x : 0), clampCoordinate(dot ? dot->y : 0)});
  doc["aimingDot"] = {{"x", dotAt.x}, {"y", dotAt.y}};

  Json strokes = Json::array();
  // Gives each stroke's number in the list being written, for the stack further down to refer to.
  std::unordered_map<Handle, int> strokeIndex;
  for (Handle s : b.state.strokes) {
    strokeIndex.emplace(s, static_cast<int>(strokes.size()));
    strokes.push_back(strokeJson(b, s));
  }
  doc["strokes"] = std::move(strokes);

  Json lines = Json::array();
  if (const core::Object* layer = b.peek(b.shotLineLayer)) {
    for (Handle h : layer->children()) {
      const core::Object* o = b.peek(h);
      if (!o || o->kind != core::Kind::Line || o->points().size() < 2) continue;
      // A line's points are relative to the object's own position. An object at (100, 100) whose
      // last point is (100, 40) is written as from [100, 100] to [200, 140].
      const core::Point end = o->points()[o->points().size() - 1];
      lines.push_back(
          {{"from", pointPair({o->x, o->y})}, {"to", pointPair({o->x + end.x, o->y + end.y})}});
    }
  }
  doc["shotLines"] = std::move(lines);

  doc["note"] = b.rt.services.noteBox.text();

  std::unordered_map<Handle, std::string> names;
  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    names.emplace(b.balls[i].obj, "ball:" + std::to_string(i));
  }
  const std::array<Handle, 4> labelHandles = labels(b);
  for (int k = 0; k < 4; ++k) names.emplace(labelHandles[k], std::string("label:") + kLetters[k]);
  names.emplace(b.targetSpin, "target");
  Json stack = Json::array();
  if (const core::Object* table = b.peek(b.tableLayer)) {
    for (Handle h : table->children()) {
      // Children found in neither map are left out, such as shotLineLayer itself or a line still
      // under the finger, since readStack would refuse a name it does not know.
      if (auto it = names.find(h); it != names.end()) {
        stack.push_back(it->second);
      } else if (auto st = strokeIndex.find(h); st != strokeIndex.end()) {
        stack.push_back("stroke:" + std::to_string(st->second));
      }
    }
  }
  doc["stack"] = std::move(stack);

  // Text that is not UTF-8 (a note can hold any bytes) is written with U+FFFD
  // in place of the bad bytes, so writing never fails.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Gives nothing and fills `error` when the text fails; on success `error` is left as it was. The
// size is tested before any parsing starts.
std::optional<Sketch> readSketch(std::string_view text, std::string& error) {
  if (text.size() > kMaxDocumentBytes) {
    error =
        "The sketch is too large (more than " + std::to_string(kMaxDocumentBytes >> 20) + " MB).";
    return std::nullopt;
  }
  std::size_t values = 0;
  ReadJson doc;
  try {
    // Counting values while parsing stops a document with millions of them
    // before it takes the memory.
    doc = ReadJson::parse(
        text.begin(), text.end(), [&values](int, ReadJson::parse_event_t event, ReadJson&) {
          // The count goes up for value events alone, because && stops before the increment for
          // the others. Throwing from the callback is what breaks off the parse.
          if (event == ReadJson::parse_event_t::value && ++values > kMaxJsonValues) {
            fail("The sketch holds too many values.");
          }
          // Returning false would make the parser drop the value from the document.
          return true;
        });
  } catch (const Invalid& e) {
    error = e.why;
    return std::nullopt;
  } catch (const ReadJson::parse_error& e) {
    // parse_error derives from the library's general exception, so its handler has to stand before
    // that one to give the byte position.
    error = "The sketch is damaged: it is not valid JSON (at byte " + std::to_string(e.byte) + ").";
    return std::nullopt;
  } catch (const ReadJson::exception&) {
    // A number too large for any type, and the like.
    error = "The sketch is damaged: it holds a value that cannot be read.";
    return std::nullopt;
  }
  try {
    return readChecked(doc);
  } catch (const Invalid& e) {
    error = e.why;
  } catch (const ReadJson::exception& e) {
    error = "The sketch is damaged.";
  }
  return std::nullopt;
}

// Removes no lines or strokes already on the board, and makes no call for a blue table, so it
// needs a board without drawings and with the blue picture on top. The Sketch must hold as many
// balls as the board.
void applySketch(Board& b, const Sketch& s) {
  core::Display& d = b.display();
  if (s.greenTable) pickTableA(b);

  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    if (core::Object* o = b.obj(b.balls[i].obj)) {
      o->x = s.balls[i].x;
      o->y = s.balls[i].y;
    }
  }
  if (core::Object* dot = b.obj(b.aimingDot)) {
    // Set as read, even outside the dot's box; the clamp of the next frame brings it back in.
    dot->x = s.aimingDot.x;
    dot->y = s.aimingDot.y;
  }

  // Shot lines lie in their own layer beneath everything movable; they count
  // as older than the strokes for the undo key.
  for (const SketchLine& line : s.shotLines) restoreShotLine(b, line.from, line.to);

  // Raising each thing in stacking order, and making each stroke on top when
  // its turn comes, rebuilds the stack from the bottom up.
  const std::array<Handle, 4> labelHandles = labels(b);
  // For the stack ball:1, stroke:0, ball:0, ball 1 is raised, the stroke is made above it, then
  // ball 0 goes above both. Because readStack made sure that each thing is named, the board's
  // earlier order does not show through.
  for (const StackItem& item : s.stack) {
    switch (item.kind) {
      case StackItem::Kind::Ball:
        d.raise(b.balls[item.index].obj);
        break;
      case StackItem::Kind::Label:
        d.raise(labelHandles[item.index]);
        break;
      case StackItem::Kind::Target:
        d.raise(b.targetSpin);
        break;
      case StackItem::Kind::Stroke: {
        const SketchStroke& st = s.strokes[item.index];
        restoreStroke(b, st.points, st.color, st.width);
        break;
      }
    }
  }

  b.rt.services.noteBox.setText(s.note);
}

}  // namespace board
