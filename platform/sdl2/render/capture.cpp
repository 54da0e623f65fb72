// Screen capture from the frame texture; see capture.h.
#include "capture.h"

#include <new>
#include <string>

namespace sdl2 {

void Capture::captureToLibrary(std::string sketch,
                               std::function<void(const core::CaptureResult&)> done) {
  // Holds `done` by reference, so it may be called only before `done` is moved into the saver's
  // callback below.
  auto fail = [&done](std::string why, int w, int h) {
    core::CaptureResult failed;
    failed.error = std::move(why);
    failed.width = w;
    failed.height = h;
    if (done) done(failed);
  };
  if (!m_saver) return fail("There is no photo library to save into.", 0, 0);
  // Without m_pending there is no limit; with it, a third capture is refused while two are
  // unfinished.
  if (m_pending && m_pending() >= kMaxPendingSaves) {
    return fail("Still saving the previous pictures.", 0, 0);
  }
  const int w = m_frame.width(), h = m_frame.height();
  std::vector<std::uint8_t> rgb;
  try {
    // Widened before multiplying, so the product is not an int: 1920 × 1080 gives 6,220,800 bytes.
    const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3;
    if (m_allocate) {
      m_allocate(rgb, bytes);
    } else {
      rgb.resize(bytes);
    }
  } catch (const std::bad_alloc&) {
    return fail("There is not enough memory for a picture of " + std::to_string(w) + " × " +
                    std::to_string(h) + ".",
                w, h);
  }
  // w and h size the buffer; the saver is given the size readRgb reports.
  int rw = 0, rh = 0;
  if (!m_frame.readRgb(rgb, rw, rh)) return fail("The screen could not be read.", 0, 0);
  // The wrapper lets the saver call back even when `done` is empty.
  m_saver(std::move(rgb), rw, rh, std::move(sketch),
          [done = std::move(done)](core::CaptureResult r) {
            if (done) done(r);
          });
}

}  // namespace sdl2
