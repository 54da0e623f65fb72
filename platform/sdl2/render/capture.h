// Screen capture: reads the last finished frame back at full pixel resolution
// and hands the pixels to a saver (the photo library), which reports back on the
// event thread.
//
// A capture degrades rather than ends the app: while kMaxPendingSaves saves are
// still being written, another is refused at once (so a burst of presses holds
// at most that many copies of the screen), and a pixel copy that cannot be
// allocated fails the capture with a reason.
//
// Limits: before the first frame has been drawn there is nothing to read and the
// capture fails at once. What is drawn after the frame (the note box) is not in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "frame_target.h"
#include "services.h"

namespace sdl2 {

class Capture : public core::CaptureService {
 public:
  // Writes `rgb` (width × height, rows top first) somewhere, carrying `sketch`,
  // and calls `done` later on the event thread with how it went.
  using Saver =
      std::function<void(std::vector<std::uint8_t> rgb, int width, int height, std::string sketch,
                         std::function<void(core::CaptureResult)> done)>;
  // How many saves the saver holds that have not finished.
  using Pending = std::function<std::size_t()>;
  // Makes `rgb` `bytes` long; throws std::bad_alloc when the memory is not there.
  using Allocate = std::function<void(std::vector<std::uint8_t>& rgb, std::size_t bytes)>;

  static constexpr std::size_t kMaxPendingSaves = 2;

  Capture(FrameTarget& frame, Saver saver, Pending pending = {}, Allocate allocate = {})
      : m_frame(frame),
        m_saver(std::move(saver)),
        m_pending(std::move(pending)),
        m_allocate(std::move(allocate)) {}

  // Fails at once (done runs before this returns) with "Still saving the
  // previous pictures." while kMaxPendingSaves are pending, and with "There is
  // not enough memory for a picture of W × H." when the copy cannot be made.
  void captureToLibrary(std::string sketch,
                        std::function<void(const core::CaptureResult&)> done) override;

 private:
  FrameTarget& m_frame;
  Saver m_saver;
  Pending m_pending;
  Allocate m_allocate;
};

}  // namespace sdl2
