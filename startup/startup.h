// The app's start: the content-area configuration the platform reads before any
// of the app's code runs, the entry that shows the title screen, and opening a
// saved picture's sketch.
#pragma once

#include <any>
#include <memory>
#include <string>

#include "content_area.h"
#include "runtime.h"
#include "services.h"

namespace board {
struct Board;
}

namespace startup {

struct TitleScreen;

// The content area for this device (landscape: width is the long side), naming
// the title picture as the first screen's picture.
core::ContentArea configure(const core::DeviceService& device);

// Reads and checks a kept document for the title screen's "Continue" (the
// store's reader: it touches nothing but its argument, so it may run on any
// thread).
std::any readKept(const std::string& document);

// One run of the app on a runtime: what shows (the title screen, the board) and
// what comes of a picture opened while it runs.
class Session {
 public:
  // Registers the board scene and shows the title screen, with "Continue" when
  // the kept sketch can be read; one that cannot is set aside. The store's
  // reading of it is used when it has one (readKept), otherwise it is read
  // here. The runtime's content area is already set.
  void start(core::Runtime& rt);

  // Opens the sketch that the picture at `path` carries: on success a fresh
  // board shows it (in place of the title screen or of the board and its
  // sketch, which is kept as the previous one). Otherwise the alert "Cannot
  // Open" says why and nothing else changes.
  void open(core::Runtime& rt, const std::string& path);

  // The board of this session (built once the title screen is left), or null.
  board::Board* board() const { return m_board.get(); }

 private:
  std::shared_ptr<TitleScreen> m_title;
  std::shared_ptr<board::Board> m_board;
};

// A session of its own, for callers that never open pictures.
void start(core::Runtime& rt);

}  // namespace startup
