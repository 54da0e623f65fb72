// The photo library in a browser: the PNG is encoded in memory and offered to
// the user, with the share sheet where the browser shares files (a phone's
// Photos, messages, mail) and as a download otherwise, named as on the desktop
// (shotboard-YYYYMMDD-HHMMSS.png, local time). A save succeeds once the browser
// took the file (a download says so, for it went to no library) and fails, with the browser's
// reason, when it refused it or the user dismissed the share sheet. The browser has no worker
// thread here: the encoding runs at once, and the outcome comes back through pump() like the
// desktop's.
#include "sdl2/desktop/photo_library.h"
#include "sdl2/pictures/png_encode.h"

#include <emscripten.h>

#include <ctime>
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
  const std::vector<unsigned char> png = encodePng(rgb, width, height, sketch, 6);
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
extern "C" EMSCRIPTEN_KEEPALIVE void shotboard_web_offer_done(int token, int ok, int downloaded,
                                                              const char* reason) {
  auto it = sdl2::g_pending.find(token);
  if (it == sdl2::g_pending.end()) return;
  core::CaptureResult res;
  res.ok = ok != 0;
  res.downloaded = res.ok && downloaded != 0;
  res.path = it->second.name;
  res.width = it->second.width;
  res.height = it->second.height;
  if (!res.ok) res.error = reason && *reason ? reason : "The browser did not take the picture.";
  sdl2::PhotoLibrary::Done done = std::move(it->second.done);
  sdl2::g_pending.erase(it);
  sdl2::answer(std::move(res), std::move(done));
}
