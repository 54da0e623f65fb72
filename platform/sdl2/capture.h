// Screen capture: reads the last finished frame back at full pixel resolution
// and hands the pixels to a saver (the photo library), which reports back on the
// event thread.
//
// Limits: before the first frame has been drawn there is nothing to read and the
// capture fails at once. What is drawn after the frame (the note box) is not in it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "frame_target.h"
#include "services.h"

namespace sdl2 {

class Capture : public core::CaptureService {
 public:
  // Writes `rgb` (width × height, rows top first) somewhere and calls `done`
  // later on the event thread with how it went.
  using Saver = std::function<void(std::vector<std::uint8_t> rgb, int width, int height,
                                   std::function<void(core::CaptureResult)> done)>;

  Capture(FrameTarget& frame, Saver saver) : m_frame(frame), m_saver(std::move(saver)) {}

  void captureToLibrary(std::function<void(const core::CaptureResult&)> done) override;

 private:
  FrameTarget& m_frame;
  Saver m_saver;
};

}  // namespace sdl2
