/*
 * Draws a sketch's table by building a second board off the screen, putting the sketch on it and
 * running one frame. layoutOf then works out the caption, the spin inset and the band's height,
 * and keepTheTableAlone hides the rest of that board and places the band's parts by this layout.
 * The display goes to the live runtime's picture drawing, whose result exportPicture saves
 * together with the document. Failures on the way reach the caller through `done`, and
 * tellExported words the outcome as an alert.
 */
#include "board/table_picture.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "board/ball_set.h"
#include "board/board_scene.h"
#include "board/notes.h"

namespace board {

namespace {

// The services of a board that is only drawn: it borrows the app's pictures,
// fonts and picture drawing; it keeps its note and otherwise does nothing.
class HeldNote : public core::NoteBoxService {
 public:
  void create(double, double, double, double) override {}
  void setText(const std::string& text) override { m_text = text; }
  std::string text() const override { return m_text; }
  // The limit is ignored, so the note is held at whatever length the sketch gives it.
  void setMaxBytes(std::size_t) override {}
  void setEditable(bool) override {}
  void setAlpha(double) override {}
  void setX(double x) override { m_x = x; }
  double x() const override { return m_x; }
  void setFocus(bool) override {}
  bool hasFocus() const override { return false; }
  void setInputListener(std::function<void(const core::NoteInputEvent&)>) override {}

 private:
  std::string m_text;
  // Starts at the parked place, so the box counts as put away until setX moves it.
  double m_x = kParkedNoteX;
};
// Every sound loads as 0 and none is ever playing, so nothing on the drawn board can wait for one
// to end.
class Silent : public core::AudioService {
 public:
  core::SoundId load(const std::string&) override { return 0; }
  void play(core::SoundId) override {}
  void stop(core::SoundId) override {}
  bool isPlaying(core::SoundId) override { return false; }
  void release(core::SoundId) override {}
};
class NoAlerts : public core::AlertService {
 public:
  void show(const std::string&, const std::string&, const std::vector<std::string>&) override {}
  void showWaiting(const std::string&, const std::string&) override {}
  void endWaiting() override {}
};
// The callback is dropped, not called with a failure: code run on a drawn board must not depend on
// its result.
class NoCapture : public core::CaptureService {
 public:
  void captureToLibrary(std::string, std::function<void(const core::CaptureResult&)>) override {}
};
// Passes on the model and pixel size, so the drawn board sees the same screen as the live one, and
// drops the calls that would change the device. It keeps a reference, so the live service must
// outlive it.
class SameDevice : public core::DeviceService {
 public:
  explicit SameDevice(const core::DeviceService& d) : m_device(d) {}
  std::string model() const override { return m_device.model(); }
  int pixelWidth() const override { return m_device.pixelWidth(); }
  int pixelHeight() const override { return m_device.pixelHeight(); }
  void hideStatusBar() override {}
  void setBackground(const core::Color&) override {}

 private:
  const core::DeviceService& m_device;
};
class NoConsole : public core::ConsoleService {
 public:
  void print(const std::string&) override {}
};
// Answers are empty and callbacks are dropped, so a drawn board can neither read nor change the
// user's saved sketches.
class NoLibrary : public core::SketchLibrary {
 public:
  void list(std::function<void(std::vector<core::SketchInfo>)>) override {}
  void latest(std::function<void(const core::LibrarySketch&)>) override {}
  void read(const std::string&, std::function<void(const core::LibrarySketch&)>) override {}
  core::OpenedSketch open(const std::string&) override { return {}; }
  std::string create(std::string) override { return {}; }
  std::string openId() const override { return {}; }
  void save(std::string) override {}
  std::string saveProblem() const override { return {}; }
  void watchSaves(std::function<void(const std::string&)>) override {}
  void rename(const std::string&, const std::string&) override {}
  std::string duplicate(const std::string&) override { return {}; }
  void remove(const std::string&) override {}
  void restore(const std::string&) override {}
  std::vector<core::SketchInfo> removed() const override { return {}; }
  void keepThumbnail(const std::string&, std::string) override {}
  void setAsideBroken(const std::string&, const std::string&) override {}
};
class NoPage : public core::PageService {
 public:
  bool available() const override { return false; }
  std::string address() const override { return {}; }
  void offerLink(const std::string&, const std::string&,
                 std::function<void(const core::LinkOffered&)>) override {}
  void choosePicture() override {}
};
class NoPictureSketches : public core::PictureSketchReader {
 public:
  core::PictureSketch read(const std::string&) override { return {}; }
};
// Neither the job nor its follow-up runs, so a picture shows only what the board does directly on
// the event thread.
class NoWork : public core::WorkService {
 public:
  void run(std::function<std::any()>, std::function<void(std::any)>) override {}
};

// A board built off the screen with a sketch on it, as opening it shows it
// after its first frame.
struct DrawnBoard {
  HeldNote note;
  Silent audio;
  NoAlerts alerts;
  NoCapture capture;
  SameDevice device;
  NoConsole console;
  NoPictureSketches pictureSketches;
  NoWork work;
  NoLibrary library;
  NoPage page;
  core::Services services;
  core::Runtime rt;
  std::shared_ptr<Board> board;

  DrawnBoard(core::Runtime& live, const Sketch& sketch)
      : device(live.services.device),
        services{live.services.pictures,
                 live.services.fonts,
                 audio,
                 note,
                 alerts,
                 capture,
                 device,
                 console,
                 pictureSketches,
                 work,
                 library,
                 live.services.drawing,
                 page},
        rt(services) {
    // The content area is set before the scene is made, so the board is laid out on the same area
    // as the live one. The sketch can go on only once gotoScene has brought the scene up.
    rt.content = live.content;
    board = registerBoardScene(rt);
    rt.scenes.gotoScene(kSceneName);
    applySketch(*board, sketch);
    rt.frame(core::Runtime::kFrameMs);  // sizes, labels and the shot geometry
  }
};

// The longest start of `text` (whole UTF-8 characters) no longer than `bytes`.
std::string cutAt(const std::string& text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  // Steps back while the byte at the cut is a UTF-8 continuation byte (10xxxxxx). "aé" is the
  // bytes 61 C3 A9: a cut at 2 finds A9, moves back to 1 and returns "a". The text is longer than
  // `bytes` here, so text[end] exists.
  std::size_t end = bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The note as the caption shows it: whole, or cut with "…" after it so that
// it stays within kMaxCaptionTextHeight.
std::string captionOf(core::FontService& fonts, const std::string& note, double wrapWidth) {
  auto height = [&](const std::string& t) {
    return fonts.measure({t, core::FontFace::Regular, kCaptionTextSize, wrapWidth}).height;
  };
  // More than the tallest caption holds at its narrowest: measured no further.
  constexpr std::size_t kLongest = 4000;
  std::string text = cutAt(note, kLongest);
  // Remembers that the end is already gone: such a text needs its "…" even if what is left fits.
  const bool cut = text.size() < note.size();
  if (!cut && height(text) <= kMaxCaptionTextHeight) return text;
  const std::string ellipsis = "\u2026";
  // A binary search: `fits` is a length that fits, with 0 taken as fitting, and `over` one that
  // does not. `over` starts one past the end so that the whole text can be tried too. For 4000
  // bytes the first try is 2000, then 1000 or 3000, about 12 measurements in all. It relies on the
  // height not shrinking as text is added.
  std::size_t fits = 0, over = text.size() + 1;
  while (over - fits > 1) {
    const std::size_t mid = (fits + over) / 2;
    if (height(cutAt(text, mid) + ellipsis) <= kMaxCaptionTextHeight) {
      fits = mid;
    } else {
      over = mid;
    }
  }
  // `fits` may fall inside a character; cutAt moves it back to the same start that was measured.
  return cutAt(text, fits) + ellipsis;
}

TablePictureLayout layoutOf(core::Runtime& rt, const Board& b, const std::string& note,
                            const TablePictureOptions& options) {
  TablePictureLayout l;
  l.width = 2 * kTableHalfWidth;
  l.height = 2 * kTableHalfHeight;
  // A thumbnail stops here with no band, caption or inset: 500 by 260 units.
  if (!options.caption) return l;
  // The inset is decided first because it narrows the text: 484 units without it, 428 with it. A
  // narrower text wraps sooner and may have to be cut shorter.
  l.inset = spinMarked(b);
  const double textWidth =
      l.width - 2 * kCaptionPadding - (l.inset ? kSpinInsetSize + kCaptionPadding : 0);
  if (!note.empty()) l.caption = captionOf(rt.services.fonts, note, textWidth);
  double band = l.inset ? kSpinInsetSize + 2 * kCaptionPadding : 0;
  if (!l.caption.empty()) {
    const double text =
        rt.services.fonts.measure({l.caption, core::FontFace::Regular, kCaptionTextSize, textWidth})
            .height;
    // The band is as tall as its taller part. The inset needs 48 + 16 = 64, so a text 30 high
    // leaves it at 64 and one 100 high makes it 116.
    band = std::max(band, text + 2 * kCaptionPadding);
  }
  l.bandHeight = band;
  l.height += band;
  return l;
}

// A handle without an object is passed over, so callers need not ask whether a part exists.
void hide(Board& b, Handle h) {
  if (core::Object* o = b.obj(h)) o->visible = false;
}

// Leaves shown only what the picture holds: the table layer without the tray,
// the spin target, the grid and the note label; and, with the inset, the aim
// layer moved into the band's corner.
void keepTheTableAlone(Board& b, const TablePictureLayout& l) {
  core::Display& d = b.display();
  // Everything on the stage but the scene layer that holds the view (the
  // guides, the magnifier, the thumbnails, the hint).
  Handle sceneLayer = b.view;
  // Climbs from the view to its ancestor directly under the stage, or to the topmost object if the
  // chain ends sooner. Hiding that layer would hide the table with it.
  while (const core::Object* o = b.peek(sceneLayer)) {
    if (o->parent == d.stage() || !o->parent) break;
    sceneLayer = o->parent;
  }
  if (const core::Object* stage = d.get(d.stage())) {
    for (Handle h : stage->children()) {
      if (h != sceneLayer) hide(b, h);
    }
  }
  if (const core::Object* view = b.peek(b.view)) {
    for (Handle h : view->children()) {
      if (h != b.tableLayer && !(l.inset && h == b.aimLayer)) hide(b, h);
    }
  }
  const double tray = trayLine(b);
  // Balls 31 to 34 take labels 0 to 3, so a ball added after them needs a label here, or the index
  // runs past the array.
  const Handle labels[4] = {b.cb2_text, b.cb3_text, b.cb4_text, b.cb5_text};
  for (std::size_t i = 0; i < b.balls.size(); ++i) {
    const core::Object* o = b.peek(b.balls[i].obj);
    // y grows downwards: a ball at or below the tray line lies in the tray and is hidden, one
    // above it is on the table.
    if (!o || o->y < tray) continue;
    hide(b, b.balls[i].obj);
    // The ghost cue balls "a" to "d" carry their letters.
    if (i >= 31) hide(b, labels[i - 31]);
  }
  hide(b, b.targetSpin);
  hide(b, b.gridImage);
  hide(b, b.noteLabel);
  hide(b, b.diamondLayer);

  const double left = b.cx - kTableHalfWidth, bottom = b.cy + kTableHalfHeight;
  if (l.inset) {
    // The aim picture's centre at the band's right-hand corner, scaled down.
    const core::Object* aim = b.peek(b.aimImage);
    // The scale makes the aim picture 48 units wide: one 96 wide gives 0.5. The 56 stands in for a
    // missing or zero width and avoids dividing by zero.
    const double k = kSpinInsetSize / (aim && aim->width() > 0 ? aim->width() : 56);
    const double tx = left + l.width - kCaptionPadding - kSpinInsetSize / 2;
    const double ty = bottom + l.bandHeight / 2;
    if (core::Object* layer = b.obj(b.aimLayer); layer && aim) {
      layer->xScale() = layer->yScale() = k;
      // A child appears at the layer's x plus k times its own x, so the layer is moved back by
      // that much. With k 0.5, the picture at 500 and a target of 468, the layer goes to 218, and
      // 218 + 250 = 468.
      layer->x = tx - k * aim->x;
      layer->y = ty - k * aim->y;
    }
  }
  if (!l.caption.empty()) {
    // Must be the same width as in layoutOf, or the lines break differently from those the band
    // was measured for.
    const double textWidth =
        l.width - 2 * kCaptionPadding - (l.inset ? kSpinInsetSize + kCaptionPadding : 0);
    // Made after the stage's children were hidden; made earlier, the caption could be hidden with
    // them.
    const Handle text =
        d.newText(Handle{}, {l.caption, core::FontFace::Regular, kCaptionTextSize, textWidth},
                  left + kCaptionPadding + textWidth / 2, bottom + l.bandHeight / 2);
    if (core::Object* o = b.obj(text)) {
      o->name = "caption";
      o->textColor() = core::kBlack;
    }
  }
}

}  // namespace

bool spinMarked(const Board& b) {
  const core::Object* dot = b.peek(b.aimingDot);
  if (!dot) return false;
  // Must match the place where the board first puts the dot, or an untouched board would show the
  // inset.
  const core::Point start{b.cx + 180, b.cy + 145};
  // The distance is in a straight line: 0.3 right and 0.3 down is 0.42 and not marked, 0.4 and 0.4
  // is 0.57 and marked.
  return std::hypot(dot->x - start.x, dot->y - start.y) > 0.5;
}

TablePictureLayout tablePictureLayout(core::Runtime& rt, const Sketch& sketch,
                                      const TablePictureOptions& options) {
  // Asking for the layout alone still builds a whole board, which is gone again on return.
  DrawnBoard drawn(rt, sketch);
  return layoutOf(rt, *drawn.board, sketch.note, options);
}

core::DrawnPicture drawTablePicture(core::Runtime& rt, const Sketch& sketch,
                                    const TablePictureOptions& options) {
  DrawnBoard drawn(rt, sketch);
  Board& b = *drawn.board;
  const TablePictureLayout l = layoutOf(rt, b, sketch.note, options);
  keepTheTableAlone(b, l);
  // The area starts at the table's top left corner and runs past its lower edge by the band: with
  // a band of 64 it ends at cy + 194.
  const core::Bounds area{b.cx - kTableHalfWidth, b.cy - kTableHalfHeight,
                          b.cx - kTableHalfWidth + l.width, b.cy - kTableHalfHeight + l.height};
  return rt.services.drawing.draw(drawn.rt.display, area, options.width, core::kWhite);
}

void exportPicture(core::Runtime& rt, const std::string& document,
                   std::function<void(const core::CaptureResult&)> done) {
  core::CaptureResult failed;
  // The reader writes its reason straight into the result that `done` receives. This failure and
  // the next are reported before exportPicture returns.
  std::optional<Sketch> sketch = readSketch(document, failed.error);
  if (!sketch) {
    if (done) done(failed);
    return;
  }
  core::DrawnPicture picture = drawTablePicture(rt, *sketch);
  if (picture.width <= 0) {
    failed.error = "The picture could not be drawn.";
    if (done) done(failed);
    return;
  }
  rt.services.drawing.saveToLibrary(std::move(picture), document, std::move(done));
}

void exportBoardPicture(Board& b) {
  // The result may come after this board has given way to another: it
  // reaches only the alerts, which outlive boards.
  core::AlertService& alerts = b.rt.services.alerts;
  // The board is written out as text first, so the export works from that copy and not from the
  // board itself.
  exportPicture(b.rt, writeSketch(b),
                [&alerts](const core::CaptureResult& r) { tellExported(alerts, r); });
}

void tellExported(core::AlertService& alerts, const core::CaptureResult& r) {
  // A download also counts as ok, so it has to be asked for before the plain success.
  if (r.ok && r.downloaded) {
    // A browser without a share sheet for files: only a download was made.
    alerts.show("Downloaded", "Picture of the Table Downloaded as " + r.path, {"OK"});
  } else if (r.ok) {
    alerts.show("Success", "Picture of the Table Saved to Library", {"OK"});
  } else {
    alerts.show("Export Failed", "The picture could not be saved. " + r.error, {"OK"});
  }
}

}  // namespace board
