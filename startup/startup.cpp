#include "startup/startup.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "board/autosave.h"
#include "board/board_scene.h"
#include "board/history.h"
#include "board/notes.h"
#include "board/share_link.h"
#include "board/sketch_document.h"
#include "board/sketch_link.h"
#include "board/table_picture.h"
#include "startup/sketches_screen.h"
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
  std::weak_ptr<State> self;
  std::shared_ptr<TitleScreen> title;
  std::shared_ptr<board::Board> board;
  std::shared_ptr<SketchesScreen> sketches;
  // The sketches screen's thumbnails, kept for the session's later screens.
  std::shared_ptr<KeptThumbnails> thumbnails = std::make_shared<KeptThumbnails>();
  // The undo histories of the sketches, kept while the app runs, whichever
  // board shows them.
  std::shared_ptr<board::HistoryBook> histories = std::make_shared<board::HistoryBook>();
  // The card menu's picture and link actions, kept across the screens' resets.
  std::function<void(const std::string&)> exportPicture, shareLink;
  // The sketch changed last has been answered (offered, set aside or found
  // missing).
  bool keptAnswered = true;
  // The newest open asked for: only its result is applied.
  std::uint64_t openSeq = 0;
  bool opening = false;
  core::TimerId openingTimer = 0;
  bool openingShown = false;
  std::string openingName;  // the file the newest open reads
};

namespace {

// A picture's sketch as read and checked off the event thread, with its text.
struct Opened {
  std::shared_ptr<const board::Sketch> sketch;
  std::string document;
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

void registerScreens(core::Runtime& rt, Session::State& s);

// Leaves what shows for a fresh runtime with the board and the sketches screen
// registered anew: the board's sketch is kept first (when it shows), the note
// box parked and the title left.
void freshScreens(core::Runtime& rt, Session::State& s) {
  if (s.board && rt.scenes.current() == board::kSceneName) board::autosaveNow(*s.board);
  core::NoteBoxService& box = rt.services.noteBox;
  box.setX(board::kParkedNoteX);
  box.setFocus(false);
  if (s.title && !s.title->left) leaveTitle(rt, *s.title, false);
  rt.reset();
  registerScreens(rt, s);
}

// Puts `sketch` on a fresh board in place of the title screen or of the board
// and its sketch (kept first, in its own sketch of the library); `use` then
// makes the library's open sketch the one it shows, before the board's first
// save.
void showOnFreshBoard(core::Runtime& rt, Session::State& s, const board::Sketch& sketch,
                      const std::function<void()>& use) {
  if (!s.board) registerScreens(rt, s);
  if (!rt.scenes.current().empty()) freshScreens(rt, s);
  if (s.title && !s.title->left) leaveTitle(rt, *s.title, false);
  use();
  rt.scenes.gotoScene(board::kSceneName);
  board::continueSketch(*s.board, sketch);
}

// `source` names what was opened before the reason ("drill.png: "), or is
// empty where the reason names it (a link).
void applyOpened(core::Runtime& rt, Session::State& s, const std::string& source,
                 const Opened& opened) {
  if (!opened.sketch) {
    rt.services.alerts.show("Cannot Open", source + opened.error, {"OK"});
    return;
  }
  // The picture's (or the link's) sketch joins the library as a new sketch:
  // no other moves.
  core::SketchLibrary& library = rt.services.library;
  showOnFreshBoard(rt, s, *opened.sketch, [&] { library.create(opened.document); });
}

// Applies an open that is still the newest, once no touch is down: a stroke
// or drag in progress ends on the board it began on, and is kept with it.
void applyWhenNoTouch(core::Runtime& rt, std::weak_ptr<Session::State> weak,
                      const std::string& source, std::uint64_t seq, const Opened& opened) {
  const std::shared_ptr<Session::State> s = weak.lock();
  if (!s || seq != s->openSeq) return;
  if (rt.router.activeTouch()) {
    rt.after(core::Runtime::kFrameMs,
             [&rt, weak, source, seq, opened] { applyWhenNoTouch(rt, weak, source, seq, opened); });
    return;
  }
  endOpening(rt, *s);
  applyOpened(rt, *s, source, opened);
}

// Makes `id` the library's open sketch; when another window has it open, the
// copy opened instead is named in an alert.
void openInLibrary(core::Runtime& rt, const std::string& id) {
  const core::OpenedSketch o = rt.services.library.open(id);
  if (o.id.empty()) {
    rt.services.library.create({});  // gone meanwhile: the board keeps its own
    return;
  }
  if (o.copied) {
    rt.services.alerts.show("Opened a Copy",
                            "\u201c" + o.original +
                                "\u201d is open in another window, so this window opened a copy "
                                "of it: \u201c" +
                                o.name + "\u201d.",
                            {"OK"});
  }
}

// Reads the library's sketch `id` and puts it on a fresh board as the
// library's open sketch; one that cannot be read gets "Cannot Open". With
// `emptyIfUnsaved`, an open sketch that has no document yet (a new one before
// its first save) comes back as the empty board it was.
void openFromLibrary(core::Runtime& rt, Session::State& s, const std::string& id,
                     bool emptyIfUnsaved) {
  const std::uint64_t seq = ++s.openSeq;
  std::weak_ptr<Session::State> weak = s.self;
  rt.services.library.read(
      id, [&rt, weak, seq, id, emptyIfUnsaved](const core::LibrarySketch& kept) {
        const std::shared_ptr<Session::State> state = weak.lock();
        if (!state || seq != state->openSeq) return;  // a later request came first
        if (!kept.found && emptyIfUnsaved && id == rt.services.library.openId()) {
          freshScreens(rt, *state);
          rt.scenes.gotoScene(board::kSceneName);
          return;
        }
        const KeptReading* reading = std::any_cast<KeptReading>(&kept.read);
        const std::any readHere = reading || !kept.found ? std::any() : readKept(kept.document);
        if (!reading && kept.found) reading = std::any_cast<KeptReading>(&readHere);
        const std::string error = !kept.found ? kept.error : reading->error;
        if (!kept.found || !reading->sketch) {
          rt.services.alerts.show("Cannot Open",
                                  kept.name.empty() ? error : kept.name + ": " + error, {"OK"});
          return;
        }
        endOpening(rt, *state);
        std::shared_ptr<const board::Sketch> sketch = reading->sketch;
        showOnFreshBoard(rt, *state, *sketch, [&rt, id] { openInLibrary(rt, id); });
      });
}

// The sketches screen in place of what shows, once no touch is down.
void showSketchesNow(core::Runtime& rt, Session::State& s) {
  if (rt.router.activeTouch()) {
    std::weak_ptr<Session::State> weak = s.self;
    rt.after(core::Runtime::kFrameMs, [&rt, weak] {
      if (const std::shared_ptr<Session::State> state = weak.lock()) showSketchesNow(rt, *state);
    });
    return;
  }
  dropOpen(rt, s);
  freshScreens(rt, s);
  rt.scenes.gotoScene(kSketchesScene);
}

// Export Picture of a sketch of the library, told in an alert as the board's
// own is.
void exportFromLibrary(core::Runtime& rt, const std::string& id) {
  core::AlertService& alerts = rt.services.alerts;
  auto told = [&alerts](const core::CaptureResult& r) { board::tellExported(alerts, r); };
  rt.services.library.read(id, [&rt, told](const core::LibrarySketch& got) {
    if (!got.found) {
      told({false, "", got.error});
      return;
    }
    board::exportPicture(rt, got.document, told);
  });
}

// Share Link of a sketch of the library. Asked while the touch that chose it
// ends, so that the page may still offer the link with the share sheet.
void shareFromLibrary(core::Runtime& rt, const std::string& id) {
  rt.services.library.read(id, [&rt](const core::LibrarySketch& got) {
    if (!got.found) {
      rt.services.alerts.show("Cannot Share", got.error, {"OK"});
      return;
    }
    board::shareLink(rt, got.document);
  });
}

// Registers the board and the sketches screen, as at the start and after every
// reset of the runtime.
void registerScreens(core::Runtime& rt, Session::State& s) {
  std::weak_ptr<Session::State> weak = s.self;
  // What a screen asks for runs at the next frame, never inside its touch: it
  // may reset the runtime.
  auto later = [&rt, weak](std::function<void(Session::State&)> fn) {
    rt.after(0, [weak, fn = std::move(fn)] {
      if (const std::shared_ptr<Session::State> state = weak.lock()) fn(*state);
    });
  };
  s.board = board::registerBoardScene(rt, s.histories);
  s.board->showSketches = [&rt, later] {
    later([&rt](Session::State& state) { showSketchesNow(rt, state); });
  };
  SketchesHooks hooks;
  hooks.open = [&rt, later](const std::string& id) {
    later([&rt, id](Session::State& state) { openFromLibrary(rt, state, id, false); });
  };
  hooks.back = [&rt, later] {
    later([&rt](Session::State& state) {
      openFromLibrary(rt, state, rt.services.library.openId(), true);
    });
  };
  hooks.createNew = [&rt, later] {
    later([&rt](Session::State& state) {
      dropOpen(rt, state);
      freshScreens(rt, state);
      rt.services.library.create({});
      rt.scenes.gotoScene(board::kSceneName);
    });
  };
  hooks.exportPicture = s.exportPicture;
  if (!hooks.exportPicture) {
    hooks.exportPicture = [&rt, later](const std::string& id) {
      later([&rt, id](Session::State&) { exportFromLibrary(rt, id); });
    };
  }
  if (rt.services.page.available()) {
    hooks.openPicture = [&rt] { rt.services.page.choosePicture(); };
  }
  hooks.shareLink = s.shareLink;
  if (!hooks.shareLink && rt.services.page.available()) {
    hooks.shareLink = [&rt](const std::string& id) { shareFromLibrary(rt, id); };
  }
  s.sketches = registerSketchesScene(rt, std::move(hooks), s.thumbnails);
}

// How many sketches that cannot be used are set aside, one after another,
// before "Continue" gives up for this run.
constexpr int kLatestTries = 5;

// Reads the sketch changed last and offers "Continue" with it; one that
// cannot be used is set aside and the next one tried.
void offerLatest(core::Runtime& rt, std::weak_ptr<Session::State> weak, int tries) {
  const std::shared_ptr<Session::State> s = weak.lock();
  if (!s) return;
  std::shared_ptr<board::Board> board = s->board;
  std::shared_ptr<TitleScreen> title = s->title;
  rt.services.library.latest([&rt, weak, board, title, tries](const core::LibrarySketch& kept) {
    const std::shared_ptr<Session::State> state = weak.lock();
    if (!state) return;
    const KeptReading* reading = std::any_cast<KeptReading>(&kept.read);
    const std::any readHere = reading || !kept.found ? std::any() : readKept(kept.document);
    if (!reading && kept.found) reading = std::any_cast<KeptReading>(&readHere);
    const std::string error = !kept.found ? kept.error : reading->error;
    if ((!kept.found || !reading->sketch) && !kept.id.empty() && !error.empty()) {
      rt.services.library.setAsideBroken(kept.id, error);
      if (tries > 1 && !title->left) {
        offerLatest(rt, weak, tries - 1);
        return;
      }
    } else if (kept.found) {
      offerContinue(rt, title, [&rt, weak, board, id = kept.id, sketch = reading->sketch] {
        if (const std::shared_ptr<Session::State> s = weak.lock()) dropOpen(rt, *s);
        openInLibrary(rt, id);
        rt.scenes.gotoScene(board::kSceneName);
        board::continueSketch(*board, *sketch);
      });
      offerSketches(rt, title, [&rt, weak] {
        rt.after(0, [&rt, weak] {
          if (const std::shared_ptr<Session::State> s = weak.lock()) showSketchesNow(rt, *s);
        });
      });
    }
    state->keptAnswered = true;
  });
}

}  // namespace

Session::Session() : m_state(std::make_shared<State>()) {
  m_state->self = m_state;
}

void Session::showSketches(core::Runtime& rt) {
  std::weak_ptr<State> weak = m_state;
  rt.after(0, [&rt, weak] {
    if (const std::shared_ptr<State> s = weak.lock()) showSketchesNow(rt, *s);
  });
}

void Session::setSketchActions(std::function<void(const std::string&)> exportPicture,
                               std::function<void(const std::string&)> shareLink) {
  m_state->exportPicture = std::move(exportPicture);
  m_state->shareLink = std::move(shareLink);
  if (m_state->sketches) {
    if (m_state->exportPicture) m_state->sketches->hooks.exportPicture = m_state->exportPicture;
    if (m_state->shareLink) m_state->sketches->hooks.shareLink = m_state->shareLink;
  }
}

SketchesScreen* Session::sketchesScreen() const {
  return m_state->sketches.get();
}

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
  registerScreens(rt, s);
  s.title = showTitle(rt);
  s.keptAnswered = false;
  std::weak_ptr<State> weak = m_state;
  // A fresh board starts a new sketch of the library; no other moves.
  s.title->beforeCreateNew = [&rt, weak] {
    if (const std::shared_ptr<State> state = weak.lock()) dropOpen(rt, *state);
    rt.services.library.create({});
    return true;
  };
  offerLatest(rt, weak, kLatestTries);
}

void Session::openSketch(core::Runtime& rt, const std::string& id) {
  openFromLibrary(rt, *m_state, id, false);
}

void Session::open(core::Runtime& rt, const std::string& path) {
  // Off the event thread: the file, its chunk unpacked, the document checked.
  // Only the reader (which touches nothing but the file) and the path go there.
  core::PictureSketchReader& reader = rt.services.pictureSketches;
  openWith(rt, fileName(path), fileName(path) + ": ", [&reader, path] {
    core::PictureSketch picture = reader.read(path);
    return picture.ok ? std::make_pair(std::move(picture.document), std::string())
                      : std::make_pair(std::string(), std::move(picture.error));
  });
}

void Session::openLink(core::Runtime& rt, const std::string& link) {
  if (!board::isSketchLink(link)) return;
  openWith(rt, "Sketch link", "", [link] {
    board::LinkResult opened = board::documentFromLink(link);
    return opened.ok ? std::make_pair(std::move(opened.text), std::string())
                     : std::make_pair(std::string(), std::move(opened.error));
  });
}

void Session::openWith(core::Runtime& rt, const std::string& name, const std::string& source,
                       std::function<std::pair<std::string, std::string>()> read) {
  State& s = *m_state;
  const std::uint64_t seq = ++s.openSeq;
  s.opening = true;
  s.openingName = name;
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
  std::weak_ptr<State> weak = m_state;
  rt.services.work.run(
      [read = std::move(read)]() -> std::any {
        Opened opened;
        auto [document, error] = read();
        opened.error = std::move(error);
        if (opened.error.empty()) {
          if (std::optional<board::Sketch> sketch = board::readSketch(document, opened.error)) {
            opened.sketch = std::make_shared<const board::Sketch>(std::move(*sketch));
            opened.document = std::move(document);
          }
        }
        return opened;
      },
      [&rt, weak, source, seq](std::any result) {
        const std::shared_ptr<State> state = weak.lock();
        if (!state || seq != state->openSeq) return;  // a later request came first
        applyWhenNoTouch(rt, weak, source, seq, std::any_cast<Opened>(std::move(result)));
      });
}

}  // namespace startup
