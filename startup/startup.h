// The app's start: the content-area configuration the platform reads before any
// of the app's code runs, the entry that shows the title screen, and opening a
// saved picture's sketch.
#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "content_area.h"
#include "runtime.h"
#include "services.h"

namespace board {
struct Board;
}

namespace startup {

struct TitleScreen;
struct SketchesScreen;

// The content area for this device (landscape: width is the long side), naming
// the title picture as the first screen's picture.
core::ContentArea configure(const core::DeviceService& device);

// Reads and checks a kept document for the title screen's "Continue" (the
// library's reader: it touches nothing but its argument, so it may run on any
// thread).
std::any readKept(const std::string& document);

// How long opening a picture may take before an "Opening…" sheet shows.
inline constexpr double kOpeningSheetMs = 200;

// One run of the app on a runtime: what shows (the title screen, the board) and
// what comes of a picture opened while it runs. Whatever reads a file (a sketch
// of the library, a picture) does so off the event thread; its result is
// applied on the event thread at a later frame. The board always writes into
// the library's open sketch, and each way onto the board makes it the one shown.
class Session {
 public:
  Session();

  // Registers the board scene and shows the title screen at once; "Continue"
  // joins it once the library's sketch changed last has been read and can be
  // used (one that cannot is set aside, and the next one tried). The library's
  // reading of it is used when it has one (readKept), otherwise it is read
  // here. "Continue" opens that sketch in the library (a copy, said in an
  // alert, when another window has it open); "Create New" starts a new sketch.
  // The runtime's content area is already set.
  void start(core::Runtime& rt);

  // Opens the library's sketch `id` on the board: read off the event thread,
  // then, if it can be used, a fresh board shows it in place of the title
  // screen or of the board (whose sketch is kept first) and it becomes the
  // library's open sketch (a copy, said in an alert, when another window has
  // it open); otherwise "Cannot Open" says why and nothing changes. The last
  // request wins, as for open().
  void openSketch(core::Runtime& rt, const std::string& id);

  // Opens the sketch that the picture at `path` carries. The file is read,
  // unpacked and checked on the work service; then, on the event thread, on
  // success a fresh board shows it (in place of the title screen or of the
  // board, whose sketch is kept first), otherwise the
  // alert "Cannot Open" says why and nothing else changes. The sketch joins
  // the library as a new one; no other sketch moves. While it takes
  // longer than kOpeningSheetMs an "Opening…" sheet shows. The last request
  // wins: a later open, or "Create New" or "Continue" pressed meanwhile, drops
  // an open still being read.
  void open(core::Runtime& rt, const std::string& path);

  // Opens the sketch a sketch link carries (a whole address or its fragment;
  // anything else is passed over) as open() opens a picture's: unpacked and
  // checked on the work service, then shown, or "Cannot Open" with the reason
  // and nothing else changed.
  void openLink(core::Runtime& rt, const std::string& link);

  // Whether an open is being read (or waits to be applied).
  bool opening() const;
  // Whether the sketch changed last has been answered since start().
  bool keptAnswered() const;

  // The board of this session (built once the title screen is left), or null.
  board::Board* board() const;

  // Shows the sketches screen in place of the title screen or the board,
  // whose sketch is kept first. At the next frame: it may be asked from a touch.
  void showSketches(core::Runtime& rt);
  // What the sketch cards' "Export Picture" and "Share Link" do with a
  // sketch's id, in place of what they do unless given: the table alone
  // exported, and (where the app runs in a page; elsewhere the entry is left
  // out) the sketch shared as a link.
  void setSketchActions(std::function<void(const std::string& id)> exportPicture,
                        std::function<void(const std::string& id)> shareLink);
  // The sketches screen of this session (registered with the board), or null.
  SketchesScreen* sketchesScreen() const;

  // What the session keeps between its events (startup.cpp's own).
  struct State;

 private:
  // The open of `name` ("Opening…" names it), `read` giving a document or why
  // there is none (off the event thread); `source` goes before a reason.
  void openWith(core::Runtime& rt, const std::string& name, const std::string& source,
                std::function<std::pair<std::string, std::string>()> read);

  std::shared_ptr<State> m_state;
};

}  // namespace startup
