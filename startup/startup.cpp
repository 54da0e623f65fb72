#include "startup/startup.h"

#include <cstdint>
#include <functional>
#include <vector>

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

// What a session keeps between its events. Work delivered later holds it
// weakly: a result that arrives after the session went is dropped.
struct Session::State {
  std::shared_ptr<TitleScreen> title;
  std::shared_ptr<board::Board> board;
  // The kept sketch has been answered (offered, set aside or found missing);
  // until then what would move it aside waits here, in order.
  bool keptAnswered = true;  // start() makes it wait for the kept sketch
  std::vector<std::function<void()>> afterKept;
  // The newest open asked for: only its result is applied.
  std::uint64_t openSeq = 0;
  bool opening = false;
  core::TimerId openingTimer = 0;
  bool openingShown = false;
  std::string openingName;  // the file the newest open reads
};

namespace {

// A picture's sketch as read and checked off the event thread.
struct Opened {
  std::shared_ptr<const board::Sketch> sketch;
  std::string error;
};

// Ends the "Opening…" sheet and its timer.
void endOpening(core::Runtime& rt, Session::State& s) {
  if (s.openingTimer) rt.timers.cancel(s.openingTimer);
  s.openingTimer = 0;
  if (s.openingShown) rt.services.alerts.endWaiting();
  s.openingShown = false;
  s.opening = false;
}

// Drops an open still being read: a later request came first.
void dropOpen(core::Runtime& rt, Session::State& s) {
  ++s.openSeq;
  endOpening(rt, s);
}

void whenKeptAnswered(Session::State& s, std::function<void()> fn) {
  if (s.keptAnswered) {
    fn();
  } else {
    s.afterKept.push_back(std::move(fn));
  }
}

void applyOpened(core::Runtime& rt, Session::State& s, const std::string& path,
                 const Opened& opened) {
  if (!opened.sketch) {
    rt.services.alerts.show("Cannot Open", fileName(path) + ": " + opened.error, {"OK"});
    return;
  }
  core::SketchStore& store = rt.services.sketches;
  if (!s.board) s.board = board::registerBoardScene(rt);
  if (rt.scenes.current() == board::kSceneName) {
    // The sketch on the board is kept first, then moved aside as the previous
    // one; the board gives way to a fresh one.
    board::autosaveNow(*s.board);
    core::NoteBoxService& box = rt.services.noteBox;
    box.setX(board::kParkedNoteX);
    box.setFocus(false);
    rt.reset();
    s.board = board::registerBoardScene(rt);
  }
  if (s.title && !s.title->left) leaveTitle(rt, *s.title, false);
  store.keepAsPrevious();
  rt.scenes.gotoScene(board::kSceneName);
  board::applySketch(*s.board, *opened.sketch);
  board::sketchSettled(*s.board);  // the opened sketch is the one kept from now on
}

// Applies an open that is still the newest, once no touch is down: a stroke
// or drag in progress ends on the board it began on, and is kept with it.
void applyWhenNoTouch(core::Runtime& rt, std::weak_ptr<Session::State> weak,
                      const std::string& path, std::uint64_t seq, const Opened& opened) {
  const std::shared_ptr<Session::State> s = weak.lock();
  if (!s || seq != s->openSeq) return;
  if (rt.router.activeTouch()) {
    rt.after(core::Runtime::kFrameMs,
             [&rt, weak, path, seq, opened] { applyWhenNoTouch(rt, weak, path, seq, opened); });
    return;
  }
  endOpening(rt, *s);
  applyOpened(rt, *s, path, opened);
}

}  // namespace

Session::Session() : m_state(std::make_shared<State>()) {}

bool Session::opening() const {
  return m_state->opening;
}

bool Session::keptAnswered() const {
  return m_state->keptAnswered;
}

board::Board* Session::board() const {
  return m_state->board.get();
}

void Session::start(core::Runtime& rt) {
  State& s = *m_state;
  s.board = board::registerBoardScene(rt);
  s.title = showTitle(rt);
  s.keptAnswered = false;
  s.afterKept.clear();
  core::SketchStore& store = rt.services.sketches;
  std::weak_ptr<State> weak = m_state;
  // A fresh board starts a new sketch: the kept one stays recoverable as the
  // previous sketch. While the kept one is still being read, the board waits
  // for it (a sketch that cannot be used is set aside instead).
  s.title->beforeCreateNew = [&rt, &store, weak] {
    const std::shared_ptr<State> state = weak.lock();
    if (!state) return true;
    dropOpen(rt, *state);
    if (state->keptAnswered) {
      store.keepAsPrevious();
      return true;
    }
    state->afterKept.push_back([&rt, &store, weak] {
      const std::shared_ptr<State> later = weak.lock();
      if (!later || later->title->left) return;
      store.keepAsPrevious();
      createNew(rt, *later->title);
    });
    return false;
  };
  std::shared_ptr<board::Board> board = s.board;
  std::shared_ptr<TitleScreen> title = s.title;
  store.load([&rt, &store, weak, board, title](const core::StoredSketch& kept) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state) return;
    const KeptReading* reading = std::any_cast<KeptReading>(&kept.read);
    const std::any readHere = reading || !kept.found ? std::any() : readKept(kept.document);
    if (!reading && kept.found) reading = std::any_cast<KeptReading>(&readHere);
    if (!kept.found) {
      if (!kept.error.empty()) store.setAsideBroken(kept.error);
    } else if (!reading->sketch) {
      store.setAsideBroken(reading->error);
    } else if (state->afterKept.empty()) {
      offerContinue(rt, title, [&rt, weak, board, sketch = reading->sketch] {
        if (const std::shared_ptr<State> s = weak.lock()) dropOpen(rt, *s);
        rt.scenes.gotoScene(board::kSceneName);
        board::continueSketch(*board, *sketch);
      });
    }
    state->keptAnswered = true;
    std::vector<std::function<void()>> waiting = std::move(state->afterKept);
    state->afterKept.clear();
    for (std::function<void()>& fn : waiting) fn();
  });
}

void Session::open(core::Runtime& rt, const std::string& path) {
  State& s = *m_state;
  const std::uint64_t seq = ++s.openSeq;
  s.opening = true;
  s.openingName = fileName(path);
  if (!s.openingTimer && !s.openingShown) {
    std::weak_ptr<State> weak = m_state;
    s.openingTimer = rt.after(kOpeningSheetMs, [&rt, weak] {
      const std::shared_ptr<State> state = weak.lock();
      if (!state) return;
      state->openingTimer = 0;
      if (!state->opening) return;
      state->openingShown = true;
      rt.services.alerts.showWaiting("Opening\u2026", state->openingName);
    });
  }
  // Off the event thread: the file, its chunk unpacked, the document checked.
  // Only the reader (which touches nothing but the file) and the path go there.
  core::PictureSketchReader& reader = rt.services.pictureSketches;
  std::weak_ptr<State> weak = m_state;
  rt.services.work.run(
      [&reader, path]() -> std::any {
        Opened opened;
        core::PictureSketch picture = reader.read(path);
        opened.error = picture.error;
        if (picture.ok) {
          if (std::optional<board::Sketch> sketch =
                  board::readSketch(picture.document, opened.error)) {
            opened.sketch = std::make_shared<const board::Sketch>(std::move(*sketch));
          }
        }
        return opened;
      },
      [&rt, weak, path, seq](std::any result) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || seq != state->openSeq) return;  // a later request came first
        Opened opened = std::any_cast<Opened>(std::move(result));
        whenKeptAnswered(*state, [&rt, weak, path, seq, opened = std::move(opened)] {
          applyWhenNoTouch(rt, weak, path, seq, opened);
        });
      });
}

}  // namespace startup
