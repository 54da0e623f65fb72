// How long the app takes to answer a document given to it, on the real desktop
// backend (offscreen video, software renderer): each case dropped on the
// window as a picture (SDL_DROPFILE, as the window gets it), and kept as the
// sketch read at start. The time runs from the drop (or from the backend's
// start) to the answer: the sketch on the board, "Cannot Open", or the kept
// one answered (offered or set aside). Frames run all the while, as the main
// loop runs them; `longest_frame_ms` is the longest of them, which says
// whether the event thread ever waited on the reading.
//
//   build/open-bench [--benchmark_filter=...]
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "board/board_fixture.h"
#include "board/sketch_document.h"
#include "sdl2/alert.h"
#include "sdl2/backend.h"
#include "sdl2/desktop/photo_library.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The documents: what a probe of the app gave it.
std::string document(int which) {
  const std::string base = board::aSketch(300, "a note");
  const std::string tail = base.substr(0, base.size() - 1);
  switch (which) {
    case 0:
      return "this is { not a sketch";
    case 1: {
      std::string later = base;
      later.replace(later.find("\"version\":2"), 11, "\"version\":3");
      return later;
    }
    case 2:
      return tail + ",\"extra\":\"" + std::string(33u << 20, 'x') + "\"}";
    case 3: {
      std::string points;
      points.reserve(13'000'000);
      for (int i = 0; i < 1'000'000; ++i) points += i ? ",100.5,150.25" : "100.5,150.25";
      std::string doc = base;
      doc.replace(doc.find("\"strokes\":[]"), 12,
                  "\"strokes\":[{\"points\":[" + points + "],\"color\":[0,0,0,1],\"width\":4}]");
      const std::size_t stack = doc.find("\"stack\":[");
      doc.insert(stack + 9, "\"stroke:0\",");
      return doc;
    }
    case 4: {
      std::string objects;
      objects.reserve(30'000'000);
      for (int i = 0; i < 10'000'000; ++i) objects += i ? ",{}" : "{}";
      return tail + ",\"extra\":[" + objects + "]}";
    }
    case 5:
      return tail + ",\"extra\":" + std::string(15'000'000, '[') + "}";
    case 6:
      return std::string(31u << 20, ' ') + base;
    default:
      return base;
  }
}
const char* const kNames[] = {"garbage",
                              "later_version",
                              "33MB",
                              "stroke_1M_points",
                              "10M_empty_objects",
                              "15M_nested",
                              "31MB_whitespace_then_sketch",
                              "a_sketch"};

fs::path home() {
  static const fs::path h = [] {
    char tmpl[] = "/tmp/shotboard-open-bench-XXXXXX";
    const char* made = mkdtemp(tmpl);
    if (!made) std::abort();
    setenv("HOME", made, 1);
    setenv("XDG_CONFIG_HOME", (std::string(made) + "/.config").c_str(), 1);
    setenv("XDG_STATE_HOME", (std::string(made) + "/state").c_str(), 1);
    return fs::path(made);
  }();
  return h;
}

// Frames as the main loop runs them until `done`, at most `limitMs`; the
// longest frame seen.
template <class Done>
double runUntil(sdl2::Backend& backend, Done done, double limitMs, bool& answered) {
  double longest = 0;
  const Clock::time_point start = Clock::now();
  answered = false;
  while (msSince(start) < limitMs) {
    const Clock::time_point t = Clock::now();
    backend.handleEvents();
    backend.frame(backend.clockMs());
    longest = std::max(longest, msSince(t));
    if (done()) {
      answered = true;
      break;
    }
    SDL_Delay(1);
  }
  return longest;
}

void dropped(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const fs::path folder = home() / ("pictures-" + std::to_string(which));
  std::vector<std::uint8_t> rgb(16 * 8 * 3, 128);
  const core::CaptureResult picture =
      sdl2::PhotoLibrary::savePng(rgb, 16, 8, folder.string(), 0, document(which));
  if (!picture.ok) {
    state.SkipWithError(picture.error.c_str());
    return;
  }
  auto session = std::make_shared<startup::Session>();
  sdl2::App app{startup::configure, [&](core::Runtime& rt) { session->start(rt); },
                [&](core::Runtime& rt, const std::string& p) { session->open(rt, p); },
                startup::readKept};
  sdl2::Backend backend(sdl2::Options{}, app);
  backend.start();
  bool answered = false;
  runUntil(
      backend, [&] { return session->keptAnswered(); }, 5000, answered);
  double longest = 0;
  for (auto _ : state) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(picture.path.c_str());
    const Clock::time_point start = Clock::now();
    SDL_PushEvent(&e);
    longest = std::max(longest, runUntil(
                                    backend, [&] { return !session->opening(); }, 10000, answered));
    state.SetIterationTime(msSince(start) / 1000);
    if (!answered) {
      state.SkipWithError("no answer within 10 s");
      break;
    }
    // The alert, if one shows, goes before the next drop.
    backend.alertSheet().endWaiting();
    while (backend.alertSheet().active()) {
      SDL_Event key{};
      key.type = SDL_KEYDOWN;
      key.key.keysym.sym = SDLK_ESCAPE;
      key.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
      SDL_PushEvent(&key);
      key.type = SDL_KEYUP;
      SDL_PushEvent(&key);
      backend.handleEvents();
      backend.frame(backend.clockMs());
    }
  }
  state.counters["longest_frame_ms"] = longest;
}

void keptAtStart(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const std::string doc = document(which);
  const fs::path folder = home() / "state/shotboard";
  double longest = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / "sketch.json", std::ios::binary) << doc;
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    auto session = std::make_shared<startup::Session>();
    sdl2::App app{startup::configure, [&](core::Runtime& rt) { session->start(rt); },
                  [&](core::Runtime& rt, const std::string& p) { session->open(rt, p); },
                  startup::readKept};
    sdl2::Backend backend(sdl2::Options{}, app);
    backend.start();
    bool answered = false;
    longest =
        std::max(longest, runUntil(
                              backend, [&] { return session->keptAnswered(); }, 10000, answered));
    state.SetIterationTime(msSince(start) / 1000);
    if (!answered) {
      state.SkipWithError("no answer within 10 s");
      break;
    }
  }
  state.counters["longest_frame_ms"] = longest;
}

void cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");
  for (int i = 0; i < 8; ++i) b->Arg(i);
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace

BENCHMARK(dropped)->Apply(cases);
BENCHMARK(keptAtStart)->Apply(cases);

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const fs::path h = home();
  std::printf("cases: ");
  for (int i = 0; i < 8; ++i) std::printf("%d %s%s", i, kNames[i], i < 7 ? ", " : "\n");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(h, ec);
  return 0;
}
