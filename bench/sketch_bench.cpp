// The sketch document of a large sketch: how long writing it from the board
// takes (on the event thread), how long the desktop library takes to put it on
// disk (on its worker: write, flush, rename, and naming it from its note), and
// how long reading it back onto
// a fresh board takes, with the document's size. The board's objects are
// counted as the display holds them: a freehand point is a segment and a dot.
// sketch/read/N reads (parses and checks) a valid document of N JSON values,
// with the limits raised to hold it (the document's own hold far fewer): its
// ns_per_value stays flat as N grows. sketch/probe/... reads the documents
// that a hostile or careless sender may make: each is refused or read at once.
// library/list/1000 is the list of a library of 1,000 sketches, asked on the
// event thread and answered from the library's worker, as the sketches screen
// opens with it; library/list_rebuilt/1000 the same with the index gone, so
// every document is read and named again.
//
//   build/sketch-bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "board/board_scene.h"
#include "board/panel.h"
#include "board/sketch_document.h"
#include "board/sketch_samples.h"
#include "null_services.h"
#include "runtime.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/files/sketch_library.h"
#include "sdl2/pictures/picture_sketch.h"

namespace {

struct OpenBoard {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<board::Board> board;
  OpenBoard() {
    rt.content = {320, 512, {}};
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
  }
};

// A board whose strokes hold about `objects` display objects, drawn as a user
// draws: 100-point strokes in the draw mode, and ten shot lines.
std::unique_ptr<OpenBoard> sketchOf(int objects) {
  auto o = std::make_unique<OpenBoard>();
  board::Board& b = *o->board;
  board::showSettings(b);  // the mode buttons are pressed with the panel open
  board::onDrawLines(b);
  for (int i = 0; i < 10; ++i) {
    o->rt.touch(core::Phase::Began, 50 + 30 * i, 60);
    o->rt.touch(core::Phase::Moved, 80 + 30 * i, 200);
    o->rt.touch(core::Phase::Ended, 80 + 30 * i, 200);
  }
  board::showSettings(b);
  board::onDraw(b);
  int made = 0, stroke = 0;
  while (made < objects) {
    // Clear of the toolbar, the magnifier and the settings button.
    const double y0 = 70 + (stroke % 150) * 1.2;
    o->rt.touch(core::Phase::Began, 90, y0);
    ++made;
    for (int k = 1; k < 100 && made < objects; ++k, made += 2) {
      o->rt.touch(core::Phase::Moved, 90 + k * 3.123, y0 + 6 * std::sin(k * 0.3 + stroke));
    }
    o->rt.touch(core::Phase::Ended, 90, y0);
    ++stroke;
  }
  board::showSettings(b);
  board::onMoveBalls(b);
  o->rt.advance(300);
  return o;
}

std::size_t tableObjects(OpenBoard& o) {
  std::size_t n = 0;
  for (core::Handle s : o.board->state.strokes) n += 1 + o.rt.display.get(s)->children().size();
  return n;
}

void BM_Write(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string doc = board::writeSketch(*o->board);
    bytes = doc.size();
    benchmark::DoNotOptimize(doc);
  }
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
  state.counters["doc_bytes"] = static_cast<double>(bytes);
}

void BM_DiskWrite(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  const std::string doc = board::writeSketch(*o->board);
  char tmpl[] = "/tmp/sketch-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  {
    sdl2::SketchLibrary library({std::string(tmpl) + "/sketches", "", nullptr, board::sketchName});
    library.create({});
    for (auto _ : state) {
      library.save(doc);
      library.waitIdle();
    }
  }
  std::filesystem::remove_all(tmpl);
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
}

// A library of `count` sketches (a small board with a note each), its index
// made by a first list.
void BM_List(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const bool rebuilt = state.range(1) != 0;
  const std::string doc = board::aSketch(300, "Stop shot drill");
  char tmpl[] = "/tmp/library-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  const std::string folder = std::string(tmpl) + "/sketches";
  std::filesystem::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    std::ofstream(folder + "/s-bench-" + std::to_string(i) + ".json", std::ios::binary) << doc;
  }
  std::size_t listed = 0;
  {
    sdl2::SketchLibrary library({folder, "", nullptr, board::sketchName});
    auto list = [&] {
      bool done = false;
      library.list([&](std::vector<core::SketchInfo> all) {
        listed = all.size();
        done = true;
      });
      while (!done) {
        library.pump();
        if (!done) std::this_thread::yield();
      }
    };
    list();  // the index is made
    for (auto _ : state) {
      if (rebuilt) {
        state.PauseTiming();
        std::filesystem::remove(folder + "/.index");
        state.ResumeTiming();
      }
      list();
    }
  }
  std::filesystem::remove_all(tmpl);
  if (listed != static_cast<std::size_t>(count)) std::abort();
  state.counters["sketches"] = static_cast<double>(listed);
}

void BM_Restore(benchmark::State& state) {
  auto o = sketchOf(static_cast<int>(state.range(0)));
  const std::string doc = board::writeSketch(*o->board);
  for (auto _ : state) {
    state.PauseTiming();
    auto fresh = std::make_unique<OpenBoard>();
    state.ResumeTiming();
    std::string error;
    std::optional<board::Sketch> s = board::readSketch(doc, error);
    if (!s) std::abort();
    board::applySketch(*fresh->board, *s);
    state.PauseTiming();
    if (board::writeSketch(*fresh->board) != doc) std::abort();  // restored whole
    fresh.reset();
    state.ResumeTiming();
  }
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["objects"] = static_cast<double>(tableObjects(*o));
}

void BM_Read(benchmark::State& state) {
  const std::size_t values = static_cast<std::size_t>(state.range(0));
  board::SketchLimits limits;
  limits.pointsPerStroke = limits.strokePoints = values / 2;
  limits.strokes = std::max(limits.strokes, std::size_t{1});
  const std::string doc = board::samples::ofValues(values, limits);
  if (doc.empty()) {
    state.SkipWithError("the document's limits hold fewer values");
    return;
  }
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::string error;
    std::optional<board::Sketch> s = board::readSketch(doc, error, limits);
    if (!s) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(s);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["ns_per_value"] =
      ns / static_cast<double>(state.iterations()) / static_cast<double>(values);
}

// A case of the probe: the text read, and whether it is read or refused.
struct Probe {
  std::string text;
  bool picture = false;  // a PNG, read through the picture reader first
};

void BM_Probe(benchmark::State& state, Probe (*make)()) {
  const Probe probe = make();
  bool read = false;
  std::string error;
  for (auto _ : state) {
    std::string unpacked;
    error.clear();
    if (probe.picture) {
      core::PictureSketch p = sdl2::PictureSketchReader::fromBytes(probe.text);
      error = p.error;
      unpacked = std::move(p.document);
      if (!p.ok) {
        read = false;
        continue;
      }
    }
    std::optional<board::Sketch> s =
        board::readSketch(probe.picture ? unpacked : probe.text, error);
    read = s.has_value();
    benchmark::DoNotOptimize(s);
  }
  state.counters["input_bytes"] = static_cast<double>(probe.text.size());
  state.counters["read"] = read;
  state.SetLabel(read ? "read" : error.substr(0, 80));
}

Probe emptyObjects(std::size_t n) {
  return {
      board::samples::withField(board::samples::base(), "extra", board::samples::emptyObjects(n))};
}
Probe emptyObjects25k() {
  return emptyObjects(25'000);
}
Probe emptyObjects50k() {
  return emptyObjects(50'000);
}
Probe emptyObjects100k() {
  return emptyObjects(100'000);
}
Probe emptyObjects200k() {
  return emptyObjects(200'000);
}
Probe emptyObjects10M() {
  return emptyObjects(10'000'000);
}
Probe shotLines100k() {
  return {board::samples::withShotLines(board::samples::base(), 100'000)};
}
Probe stroke1M() {
  return {board::samples::withStrokes(board::samples::base(), 1, 1'000'000)};
}
Probe nested15M() {
  return {board::samples::withField(board::samples::base(), "extra",
                                    board::samples::nestedLists(15'000'000))};
}
Probe whitespace31MB() {
  return {std::string(31u << 20, ' ') + board::samples::base()};
}
Probe picture200k() {
  char tmpl[] = "/tmp/sketch-bench-XXXXXX";
  if (!mkdtemp(tmpl)) std::abort();
  const std::vector<std::uint8_t> rgb(3, 128);
  const core::CaptureResult r = sdl2::PhotoLibrary::savePng(
      rgb, 1, 1, tmpl, 0, board::samples::withStrokes(board::samples::base(), 1, 200'000));
  if (!r.ok) std::abort();
  std::ifstream in(r.path, std::ios::binary);
  Probe p{{std::istreambuf_iterator<char>(in), {}}, true};
  std::filesystem::remove_all(tmpl);
  return p;
}

}  // namespace

BENCHMARK(BM_Read)
    ->Name("sketch/read")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, empty_objects_25000, emptyObjects25k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, empty_objects_50000, emptyObjects50k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, empty_objects_100000, emptyObjects100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, empty_objects_200000, emptyObjects200k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, empty_objects_10000000, emptyObjects10M)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(BM_Probe, shot_lines_100000, shotLines100k)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, stroke_1000000_points, stroke1M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, nested_15000000, nested15M)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, whitespace_31MB, whitespace31MB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Probe, picture_200000_points, picture200k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write)->Name("sketch/write")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiskWrite)->Name("sketch/disk")->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->Name("library/list")->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List)->Name("library/list_rebuilt")->Args({1000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Restore)
    ->Name("sketch/restore")
    ->Arg(1000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
