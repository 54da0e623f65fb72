#include "board_driver.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "runtime.h"

namespace fuzz {

namespace {

using board::Board;
using core::Handle;

class Bytes {
 public:
  Bytes(const std::uint8_t* d, std::size_t n) : m_d(d), m_n(n) {}
  bool empty() const { return m_i >= m_n; }
  std::uint8_t u8() { return m_i < m_n ? m_d[m_i++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }

  // A coordinate: mostly on or near the screen, sometimes far off or non-finite.
  double coord(double span) {
    std::uint8_t kind = u8();
    switch (kind % 16) {
      case 0:
        return std::numeric_limits<double>::quiet_NaN();
      case 1:
        return (kind & 16) ? std::numeric_limits<double>::infinity()
                           : -std::numeric_limits<double>::infinity();
      case 2:
        return (kind & 16) ? 1e300 : -1e300;
      case 3:
        return (u16() - 32768.0) * 10;
      default:
        return u16() / 65535.0 * (span + 200) - 100;
    }
  }

 private:
  const std::uint8_t* m_d;
  std::size_t m_n;
  std::size_t m_i = 0;
};

struct Harness {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<Board> board;

  Harness() {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
  }

  Board& b() { return *board; }
  core::Object* obj(Handle h) { return rt.display.get(h); }

  std::vector<Handle> buttons() {
    return {b().settingsButton, b().commentButton,  b().saveButton,      b().magnifierButton,
            b().table1,         b().table2,         b().drawButton,      b().linesButton,
            b().moveButton,     b().undoDrawButton, b().undoLinesButton, b().resetButton};
  }

  void press(Handle button) {
    if (!obj(button)) return;
    core::Point c = rt.display.worldTransform(button).apply({0, 0});
    rt.touch(core::Phase::Began, c.x, c.y, 0);
    rt.touch(core::Phase::Ended, c.x, c.y, 0);
  }

  void step(Bytes& in) {
    std::uint8_t op = in.u8();
    switch (op % 8) {
      case 0:
      case 1:
      case 2: {  // a touch event
        auto phase = static_cast<core::Phase>(in.u8() % 4);
        int id = in.u8() % 3;
        double x = in.coord(b().contentWidth), y = in.coord(b().contentHeight);
        rt.touch(phase, x, y, id);
        break;
      }
      case 3: {  // a button press, as a tap at its centre
        auto all = buttons();
        press(all[in.u8() % all.size()]);
        break;
      }
      case 4:  // time passes: a frame, or up to a few seconds
        rt.advance((in.u8() % 4 == 0) ? in.u8() * 20.0 : core::Runtime::kFrameMs);
        break;
      case 5: {  // the user edits the note
        std::string text;
        for (int n = in.u8() % 24; n > 0; --n) text.push_back(static_cast<char>(in.u8()));
        if (in.u8() % 2) {
          backend.noteBox.type(text);
        } else {
          backend.noteBox.setText(text);
        }
        break;
      }
      case 6:  // the photo library starts or stops failing
        backend.capture.fail = in.u8() % 2;
        break;
      case 7: {  // the capture size changes with the window
        backend.capture.width = 1 + in.u8() * 8;
        backend.capture.height = 1 + in.u8() * 8;
        break;
      }
    }
  }

  std::string check() {
    core::Display& d = rt.display;
    core::Object* table = obj(b().tableLayer);
    if (!table) return "tableLayer is gone";
    const auto& kids = table->children();
    auto isPicture = [&](Handle h) { return h == b().tableImageA || h == b().tableImageB; };
    if (kids.size() < 2 || !isPicture(kids[0]) || !isPicture(kids[1]) || kids[0] == kids[1]) {
      return "the table pictures are not the two lowest objects of tableLayer";
    }
    // Every ball and label exists once, in tableLayer.
    std::vector<Handle> set;
    for (const auto& ball : b().balls) set.push_back(ball.obj);
    for (Handle h : {b().cb2_text, b().cb3_text, b().cb4_text, b().cb5_text}) set.push_back(h);
    std::unordered_set<Handle> distinct;
    for (Handle h : set) {
      if (!obj(h) || obj(h)->parent != b().tableLayer) return "a ball or label is missing";
      distinct.insert(h);
    }
    if (distinct.size() != 39) return "a ball or label exists twice";
    for (Handle h : set) {
      if (std::count(kids.begin(), kids.end(), h) != 1) return "a ball is not in tableLayer once";
    }
    // No stale handle anywhere in the tree, and each child knows its parent.
    std::string tree = checkTree(d.stage());
    if (!tree.empty()) return tree;
    // Focus only while a touch is down.
    if (!rt.router.activeTouch() && rt.router.anyFocus()) return "focus held with no touch down";
    // The spin runs only while a shot-line touch is down.
    if (b().startRotation && !rt.router.activeTouch()) return "the spin runs with no touch down";
    if (b().startRotation && !rt.frames.has(b().startRotation)) return "the spin id is stale";
    // strokes are exactly the stroke groups of tableLayer.
    std::size_t groups = 0;
    for (Handle h : kids) groups += obj(h)->name == "stroke";
    if (groups != b().state.strokes.size()) return "strokes and the stroke groups differ";
    for (Handle s : b().state.strokes) {
      if (!obj(s) || obj(s)->parent != b().tableLayer) return "a stroke is not in tableLayer";
    }
    // The mode flags make one of the modes.
    const auto& st = b().state;
    bool move = !st.freehandEnabled && !st.ballsLocked && !st.shotLinesEnabled;
    bool draw = st.freehandEnabled && st.ballsLocked && !st.shotLinesEnabled;
    bool lines = !st.freehandEnabled && st.ballsLocked && st.shotLinesEnabled;
    if (!move && !draw && !lines) return "the mode flags make no mode";
    std::size_t labels = 0;
    for (Handle h : kids) labels += obj(h)->name == "noteLabel";
    if (labels > 1) return "more than one note label in tableLayer";
    return {};
  }

  std::string checkTree(Handle h) {
    core::Object* o = obj(h);
    for (Handle c : o->children()) {
      core::Object* co = obj(c);
      if (!co) return "a group holds a stale handle";
      if (co->parent != h) return "a child does not know its parent";
      if (co->kind == core::Kind::Group) {
        std::string r = checkTree(c);
        if (!r.empty()) return r;
      }
    }
    return {};
  }
};

// Applies a checked sketch to a fresh board: every invariant must hold there,
// also a frame later, and writing it again must give `doc` byte for byte.
std::string restoreAndCompare(const board::Sketch& sketch, const std::string& doc) {
  Harness fresh;
  board::applySketch(fresh.b(), sketch);
  std::string broken = fresh.check();
  if (broken.empty()) {
    fresh.rt.advance(core::Runtime::kFrameMs);
    broken = fresh.check();
  }
  if (!broken.empty()) return "on the restored board: " + broken;
  if (const std::string again = board::writeSketch(fresh.b()); again != doc) {
    std::size_t at = 0;
    while (at < doc.size() && at < again.size() && doc[at] == again[at]) ++at;
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "the restored board writes another document, from byte " + std::to_string(at) + ": \"" +
           doc.substr(from, 120) + "\" became \"" + again.substr(from, 120) + "\"";
  }
  return {};
}

}  // namespace

std::string runBoardInput(const std::uint8_t* data, std::size_t size) {
  Harness h;
  Bytes in(data, size);
  std::string broken = h.check();
  int steps = 0;
  while (broken.empty() && !in.empty() && steps++ < 4096) {
    h.step(in);
    broken = h.check();
    if (!broken.empty()) broken = "after step " + std::to_string(steps) + ": " + broken;
  }
  if (!broken.empty()) return broken;
  // The sketch the sequence left, written, read and put on a fresh board.
  const std::string doc = board::writeSketch(h.b());
  std::string error;
  std::optional<board::Sketch> sketch = board::readSketch(doc, error);
  if (!sketch) return "the board's document does not read back: " + error;
  return restoreAndCompare(*sketch, doc);
}

std::string runSketchInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<board::Sketch> sketch = board::readSketch(text, error);
  if (!sketch) {
    if (error.empty()) return "a document was refused without a reason";
    return {};
  }
  // What was read goes onto a board, and that board's own document must read
  // back to itself.
  Harness h;
  board::applySketch(h.b(), *sketch);
  std::string broken = h.check();
  if (!broken.empty()) return "on the board it was put on: " + broken;
  const std::string doc = board::writeSketch(h.b());
  std::optional<board::Sketch> again = board::readSketch(doc, error);
  if (!again) return "the board's document does not read back: " + error;
  return restoreAndCompare(*again, doc);
}

}  // namespace fuzz
