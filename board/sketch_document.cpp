#include "board/sketch_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A byte count as the user reads it: "801 KB", "61.2 MB".
std::string sizeInWords(std::size_t bytes) {
  char buf[32];
  if (bytes < (1u << 20)) {
    std::snprintf(buf, sizeof buf, "%zu KB", bytes >> 10);
  } else {
    std::snprintf(buf, sizeof buf, "%.1f MB", static_cast<double>(bytes) / (1u << 20));
  }
  return buf;
}

// The writing side of coordinate(), which refuses anything beyond the limit. NaN and infinity
// become 0 because JSON has no form for them and the library would write null.
double clampCoordinate(double v) {
  if (!std::isfinite(v)) return 0;
  return std::clamp(v, -kMaxCoordinate, kMaxCoordinate);
}

// Tries `sum` and then the doubles beside it, nearest first, a few steps each
// way, until `takes` takes one.
template <class Takes>
bool besideNearest(double sum, Takes takes) {
  if (takes(sum)) return true;
  double below = sum, above = sum;
  for (int k = 0; k < 8; ++k) {
    below = std::nextafter(below, -HUGE_VAL);
    above = std::nextafter(above, HUGE_VAL);
    if (takes(below) || takes(above)) return true;
  }
  return false;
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
      if (!o || o->kind != core::Kind::Circle) continue;
      if (first) {
        color = o->fill();
        width = 2 * o->radius();
        first = false;
      }
      points.push_back(clampCoordinate(o->x - b.cx));
      points.push_back(clampCoordinate(o->y - b.cy));
    }
  }
  if (!std::isfinite(width) || width <= 0 || width > kMaxStrokeWidth) width = b.penWidth;
  Json s = Json::object();
  s["points"] = std::move(points);
  s["color"] =
      Json::array({clampUnit(color.r), clampUnit(color.g), clampUnit(color.b), clampUnit(color.a)});
  s["width"] = width;
  return s;
}

// The points strokeJson writes for `stroke`.
std::size_t strokePoints(const Board& b, Handle stroke) {
  std::size_t n = 0;
  if (const core::Object* g = b.peek(stroke)) {
    for (Handle h : g->children()) {
      const core::Object* o = b.peek(h);
      if (o && o->kind == core::Kind::Circle) ++n;
    }
  }
  return n;
}

// ---- reading ----
//
// The reader takes the parser's events one by one (no tree is built) and puts
// each value straight into the sketch, so that its cost grows with the size of
// the text alone. Nesting, the count of values and the counts the format
// limits are checked as the values come, before anything is kept; a document
// over one of them is refused at once. The other checks keep, for each part of
// the document, the first thing wrong with it, and the reason given is the one
// of the first part in the document's own order (format, version, table,
// balls, aiming dot, strokes, shot lines, note, stack), whatever order its keys
// come in. Nothing is thrown: the web build has no exceptions.

// A value where the format expects one thing: its kind and, for a scalar, what
// it holds. A list or an object there is kept by kind alone, its content skipped.
struct Value {
  enum class Type : unsigned char { Absent, Null, Boolean, Integer, Float, String, Object, List };
  Type type = Type::Absent;
  bool flag = false;
  double number = 0;
  std::string text;  // a string's text, or an integer's digits

  bool absent() const { return type == Type::Absent; }
  bool isNumber() const { return type == Type::Integer || type == Type::Float; }
};

std::string missing(const std::string& where, const char* key) {
  return where + " has no \"" + key + "\".";
}

// Why `v` is no coordinate (or empty when it is one).
std::string coordinateProblem(const Value& v, const std::string& where) {
  if (!v.isNumber()) return where + " is not a number.";
  if (!std::isfinite(v.number) || std::fabs(v.number) > kMaxCoordinate) {
    return where + " is out of range (it must lie within " + std::to_string(int(kMaxCoordinate)) +
           " units).";
  }
  return {};
}

// Why `v`, the member `key` of `where`, is no coordinate.
std::string memberCoordinateProblem(const Value& v, const std::string& where, const char* key) {
  if (v.absent()) return missing(where, key);
  return coordinateProblem(v, where + "." + key);
}

std::string textProblem(const Value& v, const std::string& where) {
  return v.type == Value::Type::String ? std::string() : where + " is not a text.";
}

bool validCoordinate(double d) {
  return std::isfinite(d) && std::fabs(d) <= kMaxCoordinate;
}

class Reader {
 public:
  explicit Reader(const SketchLimits& limits)
      : m_limits(limits), m_maxValues(limits.jsonValues()), m_catalogue(ballCatalogue()) {}

  // The reason the document cannot be used, or empty with `out` filled.
  std::string finish(Sketch& out);
  // A reason that stopped the parse (a limit, or JSON that does not parse).
  const std::string& stopped() const { return m_stop; }
  void shiftPositions(std::size_t by) { m_shift = by; }

  // nlohmann's SAX interface.
  bool null() { return scalar(Value{}, Value::Type::Null); }
  bool boolean(bool b) {
    Value v;
    v.flag = b;
    return scalar(std::move(v), Value::Type::Boolean);
  }
  bool number_integer(ReadJson::number_integer_t n) {
    if (inPoints()) return point(static_cast<double>(n), true);
    Value v;
    v.number = static_cast<double>(n);
    v.text = std::to_string(n);
    return scalar(std::move(v), Value::Type::Integer);
  }
  bool number_unsigned(ReadJson::number_unsigned_t n) {
    if (inPoints()) return point(static_cast<double>(n), true);
    Value v;
    v.number = static_cast<double>(n);
    v.text = std::to_string(n);
    return scalar(std::move(v), Value::Type::Integer);
  }
  bool number_float(ReadJson::number_float_t d, const std::string&) {
    if (inPoints()) return point(d, true);
    Value v;
    v.number = d;
    return scalar(std::move(v), Value::Type::Float);
  }
  bool string(std::string& s) {
    if (inPoints()) return point(0, false);
    Value v;
    v.text = std::move(s);
    return scalar(std::move(v), Value::Type::String);
  }
  bool binary(ReadJson::binary_t&) { return scalar(Value{}, Value::Type::Null); }  // not in JSON
  bool start_object(std::size_t) { return open(Value::Type::Object); }
  bool start_array(std::size_t) { return open(Value::Type::List); }
  bool key(std::string& k);
  bool end_object() { return close(); }
  bool end_array() { return close(); }
  bool parse_error(std::size_t at, const std::string&, const nlohmann::detail::exception& e) {
    if (e.id >= 100 && e.id < 200) {
      m_stop = "The sketch is damaged: it is not valid JSON (at byte " +
               std::to_string(at + m_shift) + ").";
    } else {
      // A number too large for any type, and the like.
      m_stop = "The sketch is damaged: it holds a value that cannot be read.";
    }
    return false;
  }

 private:
  // What the value being read is part of.
  enum class In : unsigned char {
    Nothing,  // the document itself
    Top,
    Balls,
    Ball,
    AimingDot,
    Strokes,
    Stroke,
    Points,
    Color,
    ShotLines,
    ShotLine,
    LinePoint,
    Stack,
    Skipped,
  };
  // The keys the format knows, in any object.
  enum class Key : unsigned char {
    Other,
    Format,
    Version,
    Table,
    Balls,
    AimingDot,
    Strokes,
    ShotLines,
    Note,
    Stack,
    Kind,
    Ghost,
    Letter,
    X,
    Y,
    Place,
    Points,
    Color,
    Width,
    From,
    To,
  };
  struct Frame {
    In in;
    Key key = Key::Other;  // in an object, the key of the value that comes next
  };
  // A list or an object that the format expects at the top.
  struct Part {
    Value::Type type = Value::Type::Absent;
    std::size_t count = 0;  // its elements
    std::string problem;    // the first element's problem, in their order
  };
  struct BallRead {
    Value kind, ghost, letter, x, y, place;
  };
  struct PairRead {
    Value::Type type = Value::Type::Absent;
    std::size_t count = 0;
    Value v[2];
  };
  struct StrokeRead {
    Value::Type points = Value::Type::Absent, color = Value::Type::Absent;
    std::size_t values = 0;               // in "points"
    std::size_t bad = std::string::npos;  // the first that is no coordinate
    bool badIsNumber = false;
    double x = 0;  // the pending point's
    std::size_t colors = 0;
    Value color4[4];
    Value width;
    SketchStroke stroke;
  };
  struct StackRead {
    bool isText = false;
    std::string text;
  };

  bool inPoints() const { return !m_frames.empty() && m_frames.back().in == In::Points; }
  bool refuse(std::string why) {
    m_stop = std::move(why);
    return false;
  }
  bool counted() {
    if (++m_values > m_maxValues) return refuse("The sketch holds too many values.");
    return true;
  }
  static void note(std::string& slot, std::string problem) {
    if (slot.empty()) slot = std::move(problem);
  }
  // Where a value goes that is not a list or an object (or that is one, when
  // `type` says so): the slot it fills, or the part it is wrong in. Returns what
  // the value opens when it is a container.
  In place(Value v, Value::Type type);
  bool scalar(Value v, Value::Type type) {
    if (!counted()) return false;
    place(std::move(v), type);
    return m_stop.empty();
  }
  bool open(Value::Type type);
  bool close();
  bool point(double d, bool isNumber) { return counted() && addPoint(d, isNumber); }
  bool addPoint(double d, bool isNumber);

  void beginPart(Part& p, Value::Type type) { p = Part{type, 0, {}}; }
  void endBall();
  void endStroke();
  void endShotLine();
  std::string ballsProblem();
  std::string strokesProblem() const;
  std::string stackProblem();

  const SketchLimits m_limits;
  const std::size_t m_maxValues;
  const BallCatalogue& m_catalogue;
  std::vector<Frame> m_frames;
  std::size_t m_values = 0;
  std::size_t m_shift = 0;
  std::string m_stop;
  bool m_notObject = false;

  Sketch m_sketch;
  Value m_format, m_version, m_table, m_note;
  Part m_balls, m_aimingDot, m_strokes, m_shotLines, m_stack;
  BallRead m_ball;
  Value m_dotX, m_dotY;
  StrokeRead m_stroke;
  std::size_t m_totalPoints = 0;  // of the strokes before the one being read
  PairRead m_from, m_to;
  std::vector<StackRead> m_items;
  // The first ball with a problem, and the first whose place disagrees with
  // its y under version 1 (content units) and under version 2 (from the centre).
  static constexpr std::size_t kNone = std::string::npos;
  std::size_t m_ballsProblemAt = kNone;
  std::size_t m_placeWrongAt[2] = {kNone, kNone};
  std::string m_placeWrong[2];
};

bool Reader::key(std::string& k) {
  Frame& f = m_frames.back();
  static const std::unordered_map<std::string_view, Key> top = {
      {"format", Key::Format},       {"version", Key::Version},     {"table", Key::Table},
      {"balls", Key::Balls},         {"aimingDot", Key::AimingDot}, {"strokes", Key::Strokes},
      {"shotLines", Key::ShotLines}, {"note", Key::Note},           {"stack", Key::Stack}};
  auto is = [&k](const char* name) { return k == name; };
  f.key = Key::Other;
  switch (f.in) {
    case In::Top:
      if (auto it = top.find(k); it != top.end()) f.key = it->second;
      break;
    case In::Ball:
      f.key = is("kind")     ? Key::Kind
              : is("ghost")  ? Key::Ghost
              : is("letter") ? Key::Letter
              : is("x")      ? Key::X
              : is("y")      ? Key::Y
              : is("place")  ? Key::Place
                             : Key::Other;
      break;
    case In::AimingDot:
      f.key = is("x") ? Key::X : is("y") ? Key::Y : Key::Other;
      break;
    case In::Stroke:
      f.key = is("points")  ? Key::Points
              : is("color") ? Key::Color
              : is("width") ? Key::Width
                            : Key::Other;
      break;
    case In::ShotLine:
      f.key = is("from") ? Key::From : is("to") ? Key::To : Key::Other;
      break;
    default:
      break;
  }
  return true;
}

Reader::In Reader::place(Value v, Value::Type type) {
  v.type = type;
  const bool container = type == Value::Type::Object || type == Value::Type::List;
  const bool object = type == Value::Type::Object, list = type == Value::Type::List;
  if (m_frames.empty()) {
    if (object) return In::Top;
    m_notObject = true;
    return In::Skipped;
  }
  Frame& f = m_frames.back();
  switch (f.in) {
    case In::Top:
      // A key given twice counts the last time, as for any JSON object.
      switch (f.key) {
        case Key::Format:
          m_format = std::move(v);
          break;
        case Key::Version:
          m_version = std::move(v);
          break;
        case Key::Table:
          m_table = std::move(v);
          break;
        case Key::Note:
          m_note = std::move(v);
          break;
        case Key::Balls:
          beginPart(m_balls, type);
          if (list) return In::Balls;
          break;
        case Key::AimingDot:
          beginPart(m_aimingDot, type);
          m_dotX = m_dotY = Value{};
          if (object) return In::AimingDot;
          break;
        case Key::Strokes:
          beginPart(m_strokes, type);
          m_sketch.strokes.clear();
          m_totalPoints = 0;
          if (list) return In::Strokes;
          break;
        case Key::ShotLines:
          beginPart(m_shotLines, type);
          m_sketch.shotLines.clear();
          if (list) return In::ShotLines;
          break;
        case Key::Stack:
          beginPart(m_stack, type);
          m_items.clear();
          if (list) return In::Stack;
          break;
        default:
          break;
      }
      break;
    case In::Balls: {
      const std::size_t i = m_balls.count++;
      if (i >= m_catalogue.size()) break;  // the count is wrong: nothing more to keep
      if (object) {
        m_ball = BallRead{};
        return In::Ball;
      }
      note(m_balls.problem, "balls[" + std::to_string(i) + "] is not an object.");
      break;
    }
    case In::Ball:
      switch (f.key) {
        case Key::Kind:
          m_ball.kind = std::move(v);
          break;
        case Key::Ghost:
          m_ball.ghost = std::move(v);
          break;
        case Key::Letter:
          m_ball.letter = std::move(v);
          break;
        case Key::X:
          m_ball.x = std::move(v);
          break;
        case Key::Y:
          m_ball.y = std::move(v);
          break;
        case Key::Place:
          m_ball.place = std::move(v);
          break;
        default:
          break;
      }
      break;
    case In::AimingDot:
      if (f.key == Key::X) m_dotX = std::move(v);
      if (f.key == Key::Y) m_dotY = std::move(v);
      break;
    case In::Strokes: {
      const std::size_t i = m_strokes.count++;
      if (m_strokes.count > m_limits.strokes) {
        refuse("The sketch holds more than " + std::to_string(m_limits.strokes) + " strokes.");
        return In::Skipped;
      }
      if (object) {
        m_stroke.points = m_stroke.color = Value::Type::Absent;
        m_stroke.width = Value{};
        m_stroke.stroke = SketchStroke{};
        return In::Stroke;
      }
      note(m_strokes.problem, "strokes[" + std::to_string(i) + "] is not an object.");
      break;
    }
    case In::Stroke:
      switch (f.key) {
        case Key::Points:
          m_stroke.points = type;
          m_stroke.values = 0;
          m_stroke.bad = std::string::npos;
          m_stroke.stroke.points.clear();
          if (list) return In::Points;
          break;
        case Key::Color:
          m_stroke.color = type;
          m_stroke.colors = 0;
          if (list) return In::Color;
          break;
        case Key::Width:
          m_stroke.width = std::move(v);
          break;
        default:
          break;
      }
      break;
    case In::Points:
      // Anything but a number among the points (numbers come through point()).
      addPoint(0, false);
      break;
    case In::Color:
      if (m_stroke.colors < 4) m_stroke.color4[m_stroke.colors] = std::move(v);
      ++m_stroke.colors;
      break;
    case In::ShotLines: {
      const std::size_t i = m_shotLines.count++;
      if (m_shotLines.count > m_limits.shotLines) {
        refuse("The sketch holds more than " + std::to_string(m_limits.shotLines) + " shot lines.");
        return In::Skipped;
      }
      if (object) {
        m_from = m_to = PairRead{};
        return In::ShotLine;
      }
      note(m_shotLines.problem, "shotLines[" + std::to_string(i) + "] is not an object.");
      break;
    }
    case In::ShotLine:
      if (f.key == Key::From || f.key == Key::To) {
        PairRead& p = f.key == Key::From ? m_from : m_to;
        p = PairRead{type, 0, {}};
        if (list) return In::LinePoint;
      }
      break;
    case In::LinePoint: {
      PairRead& p = m_frames[m_frames.size() - 2].key == Key::From ? m_from : m_to;
      if (p.count < 2) p.v[p.count] = std::move(v);
      ++p.count;
      break;
    }
    case In::Stack:
      // More than the board can stack is wrong by its count alone.
      if (m_stack.count++ < m_catalogue.size() + 5 + m_limits.strokes) {
        m_items.push_back({type == Value::Type::String, std::move(v.text)});
      }
      break;
    case In::Nothing:
    case In::Skipped:
      break;
  }
  return container ? In::Skipped : In::Nothing;
}

bool Reader::open(Value::Type type) {
  if (!counted()) return false;
  if (m_frames.size() >= m_limits.nestingDepth) {
    return refuse("The sketch nests lists and objects more than " +
                  std::to_string(m_limits.nestingDepth) + " deep.");
  }
  const In in = place(Value{}, type);
  if (!m_stop.empty()) return false;
  m_frames.push_back({in});
  return true;
}

bool Reader::close() {
  const In in = m_frames.back().in;
  m_frames.pop_back();
  switch (in) {
    case In::Ball:
      endBall();
      break;
    case In::Stroke:
      endStroke();
      break;
    case In::ShotLine:
      endShotLine();
      break;
    default:
      break;
  }
  return true;
}

bool Reader::addPoint(double d, bool isNumber) {
  StrokeRead& s = m_stroke;
  const std::size_t k = s.values++;
  if (s.values > 2 * m_limits.pointsPerStroke) {
    return refuse("strokes[" + std::to_string(m_strokes.count - 1) + "] holds more than " +
                  std::to_string(m_limits.pointsPerStroke) + " points.");
  }
  if (2 * m_totalPoints + s.values > 2 * m_limits.strokePoints) {
    return refuse("The strokes hold more than " + std::to_string(m_limits.strokePoints) +
                  " points.");
  }
  if (s.bad != std::string::npos) return true;
  if (!isNumber || !validCoordinate(d)) {
    s.bad = k;
    s.badIsNumber = isNumber;
    return true;
  }
  if (k % 2 == 0) {
    s.x = d;
  } else {
    s.stroke.points.push_back({s.x, d});
  }
  return true;
}

void Reader::endBall() {
  const std::size_t i = m_balls.count - 1;
  if (!m_balls.problem.empty()) return;  // an earlier ball's problem is the one told
  const std::string where = "balls[" + std::to_string(i) + "]";
  const BallRead& b = m_ball;
  const BallIdentity& id = m_catalogue[i];
  std::string problem;
  auto check = [&problem](std::string p) {
    if (problem.empty()) problem = std::move(p);
    return problem.empty();
  };
  if (b.kind.absent()) check(missing(where, "kind"));
  check(textProblem(b.kind, where + ".kind"));
  if (b.ghost.absent()) check(missing(where, "ghost"));
  if (b.ghost.type != Value::Type::Boolean) check(where + ".ghost is not true or false.");
  if (!b.letter.absent()) check(textProblem(b.letter, where + ".letter"));
  if (problem.empty() &&
      (b.kind.text != id.kind || b.ghost.flag != id.ghost || b.letter.text != id.letter)) {
    check(where + " is not the ball expected there (" + id.kind + (id.ghost ? " ghost" : "") +
          (id.letter.empty() ? "" : " " + id.letter) + ").");
  }
  check(memberCoordinateProblem(b.x, where, "x"));
  check(memberCoordinateProblem(b.y, where, "y"));
  if (b.place.absent()) check(missing(where, "place"));
  check(textProblem(b.place, where + ".place"));
  const std::string& place = b.place.text;
  if (problem.empty() && place != "tray" && place != "table") {
    check(where + ".place is neither tray nor table.");
  }
  if (!problem.empty()) {
    m_balls.problem = std::move(problem);
    m_ballsProblemAt = i;
    return;
  }
  // Whether "place" agrees with y depends on the version, which may come later
  // in the text: the first ball that disagrees under each is kept for finish().
  const bool tray = place == "tray";
  const double lines[2] = {kTrayLine, kTrayLineBelowCentre};
  for (int v = 0; v < 2; ++v) {
    if (m_placeWrongAt[v] == kNone && tray != (b.y.number >= lines[v])) {
      m_placeWrongAt[v] = i;
      m_placeWrong[v] = where + " is said to be on the " + place + " but its position is not.";
    }
  }
  m_sketch.balls[i] = {b.x.number, b.y.number};
}

void Reader::endStroke() {
  const std::size_t i = m_strokes.count - 1;
  StrokeRead& s = m_stroke;
  if (s.points == Value::Type::List) m_totalPoints += s.values / 2;
  if (!m_strokes.problem.empty()) return;
  const std::string where = "strokes[" + std::to_string(i) + "]";
  std::string problem;
  auto check = [&problem](std::string p) {
    if (problem.empty()) problem = std::move(p);
  };
  if (s.points == Value::Type::Absent) check(missing(where, "points"));
  if (s.points != Value::Type::List) check(where + ".points is not a list.");
  if (s.values == 0 || s.values % 2 != 0) check(where + ".points is not a list of x, y pairs.");
  if (s.bad != std::string::npos) {
    const std::string at = where + ".points[" + std::to_string(s.bad) + "]";
    Value v;
    v.type = s.badIsNumber ? Value::Type::Float : Value::Type::String;
    v.number = HUGE_VAL;
    check(coordinateProblem(v, at));
  }
  if (s.color == Value::Type::Absent) check(missing(where, "color"));
  if (s.color != Value::Type::List) check(where + ".color is not a list.");
  if (s.colors != 4) check(where + ".color is not [r, g, b, a].");
  for (int k = 0; k < 4 && problem.empty(); ++k) {
    const Value& c = s.color4[k];
    if (!c.isNumber()) check(where + ".color is not a number.");
    if (!(c.number >= 0 && c.number <= 1)) check(where + ".color has a part outside 0 to 1.");
  }
  if (s.width.absent()) check(missing(where, "width"));
  if (!s.width.isNumber()) check(where + ".width is not a number.");
  if (!(s.width.number > 0 && s.width.number <= kMaxStrokeWidth)) {
    check(where + ".width is out of range.");
  }
  if (!problem.empty()) {
    m_strokes.problem = std::move(problem);
    return;
  }
  s.stroke.color = {static_cast<float>(s.color4[0].number), static_cast<float>(s.color4[1].number),
                    static_cast<float>(s.color4[2].number), static_cast<float>(s.color4[3].number)};
  s.stroke.width = s.width.number;
  m_sketch.strokes.push_back(std::move(s.stroke));
}

void Reader::endShotLine() {
  if (!m_shotLines.problem.empty()) return;
  const std::string where = "shotLines[" + std::to_string(m_shotLines.count - 1) + "]";
  std::string problem;
  auto pointOf = [&](const PairRead& p, const char* key, core::Point& out) {
    if (!problem.empty()) return;
    const std::string at = where + "." + key;
    if (p.type == Value::Type::Absent) {
      problem = missing(where, key);
    } else if (p.type != Value::Type::List || p.count != 2) {
      problem = at + " is not a point [x, y].";
    } else {
      problem = coordinateProblem(p.v[0], at + "[0]");
      if (problem.empty()) problem = coordinateProblem(p.v[1], at + "[1]");
      out = {p.v[0].number, p.v[1].number};
    }
  };
  SketchLine line;
  pointOf(m_from, "from", line.from);
  pointOf(m_to, "to", line.to);
  if (!problem.empty()) {
    m_shotLines.problem = std::move(problem);
    return;
  }
  m_sketch.shotLines.push_back(line);
}

std::string Reader::stackProblem() {
  const std::size_t expected = m_sketch.balls.size() + 4 + 1 + m_sketch.strokes.size();
  if (m_stack.count != expected) {
    return "The stack names " + std::to_string(m_stack.count) + " things, not " +
           std::to_string(expected) + ".";
  }
  std::vector<bool> ballSeen(m_sketch.balls.size()), labelSeen(4);
  bool targetSeen = false;
  int nextStroke = 0;
  auto index = [](std::string_view digits, std::size_t limit) -> long {
    if (digits.empty() || digits.size() > 7 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return -1;
    }
    const long n = std::stol(std::string(digits));
    return n < static_cast<long>(limit) ? n : -1;
  };
  std::vector<StackItem>& stack = m_sketch.stack;
  stack.reserve(expected);
  for (std::size_t i = 0; i < m_items.size(); ++i) {
    const std::string where = "stack[" + std::to_string(i) + "]";
    if (!m_items[i].isText) return where + " is not a text.";
    const std::string& item = m_items[i].text;
    const std::string_view view = item;
    StackItem it;
    if (item == "target") {
      if (targetSeen) return where + " names the target a second time.";
      targetSeen = true;
      it.kind = StackItem::Kind::Target;
    } else if (view.substr(0, 5) == "ball:") {
      const long n = index(view.substr(5), m_sketch.balls.size());
      if (n < 0 || ballSeen[n]) return where + " (\"" + item + "\") names no ball, or one twice.";
      ballSeen[n] = true;
      it = {StackItem::Kind::Ball, static_cast<int>(n)};
    } else if (view.substr(0, 6) == "label:") {
      const std::string_view letter = view.substr(6);
      int n = -1;
      for (int k = 0; k < 4; ++k) n = letter == kLetters[k] ? k : n;
      if (n < 0 || labelSeen[n]) {
        return where + " (\"" + item + "\") names no label, or one twice.";
      }
      labelSeen[n] = true;
      it = {StackItem::Kind::Label, n};
    } else if (view.substr(0, 7) == "stroke:") {
      const long n = index(view.substr(7), m_sketch.strokes.size());
      if (n != nextStroke) return where + " (\"" + item + "\") is not the next stroke.";
      ++nextStroke;
      it = {StackItem::Kind::Stroke, static_cast<int>(n)};
    } else {
      return where + " (\"" + item + "\") names nothing on the board.";
    }
    stack.push_back(it);
  }
  return {};
}

std::string Reader::finish(Sketch& out) {
  if (m_notObject) return "The file is no sketch: it holds no JSON object.";
  if (m_format.type != Value::Type::String || m_format.text != kSketchFormat) {
    return "The file is no sketch: its format is not \"" + std::string(kSketchFormat) + "\".";
  }
  const std::string sketch = "The sketch";
  if (m_version.absent()) return missing(sketch, "version");
  if (m_version.type != Value::Type::Integer || m_version.number < 1) {
    return "The sketch's version is not a whole number from 1 up.";
  }
  if (m_version.number > kSketchVersion) {
    return "The sketch was made by a later version of Shotboard (sketch version " + m_version.text +
           "); this one reads version " + std::to_string(kSketchVersion) + ".";
  }
  if (m_table.absent()) return missing(sketch, "table");
  if (std::string p = textProblem(m_table, "table"); !p.empty()) return p;
  if (m_table.text != "blue" && m_table.text != "green") {
    return "The table is neither blue nor green.";
  }
  m_sketch.greenTable = m_table.text == "green";

  auto list = [&sketch](const Part& p, const char* key) -> std::string {
    if (p.type == Value::Type::Absent) return missing(sketch, key);
    if (p.type != Value::Type::List) return sketch + "." + key + " is not a list.";
    return {};
  };
  if (std::string p = list(m_balls, "balls"); !p.empty()) return p;
  if (m_balls.count != m_catalogue.size()) {
    return "The sketch has " + std::to_string(m_balls.count) + " balls, not " +
           std::to_string(m_catalogue.size()) + ".";
  }
  // Version 2 keeps positions from the content centre.
  const int v = m_version.number >= 2 ? 1 : 0;
  if (m_placeWrongAt[v] < m_ballsProblemAt) return m_placeWrong[v];
  if (!m_balls.problem.empty()) return m_balls.problem;
  m_sketch.centred = v == 1;

  if (m_aimingDot.type == Value::Type::Absent) return missing(sketch, "aimingDot");
  if (m_aimingDot.type != Value::Type::Object) return "The sketch.aimingDot is not an object.";
  if (std::string p = memberCoordinateProblem(m_dotX, "aimingDot", "x"); !p.empty()) return p;
  if (std::string p = memberCoordinateProblem(m_dotY, "aimingDot", "y"); !p.empty()) return p;
  m_sketch.aimingDot = {m_dotX.number, m_dotY.number};

  if (std::string p = list(m_strokes, "strokes"); !p.empty()) return p;
  if (!m_strokes.problem.empty()) return m_strokes.problem;
  if (std::string p = list(m_shotLines, "shotLines"); !p.empty()) return p;
  if (!m_shotLines.problem.empty()) return m_shotLines.problem;

  if (m_note.absent()) return missing(sketch, "note");
  if (std::string p = textProblem(m_note, "note"); !p.empty()) return p;
  if (m_note.text.size() > m_limits.noteBytes) {
    return "The note is longer than " + std::to_string(m_limits.noteBytes) + " bytes.";
  }
  m_sketch.note = std::move(m_note.text);

  if (std::string p = list(m_stack, "stack"); !p.empty()) return p;
  if (std::string p = stackProblem(); !p.empty()) return p;
  out = std::move(m_sketch);
  return {};
}

}  // namespace

std::string writeSketch(Board& b) {
  return writeCheckedSketch(b).document;
}

WrittenSketch writeCheckedSketch(Board& b) {
  WrittenSketch out;
  auto over = [&out](std::string why) {
    if (out.overLimit.empty()) out.overLimit = std::move(why);
  };
  core::Display& d = b.display();
  Json doc = Json::object();
  doc["format"] = kSketchFormat;
  doc["version"] = kSketchVersion;
  // Positions are kept from the content centre, so that a sketch shows at the
  // same place on the table on every content area; the area it was made on is
  // told for whoever reads the text.
  doc["area"] = Json::array({b.contentWidth, b.contentHeight});
  const core::Point centre{b.cx, b.cy};
  auto fromCentre = [&centre](core::Point p) {
    return core::Point{clampCoordinate(p.x - centre.x), clampCoordinate(p.y - centre.y)};
  };

  // The upper of the two table pictures is the one that shows.
  const int indexA = d.indexInParent(b.tableImageA), indexB = d.indexInParent(b.tableImageB);
  doc["table"] = indexA > indexB ? "green" : "blue";

  const BallCatalogue& catalogue = ballCatalogue();
  Json balls = Json::array();
  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    const core::Object* o = b.peek(b.balls[i].obj);
    const bool tray = o && o->y >= trayLine(b);
    const core::Point at = fromCentre(o ? core::Point{o->x, o->y} : centre);
    Json ball = Json::object();
    ball["kind"] = catalogue[i].kind;
    ball["ghost"] = catalogue[i].ghost;
    if (!catalogue[i].letter.empty()) ball["letter"] = catalogue[i].letter;
    ball["x"] = at.x;
    ball["y"] = at.y;
    ball["place"] = tray ? "tray" : "table";
    balls.push_back(std::move(ball));
  }
  doc["balls"] = std::move(balls);

  // Where the next frame's clamp puts the dot: between a move and that frame
  // it may stand outside its box.
  const core::Object* dot = b.peek(b.aimingDot);
  const core::Point dotAt =
      fromCentre(inAimingDotBox(b, dot ? core::Point{dot->x, dot->y} : centre));
  doc["aimingDot"] = {{"x", dotAt.x}, {"y", dotAt.y}};

  // The strokes are written one at a time into the document's text at the
  // end, so that a large sketch never stands whole as values: here they are
  // counted against the limits.
  std::unordered_map<Handle, int> strokeIndex;
  std::size_t totalPoints = 0;
  for (Handle s : b.state.strokes) {
    const std::string where = "strokes[" + std::to_string(strokeIndex.size()) + "]";
    strokeIndex.emplace(s, static_cast<int>(strokeIndex.size()));
    const std::size_t points = strokePoints(b, s);
    if (points == 0) over(where + ".points is not a list of x, y pairs.");
    if (points > kMaxPointsPerStroke) {
      over(where + " holds more than " + std::to_string(kMaxPointsPerStroke) + " points.");
    }
    totalPoints += points;
  }
  if (b.state.strokes.size() > kMaxStrokes) {
    over("The sketch holds more than " + std::to_string(kMaxStrokes) + " strokes.");
  }
  if (totalPoints > kMaxStrokePoints) {
    over("The strokes hold more than " + std::to_string(kMaxStrokePoints) + " points.");
  }
  doc["strokes"] = nullptr;  // its place among the keys

  Json lines = Json::array();
  if (const core::Object* layer = b.peek(b.shotLineLayer)) {
    for (Handle h : layer->children()) {
      const core::Object* o = b.peek(h);
      if (!o || o->kind != core::Kind::Line || o->points().size() < 2) continue;
      const core::Point end = o->points()[o->points().size() - 1];
      // The end as the start plus the line's step, as the reader lays it again.
      const core::Point from = fromCentre({o->x, o->y});
      lines.push_back(
          {{"from", pointPair(from)}, {"to", pointPair({from.x + end.x, from.y + end.y})}});
    }
  }
  if (lines.size() > kMaxShotLines) {
    over("The sketch holds more than " + std::to_string(kMaxShotLines) + " shot lines.");
  }
  doc["shotLines"] = std::move(lines);

  const std::string& note = b.rt.services.noteBox.text();
  doc["note"] = note;
  // Bad bytes are written as U+FFFD, at most three for one: only a note longer
  // than a third of the limit is measured as the reader will see it.
  if (note.size() > kMaxNoteBytes / 3) {
    const std::string written = doc["note"].dump(-1, ' ', false, Json::error_handler_t::replace);
    if (ReadJson::parse(written).get_ref<const std::string&>().size() > kMaxNoteBytes) {
      over("The note is longer than " + std::to_string(kMaxNoteBytes) + " bytes.");
    }
  }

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
      if (auto it = names.find(h); it != names.end()) {
        stack.push_back(it->second);
      } else if (auto st = strokeIndex.find(h); st != strokeIndex.end()) {
        stack.push_back("stroke:" + std::to_string(st->second));
      }
    }
  }
  doc["stack"] = std::move(stack);

  // Text that is not UTF-8 (a note can hold any bytes) is written with U+FFFD
  // in place of the bad bytes, so writing never fails. The text is the one
  // the whole document dumps to: its keys in order, no spaces.
  auto dump = [](const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); };
  std::string& text = out.document;
  text += '{';
  for (const auto& [key, value] : doc.items()) {
    if (text.size() > 1) text += ',';
    text += dump(Json(key));
    text += ':';
    if (key != "strokes") {
      text += dump(value);
      continue;
    }
    text += '[';
    for (std::size_t i = 0; i < b.state.strokes.size(); ++i) {
      if (i > 0) text += ',';
      text += dump(strokeJson(b, b.state.strokes[i]));
    }
    text += ']';
  }
  text += '}';
  if (out.document.size() > kMaxDocumentBytes) {
    over("The sketch is too large (more than " + sizeInWords(kMaxDocumentBytes) + ").");
  }
  return out;
}

std::string withNote(std::string_view document, const std::string& note) {
  Json doc = Json::parse(document, nullptr, false);
  if (!doc.is_object() || !doc.contains("note")) return std::string(document);
  doc["note"] = note;
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<Sketch> readSketch(std::string_view text, std::string& error,
                                 const SketchLimits& limits) {
  if (text.size() > limits.documentBytes()) {
    error = "The sketch is too large (more than " + sizeInWords(limits.documentBytes()) + ").";
    return std::nullopt;
  }
  // Space before the document is passed over here, faster than the parser
  // takes it a character at a time.
  std::size_t start = 0;
  while (start < text.size() && (text[start] == ' ' || text[start] == '\n' || text[start] == '\r' ||
                                 text[start] == '\t')) {
    ++start;
  }
  Reader reader(limits);
  reader.shiftPositions(start);
  if (!ReadJson::sax_parse(text.data() + start, text.data() + text.size(), &reader)) {
    error = reader.stopped().empty() ? "The sketch is damaged." : reader.stopped();
    return std::nullopt;
  }
  Sketch s;
  error = reader.finish(s);
  if (!error.empty()) return std::nullopt;
  return s;
}

void applySketch(Board& b, const Sketch& s) {
  core::Display& d = b.display();
  if (s.greenTable) pickTableA(b);

  // A version 2 sketch keeps its places from the content centre: on this
  // board they lie at the same place on the table, whatever area it was made
  // on. The tray line lies the same way below the centre on every area, so a
  // ball kept in the tray is in it here too, a racked one at its rack place.
  const core::Point offset = s.centred ? core::Point{b.cx, b.cy} : core::Point{};
  // A place d from the centre c lies at d + c here; but d + c - c is not
  // always d in floating point, and the writer must give d back, so that a
  // sketch opened and written again gives its own bytes. Where the sum does
  // not, the double beside it that does is taken.
  auto axis = [&s](double d, double c) {
    double at = d + c;
    if (s.centred) {
      besideNearest(d + c, [&](double p) { return clampCoordinate(p - c) == d && (at = p, true); });
    }
    return at;
  };
  auto here = [&](core::Point p) { return core::Point{axis(p.x, offset.x), axis(p.y, offset.y)}; };
  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    if (core::Object* o = b.obj(b.balls[i].obj)) {
      const core::Point at = here(s.balls[i]);
      o->x = at.x;
      o->y = at.y;
    }
  }
  if (core::Object* dot = b.obj(b.aimingDot)) {
    const core::Point at = here(s.aimingDot);
    dot->x = at.x;
    dot->y = at.y;
  }

  // Shot lines lie in their own layer beneath everything movable.
  for (const SketchLine& line : s.shotLines) {
    const core::Point from = here(line.from);
    if (!s.centred) {
      restoreShotLine(b, from, line.to);
      continue;
    }
    // The board keeps the end as a step from the start, and the writer puts
    // it out as the start plus the step: the step that gives the end back.
    core::Point step{line.to.x - line.from.x, line.to.y - line.from.y};
    besideNearest(step.x, [&](double e) {
      return clampCoordinate(line.from.x + e) == line.to.x && (step.x = e, true);
    });
    besideNearest(step.y, [&](double e) {
      return clampCoordinate(line.from.y + e) == line.to.y && (step.y = e, true);
    });
    const Handle h = restoreShotLine(b, from, {from.x + step.x, from.y + step.y});
    if (core::Object* o = b.obj(h); o && o->points().size() == 2) o->points()[1] = step;
  }

  // Raising each thing in stacking order, and making each stroke on top when
  // its turn comes, rebuilds the stack from the bottom up.
  const std::array<Handle, 4> labelHandles = labels(b);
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
        if (!s.centred) {
          restoreStroke(b, st.points, st.color, st.width);
          break;
        }
        std::vector<core::Point> points(st.points.size());
        std::transform(st.points.begin(), st.points.end(), points.begin(), here);
        restoreStroke(b, points, st.color, st.width);
        break;
      }
    }
  }

  b.rt.services.noteBox.setText(s.note);
}

std::string sketchName(const std::string& document) {
  std::string error;
  const std::optional<Sketch> sketch = readSketch(document, error);
  if (!sketch) return {};
  const std::string& note = sketch->note;
  std::size_t begin = 0, end = note.find('\n');
  if (end == std::string::npos) end = note.size();
  while (begin < end && (note[begin] == ' ' || note[begin] == '\t' || note[begin] == '\r')) ++begin;
  while (end > begin && (note[end - 1] == ' ' || note[end - 1] == '\t' || note[end - 1] == '\r'))
    --end;
  if (end - begin > kSketchNameBytes) {
    end = begin + kSketchNameBytes;
    // Back to the start of a character: never half of one.
    while (end > begin && (static_cast<unsigned char>(note[end]) & 0xC0) == 0x80) --end;
  }
  return note.substr(begin, end - begin);
}

}  // namespace board
