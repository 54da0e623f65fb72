// Screen capture from the frame texture; see capture.h.
#include "capture.h"

namespace sdl2 {

void Capture::captureToLibrary(std::function<void(const core::CaptureResult&)> done) {
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  if (!m_frame.readRgb(rgb, w, h)) {
    core::CaptureResult failed;
    failed.error = "The screen could not be read.";
    if (done) done(failed);
    return;
  }
  if (!m_saver) {
    core::CaptureResult failed;
    failed.error = "There is no photo library to save into.";
    failed.width = w;
    failed.height = h;
    if (done) done(failed);
    return;
  }
  m_saver(std::move(rgb), w, h, [done = std::move(done)](core::CaptureResult r) {
    if (done) done(r);
  });
}

}  // namespace sdl2
