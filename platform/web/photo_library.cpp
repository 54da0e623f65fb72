// The photo library in a browser: the PNG is encoded in memory and offered to
// the user, with the share sheet where the browser shares files (a phone's
// Photos, messages, mail) and as a download otherwise, named as on the desktop
// (shotboard-YYYYMMDD-HHMMSS.png, local time). A save succeeds once the browser
// took the file and fails, with the browser's reason, when it refused it or the
// user dismissed the share sheet. The browser has no worker thread here: the
// encoding runs at once, and the outcome comes back through pump() like the
// desktop's.
#include "sdl2/desktop/photo_library.h"
#include "sdl2/pictures/picture_sketch.h"

#include <emscripten.h>
#include <png.h>

#include <csetjmp>
#include <map>

#include "web_js.h"

namespace sdl2 {

namespace {

struct Pending {
  int width = 0, height = 0;
  std::string name;
  PhotoLibrary::Done done;
};

// Saves offered to the browser and not yet answered, by token; and the answers.
std::map<int, Pending> g_pending;
std::vector<std::pair<core::CaptureResult, PhotoLibrary::Done>> g_answered;
int g_nextToken = 1;
std::function<void()> g_onFinished;  // wakes the loop when an answer is ready

void answer(core::CaptureResult res, PhotoLibrary::Done done) {
  g_answered.emplace_back(std::move(res), std::move(done));
  if (g_onFinished) g_onFinished();
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
void noFlush(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
[[noreturn]] void failEncoding(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

// The PNG of `rgb`, carrying `sketch` (when not empty) in a compressed iTXt
// chunk as on the desktop, or empty when it cannot be encoded.
std::vector<unsigned char> encodePng(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     const std::string& sketch) {
  std::vector<unsigned char> out;
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return out;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failEncoding, quietWarning);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_compression_level(png, 6);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  addSketchChunk(png, info, sketch);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb.data() + stride * static_cast<std::size_t>(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string nameFor(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string("shotboard-") + stamp + ".png";
}

}  // namespace

PhotoLibrary::PhotoLibrary() : folder_(picturesFolder()) {}
PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {}
PhotoLibrary::~PhotoLibrary() = default;

std::string PhotoLibrary::picturesFolder() {
  return "Downloads";
}

void PhotoLibrary::savePngAsync(std::vector<std::uint8_t> rgb, int width, int height, Done done,
                                std::string sketch) {
  const std::string name = nameFor(std::time(nullptr));
  const std::vector<unsigned char> png = encodePng(rgb, width, height, sketch);
  if (png.empty()) {
    core::CaptureResult res;
    res.error = "The picture could not be encoded.";
    res.width = width;
    res.height = height;
    answer(res, std::move(done));
    return;
  }
  const int token = g_nextToken++;
  g_pending[token] = Pending{width, height, name, std::move(done)};
  web_js::offerFile(png.data(), static_cast<int>(png.size()), name, token);
}

void PhotoLibrary::pump() {
  auto answered = std::move(g_answered);
  g_answered.clear();
  for (auto& [result, done] : answered) {
    if (done) done(result);
  }
}

bool PhotoLibrary::hasFinished() const {
  return !g_answered.empty();
}

void PhotoLibrary::setOnFinished(std::function<void()> fn) {
  g_onFinished = std::move(fn);
}

void PhotoLibrary::waitIdle() {}

// Offered to the browser and not yet answered by it.
std::size_t PhotoLibrary::pending() {
  return g_pending.size();
}

}  // namespace sdl2

// The browser's answer to an offered file: ok, or the reason it was refused.
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_offer_done(int token, int ok,
                                                              const char* reason) {
  auto it = sdl2::g_pending.find(token);
  if (it == sdl2::g_pending.end()) return;
  core::CaptureResult res;
  res.ok = ok != 0;
  res.path = it->second.name;
  res.width = it->second.width;
  res.height = it->second.height;
  if (!res.ok) res.error = reason && *reason ? reason : "The browser did not take the picture.";
  sdl2::PhotoLibrary::Done done = std::move(it->second.done);
  sdl2::g_pending.erase(it);
  sdl2::answer(std::move(res), std::move(done));
}
