#include "startup/startup.h"

#include "board/autosave.h"
#include "board/board_scene.h"
#include "board/notes.h"
#include "board/sketch_document.h"
#include "startup/title_screen.h"

namespace startup {

namespace {

std::string fileName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A kept document as read: the checked sketch (shared, so that the reading is
// copied cheaply), or why it cannot be used.
struct KeptReading {
  std::shared_ptr<const board::Sketch> sketch;
  std::string error;
};

}  // namespace

core::ContentArea configure(const core::DeviceService& device) {
  core::ContentArea area =
      core::chooseContentArea(device.model(), device.pixelWidth(), device.pixelHeight());
  area.firstPictures = {{kTitlePicture, titlePictureBox(area.width(), area.height())},
                        {kCreateNewPicture, {}}};
  return area;
}

std::any readKept(const std::string& document) {
  KeptReading reading;
  if (std::optional<board::Sketch> sketch = board::readSketch(document, reading.error)) {
    reading.sketch = std::make_shared<const board::Sketch>(std::move(*sketch));
  }
  return reading;
}

void Session::start(core::Runtime& rt) {
  std::shared_ptr<board::Board> board = board::registerBoardScene(rt);
  std::shared_ptr<TitleScreen> title = showTitle(rt);
  m_board = board;
  m_title = title;
  core::SketchStore& store = rt.services.sketches;
  // A fresh board starts a new sketch: the kept one stays recoverable as the
  // previous sketch.
  title->beforeCreateNew = [&store] { store.keepAsPrevious(); };
  store.load([&rt, &store, board, title](const core::StoredSketch& kept) {
    if (!kept.found) {
      if (!kept.error.empty()) store.setAsideBroken(kept.error);
      return;
    }
    const KeptReading* reading = std::any_cast<KeptReading>(&kept.read);
    const std::any readHere = reading ? std::any() : readKept(kept.document);
    if (!reading) reading = std::any_cast<KeptReading>(&readHere);
    if (!reading->sketch) {
      store.setAsideBroken(reading->error);
      return;
    }
    offerContinue(rt, title, [&rt, board, sketch = reading->sketch] {
      rt.scenes.gotoScene(board::kSceneName);
      board::continueSketch(*board, *sketch);
    });
  });
}

void Session::open(core::Runtime& rt, const std::string& path) {
  core::PictureSketch picture = rt.services.pictureSketches.read(path);
  std::string error = picture.error;
  std::optional<board::Sketch> sketch;
  if (picture.ok) sketch = board::readSketch(picture.document, error);
  if (!sketch) {
    rt.services.alerts.show("Cannot Open", fileName(path) + ": " + error, {"OK"});
    return;
  }

  core::SketchStore& store = rt.services.sketches;
  if (!m_board) m_board = board::registerBoardScene(rt);
  if (rt.scenes.current() == board::kSceneName) {
    // The sketch on the board is kept first, then moved aside as the previous
    // one; the board gives way to a fresh one.
    board::autosaveNow(*m_board);
    core::NoteBoxService& box = rt.services.noteBox;
    box.setX(board::kParkedNoteX);
    box.setFocus(false);
    rt.reset();
    m_board = board::registerBoardScene(rt);
  }
  if (m_title && !m_title->left) leaveTitle(rt, *m_title, false);
  store.keepAsPrevious();
  rt.scenes.gotoScene(board::kSceneName);
  board::applySketch(*m_board, *sketch);
  board::sketchSettled(*m_board);  // the opened sketch is the one kept from now on
}

void start(core::Runtime& rt) {
  Session().start(rt);
}

}  // namespace startup
