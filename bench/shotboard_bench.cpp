// Benchmarks of the app on the real SDL backend: frames of the board as a sketch
// grows, the cost of a touch move, the refresh tick, saving the screen and
// start-up. Run by scripts/bench.
//
// Every figure is also given as a ratio to a reference measured in the same
// run, because these machines are noisy: frames and ticks against the floor
// (frame/empty: a clear, one opaque full-window copy from an ARGB texture and
// a present; frame/empty/native the same from a texture in the app's frame
// format), `save` against IMG_SavePNG of the same pixels, `startup/*` against a bare SDL
// program that opens a window and presents one frame (startup/fresh with
// nothing kept, startup/kept/4000 with a kept sketch of 4,000 objects to
// read and offer: the app's reader holds a kept sketch to the document's
// limits, so this is the largest the bench's sketches make that it opens). The ratios are counters
// (x_floor, x_ref), so that --benchmark_format=json carries them; the console
// report ends with a table of medians, ratios and targets.
//
// A frame case times the host's frame function (measuredFrame, the one the
// callgrind count is taken over) in a loop: frame/board forces the frame to be
// drawn though nothing changed (so it is drawn through the renderer's caches);
// frame/strokes/N moves the stroke being drawn once a frame; frame/zoomed/N
// pans once a frame; frame/drawing/N grows a stroke and frame/dragging/N drags
// a ball one step a frame over N settled objects. frame/stroke/limit draws
// one stroke at the per-stroke limit of points, frame/limits the whole
// document at its limits (points in all, lines, note), both at the widest
// stroke a document allows; their first frames, which rasterise everything
// anew in the normal and in the zoomed view, are counters (first_ms,
// zoomed_first_ms). The sketches that frame/strokes/N and the others make
// through the board's handlers are held to the bench board's limits
// (kBenchLimits), raised far above the document's so that the rows at 10,000
// and 100,000 objects show how the caches scale; the N = 4,000 rows are the
// most a document holds with a stroke at its limit beside it. idle/title and
// idle/board/6000 run the host's real loop in a fresh process with nothing
// changing and give the share of one core it used over 2 s (core_percent).
// Their allocations a frame are counters too (allocs: the
// app's own code; sdl_allocs: SDL's software renderer as it draws).
//
// The drivers are SDL's offscreen video with the software renderer and
// SDL_FRAMEBUFFER_ACCELERATION=0, set here before SDL starts, so that figures
// are stable and comparable; sound goes to the dummy driver and saved pictures
// into a temporary folder.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "board/board_scene.h"
#include "board/freehand.h"
#include "board/notes.h"
#include "board/panel.h"
#include "board/shot_lines.h"
#include "board/sketch_document.h"
#include "board/zoom_pan.h"
#include "sdl2/backend.h"
#include "sdl2/desktop/host.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/renderer.h"
#include "sdl2/text/fonts.h"
#include "startup/startup.h"
#include "startup/title_screen.h"

extern char** environ;

namespace {

constexpr int kWindowW = 1024;
constexpr int kWindowH = 640;
constexpr double kFrameMs = core::Runtime::kFrameMs;
// The most a frame that draws the whole sketch anew may take (the first after
// opening one, a zoom, a resize): a quarter of the second in which opening a
// sketch is to answer. The document's limits are chosen to keep to it.
constexpr double kFirstFrameMs = 250;
// Repetitions of each case unless --benchmark_repetitions says otherwise; the
// medians over them are the figures.
constexpr int kRepetitions = 5;

std::string g_self;  // this program, for the start-up and memory probes

// Allocations made by the program's own code (operator new) and by SDL (its
// allocator is pointed here before SDL starts), counted apart: the frames of
// the app's own code are to allocate nothing; SDL's software renderer allocates
// for its own work as it draws.
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_sdlAllocations{0};

void* countedMalloc(std::size_t n) {
  g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void* countedCalloc(std::size_t n, std::size_t size) {
  g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::calloc(n, size);
}
void* countedRealloc(void* p, std::size_t n) {
  g_sdlAllocations.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(p, n);
}

double monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Alerts are recorded, not shown: the save case waits for its "Success".
struct RecordedAlerts : core::AlertService {
  void show(const std::string& title, const std::string&,
            const std::vector<std::string>&) override {
    titles.push_back(title);
  }
  void showWaiting(const std::string& title, const std::string&) override {
    titles.push_back(title);
  }
  void endWaiting() override {}
  std::vector<std::string> titles;
};

// The bench board's limits: the document's, with room for 100,000 objects of
// strokes and lines (the largest sketch measured) and a stroke being drawn.
// The per-stroke limit and the note stay the document's.
constexpr board::SketchLimits kBenchLimits = [] {
  board::SketchLimits l;
  l.strokes = 10'000;
  l.strokePoints = 1'000'000;
  l.shotLines = 10'000;
  return l;
}();

// The app on the real backend, opened as the user opens it: the title screen,
// "Create New", the board with its first refresh tick run. Frames run on a
// virtual clock at 60 a second, so timers fire at the same frames every run.
struct App {
  App() : backend(sdl2::Options{kWindowW, kWindowH, "", 0, 0}, appEntry(), {&alerts}) {
    if (!backend.ok()) {
      std::fprintf(stderr, "shotboard-bench: the backend could not start\n");
      std::exit(1);
    }
    core::Runtime& rt = backend.runtime();
    board = board::registerBoardScene(rt);
    board->limits = kBenchLimits;
    title = startup::showTitle(rt);
    frames(3);
    const core::Point at = rt.display.worldTransform(title->createNewButton).apply({0, 0});
    rt.touch(core::Phase::Began, at.x, at.y);
    rt.touch(core::Phase::Ended, at.x, at.y);
    frames(12);  // past the first refresh tick: the opened board
  }

  static sdl2::App appEntry() { return {startup::configure, nullptr}; }

  core::Runtime& rt() { return backend.runtime(); }
  board::Board& b() { return *board; }

  void frame() { backend.frame(now += kFrameMs); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }

  RecordedAlerts alerts;
  sdl2::Backend backend;
  std::shared_ptr<board::Board> board;
  std::shared_ptr<startup::TitleScreen> title;
  double now = 0;
};

App& app() {
  static App* a = new App();  // lives to the end: SDL is torn down by the exit
  return *a;
}

// The frame function the callgrind count is taken over: one host frame. The
// allocations it makes are added up here.
std::uint64_t g_frameAllocations = 0;
std::uint64_t g_frameSdlAllocations = 0;

[[gnu::noinline]] void measuredFrame(App& a) {
  const std::uint64_t own = g_allocations.load(std::memory_order_relaxed);
  const std::uint64_t sdl = g_sdlAllocations.load(std::memory_order_relaxed);
  a.backend.frame(a.now += kFrameMs);
  g_frameAllocations += g_allocations.load(std::memory_order_relaxed) - own;
  g_frameSdlAllocations += g_sdlAllocations.load(std::memory_order_relaxed) - sdl;
}

// Allocations a frame over the loop that ran since `mark`, as counters.
struct AllocationMark {
  std::uint64_t own = g_frameAllocations;
  std::uint64_t sdl = g_frameSdlAllocations;
};
void reportAllocations(benchmark::State& state, const AllocationMark& mark) {
  const double frames = static_cast<double>(state.iterations());
  state.counters["allocs"] = static_cast<double>(g_frameAllocations - mark.own) / frames;
  state.counters["sdl_allocs"] = static_cast<double>(g_frameSdlAllocations - mark.sdl) / frames;
}

// --- the floor ---------------------------------------------------------------

// A clear, one opaque copy of a full-window texture, a present.
struct Floor {
  SDL_Texture* texture = nullptr;
  bool native = false;  // the texture in the format the app's frames use
  void run(SDL_Renderer* r) {
    if (!texture) {
      const Uint32 format =
          native ? sdl2::FrameTarget::format(r) : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
      texture = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, kWindowW, kWindowH);
      SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    }
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, texture, nullptr, nullptr);
    SDL_RenderPresent(r);
  }
};

Floor& theFloor() {
  static Floor f;
  return f;
}

double g_floorMs = 0;  // median of frame/empty, once measured

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The floor in ms: frame/empty's median when it ran, else measured now.
double floorMs() {
  if (g_floorMs > 0) return g_floorMs;
  App& a = app();
  std::vector<double> rounds;
  for (int r = 0; r < 9; ++r) {
    const double t0 = monotonicMs();
    for (int i = 0; i < 50; ++i) theFloor().run(a.backend.renderer());
    rounds.push_back((monotonicMs() - t0) / 50);
  }
  g_floorMs = median(rounds);
  return g_floorMs;
}

std::vector<double> g_floorRounds;

// Seconds per iteration of the repetition that just ended, against the floor.
void reportAgainstFloor(benchmark::State& state, double msPerIteration) {
  state.counters["x_floor"] = msPerIteration / floorMs();
}

void BM_FrameEmpty(benchmark::State& state) {
  App& a = app();
  SDL_Renderer* r = a.backend.renderer();
  theFloor().run(r);
  const double t0 = monotonicMs();
  for (auto _ : state) theFloor().run(r);
  const double ms = (monotonicMs() - t0) / static_cast<double>(state.iterations());
  if (state.iterations() >= 100) {  // not the runs that find the iteration count
    g_floorRounds.push_back(ms);
    g_floorMs = median(g_floorRounds);
  }
  state.counters["x_floor"] = ms / floorMs();
}

// The same floor with its texture in the format the app's frames use: on the
// software renderer the window's, which copies without converting each pixel.
// The figures are ratios to frame/empty; this one says how much of the floor
// that conversion is.
void BM_FrameEmptyNative(benchmark::State& state) {
  App& a = app();
  SDL_Renderer* r = a.backend.renderer();
  static Floor floor{nullptr, true};
  floor.run(r);
  const double t0 = monotonicMs();
  for (auto _ : state) floor.run(r);
  const double ms = (monotonicMs() - t0) / static_cast<double>(state.iterations());
  state.counters["x_floor"] = ms / floorMs();
}

// --- sketches ----------------------------------------------------------------

// Objects made by each generated stroke: its group, the start dot, and a
// segment and a dot for each of its moves.
constexpr int kMovesPerStroke = 40;
constexpr int kObjectsPerStroke = 2 + 2 * kMovesPerStroke;
// One object in this many is a shot line.
constexpr int kLineShare = 50;
// The most objects a sketch made here holds while a stroke at the per-stroke
// limit still fits beside it: 47 strokes (1,927 points) and 80 lines.
constexpr int kFullSketch = 4000;
static_assert((kFullSketch - kFullSketch / kLineShare) / kObjectsPerStroke * (kMovesPerStroke + 1) +
                      board::kMaxPointsPerStroke <=
                  board::kMaxStrokePoints &&
              kFullSketch / kLineShare <= board::kMaxShotLines);

void setMode(board::Board& b, bool draw, bool lines) {
  b.state.freehandEnabled = draw;
  b.state.ballsLocked = draw || lines;
  b.state.shotLinesEnabled = lines;
}

// A point on the table picture, away from its cushions and from the buttons
// that lie over it (the magnifier at its top left, the settings button at its
// left).
core::Point onTable(std::mt19937& rng, const board::Board& b) {
  std::uniform_real_distribution<double> x(b.cx - 210, b.cx + 230), y(b.cy - 105, b.cy + 115);
  return {std::round(x(rng) * 2) / 2, std::round(y(rng) * 2) / 2};
}

// Stroke and line objects on the board now (the groups count as objects).
std::size_t sketchObjects(App& a) {
  board::Board& b = a.b();
  std::size_t n = 0;
  for (core::Handle s : b.state.strokes) {
    if (const core::Object* o = b.peek(s)) n += 1 + o->children().size();
  }
  if (const core::Object* lines = b.peek(b.shotLineLayer)) n += lines->children().size();
  return n;
}

// Objects under h, h included.
std::size_t countObjects(const core::Display& d, core::Handle h) {
  std::size_t n = 1;
  if (const core::Object* o = d.get(h)) {
    for (core::Handle c : o->children()) n += countObjects(d, c);
  }
  return n;
}

// Ends the touch in progress, if any.
void lift(App& a, core::Point at) {
  if (a.rt().router.activeTouch()) a.rt().touch(core::Phase::Ended, at.x, at.y);
}

// Brings the board to `n` objects of finished strokes and shot lines spread
// over the table, made by the board's own handlers from touches; undoes or
// adds only the difference from what is there.
void sketch(App& a, std::size_t n) {
  board::Board& b = a.b();
  core::Runtime& rt = a.rt();
  lift(a, {b.cx, b.cy});
  if (b.state.zoomLevel == 2) board::toggleZoom(b);
  std::mt19937 rng(12345);
  const std::size_t lines = n / kLineShare;
  const std::size_t strokes = (n - lines) / kObjectsPerStroke;
  while (b.state.strokes.size() > strokes) board::undoDraw(b);
  const core::Object* lineLayer = rt.display.get(b.shotLineLayer);
  while (lineLayer->children().size() > lines) board::undoLines(b);

  setMode(b, true, false);
  std::uniform_real_distribution<double> step(-6, 6);
  for (std::size_t s = b.state.strokes.size(); s < strokes; ++s) {
    core::Point p = onTable(rng, b);
    rt.touch(core::Phase::Began, p.x, p.y);
    for (int m = 0; m < kMovesPerStroke; ++m) {
      p.x = std::clamp(p.x + std::round(step(rng)), b.cx - 240, b.cx + 240);
      p.y = std::clamp(p.y + std::round(step(rng)), b.cy - 125, b.cy + 125);
      rt.touch(core::Phase::Moved, p.x, p.y);
    }
    rt.touch(core::Phase::Ended, p.x, p.y);
    if (s % 64 == 63) rt.display.collect();
  }
  setMode(b, false, true);
  for (std::size_t l = lineLayer->children().size(); l < lines; ++l) {
    const core::Point from = onTable(rng, b), to = onTable(rng, b);
    rt.touch(core::Phase::Began, from.x, from.y);
    rt.touch(core::Phase::Moved, to.x, to.y);
    rt.touch(core::Phase::Ended, to.x, to.y);
    if (l % 64 == 63) rt.display.collect();
  }
  setMode(b, true, false);
  a.frames(2);
}

// The board with `n` sketch objects and one stroke being drawn, which grows by
// one move each frame.
struct Drawing {
  App& a;
  std::mt19937 rng{777};
  core::Point at;
  int moves = 0;

  Drawing(App& app, std::size_t n) : a(app) {
    sketch(a, n);
    begin();
  }
  void begin() {
    at = onTable(rng, a.b());
    a.rt().touch(core::Phase::Began, at.x, at.y);
    moves = 0;
  }
  void move() {
    // A stroke at its limit grows no more: a new one is begun in its place.
    if (a.b().linePoints.size() >= a.b().limits.pointsPerStroke) {
      undo();
      begin();
    }
    const board::Board& b = a.b();
    // A slow circle, so that the stroke stays on the table however long it gets.
    ++moves;
    at.x = std::clamp(at.x + std::round(4 * std::cos(moves * 0.05)), b.cx - 240, b.cx + 240);
    at.y = std::clamp(at.y + std::round(4 * std::sin(moves * 0.05)), b.cy - 125, b.cy + 125);
    a.rt().touch(core::Phase::Moved, at.x, at.y);
  }
  // Ends the stroke being drawn and undoes it, so the next repetition starts
  // from the same board.
  void undo() {
    lift(a, at);
    board::undoDraw(a.b());
  }
};

// Peak memory of the sketch, measured in a fresh process (this program as a
// probe): the board opened, then brought to `n` objects of strokes and lines
// and drawn. Figures per object: the rise of the peak resident size over the
// opened board's resident size, and of the heap in use.
struct MemoryFigures {
  double peakPerObject = 0;
  double heapPerObject = 0;
  double objects = 0;
};
MemoryFigures memoryOf(std::size_t n);

// The opened board, drawn anew each frame though nothing changed.
void BM_FrameBoard(benchmark::State& state) {
  App& a = app();
  sketch(a, 0);
  setMode(a.b(), false, false);
  a.frames(10);
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    a.backend.invalidateFrame();
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
}

// N objects of finished strokes and lines, and a stroke being drawn: one move a
// frame.
void BM_FrameStrokes(benchmark::State& state) {
  App& a = app();
  Drawing drawing(a, static_cast<std::size_t>(state.range(0)));
  // Past a refresh tick: the note label, rebuilt at the top of the table layer,
  // then lies above the new stroke as it will while the stroke is drawn.
  a.frames(8);
  state.counters["objects"] = static_cast<double>(sketchObjects(a));
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    drawing.move();
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  drawing.undo();
  if (state.range(0) == kFullSketch || state.range(0) == 100000) {
    const MemoryFigures m = memoryOf(static_cast<std::size_t>(state.range(0)));
    state.counters["peak_bytes_per_object"] = m.peakPerObject;
    state.counters["peak_mb"] = m.peakPerObject * m.objects / 1e6;
    state.counters["heap_bytes_per_object"] = m.heapPerObject;
  }
}

// The same sketch at zoom level 2 while panning: one small move a frame.
void BM_FrameZoomed(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, static_cast<std::size_t>(state.range(0)));
  setMode(b, false, false);
  board::toggleZoom(b);
  a.frames(8);  // the refresh switches the modes off and shows the zoom hint
  // A pan: a touch on the table picture, then one small move a frame, to and fro.
  core::Point at{b.cx, b.cy};
  a.rt().touch(core::Phase::Began, at.x, at.y);
  int step = 0;
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    at.x += (step++ / 30) % 2 ? -1 : 1;
    a.rt().touch(core::Phase::Moved, at.x, at.y);
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  lift(a, at);
  board::toggleZoom(b);
  a.frames(8);
}

// The interactive paths over a full sketch (kFullSketch objects), timed like frame/strokes:
// frame/drawing grows a freehand stroke by one segment a frame; frame/dragging
// drags the 8 ball one step a frame, its guides showing.
void BM_FrameDrawing(benchmark::State& state) {
  App& a = app();
  Drawing drawing(a, static_cast<std::size_t>(state.range(0)));
  a.frames(8);  // past a refresh tick, as frame/strokes
  state.counters["objects"] = static_cast<double>(sketchObjects(a));
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    drawing.move();
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  drawing.undo();
}

void BM_FrameDragging(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, static_cast<std::size_t>(state.range(0)));
  setMode(b, false, false);
  a.frames(8);  // the refresh shows the tray balls again
  state.counters["objects"] = static_cast<double>(sketchObjects(a));
  core::Point at = a.rt().display.worldTransform(b.eightballs).apply({0, 0});
  const core::Point home = at;
  a.rt().touch(core::Phase::Began, at.x, at.y);
  // Onto the table first, then to and fro across it.
  for (int i = 0; i < 10; ++i) {
    at.y -= 12;
    a.rt().touch(core::Phase::Moved, at.x, at.y);
    a.frame();
  }
  int step = 0;
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    at.x += (step++ / 40) % 2 ? -2 : 2;
    a.rt().touch(core::Phase::Moved, at.x, at.y);
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  // Back to the tray, where the next repetition starts.
  a.rt().touch(core::Phase::Moved, home.x, home.y);
  lift(a, home);
  a.frames(8);
}

// The 8 ball dragged to and fro in front of a shot line from the cue ball: the
// line's figure (the aim line, the ghost ball, the object ball's path and the
// cue ball's tangent and rolling paths, off a cushion and on) is worked out and
// drawn anew every frame.
void BM_FrameFigure(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, 0);
  setMode(b, false, false);
  a.frames(8);
  core::Object* cue = a.rt().display.get(b.cueballs);
  const core::Point cueHome{cue->x, cue->y};
  cue->x = b.cx - 150;
  cue->y = b.cy + 40;
  board::restoreShotLine(b, {cue->x, cue->y}, {cue->x + 50, cue->y - 10});
  // 200 along the line, 8 above it: a cut of about 26°.
  const core::Point target{cue->x + 196.1 - 1.57, cue->y - 39.2 - 7.84};
  core::Point at = a.rt().display.worldTransform(b.eightballs).apply({0, 0});
  const core::Point home = at;
  a.rt().touch(core::Phase::Began, at.x, at.y);
  for (int i = 1; i <= 10; ++i) {
    a.rt().touch(core::Phase::Moved, home.x + (target.x - home.x) * i / 10,
                 home.y + (target.y - home.y) * i / 10);
    a.frame();
  }
  at = target;
  state.counters["figure_objects"] = static_cast<double>(
      a.rt().display.get(b.shotGeometryLayer)->children().empty()
          ? 0
          : countObjects(a.rt().display, a.rt().display.get(b.shotGeometryLayer)->children()[0]));
  int step = 0;
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    at.x += (step++ / 4) % 2 ? -0.5 : 0.5;
    a.rt().touch(core::Phase::Moved, at.x, at.y);
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  a.rt().touch(core::Phase::Moved, home.x, home.y);
  lift(a, home);
  board::undoLines(b);
  cue->x = cueHome.x;
  cue->y = cueHome.y;
  a.frames(8);
}

// A stroke of `n` points on the table, as a hand draws a long one: steps of up
// to 6 units in a random walk that stays on the table picture.
std::vector<core::Point> longStroke(const board::Board& b, std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> step(-6, 6);
  std::vector<core::Point> points;
  points.reserve(n);
  core::Point p = onTable(rng, b);
  for (std::size_t i = 0; i < n; ++i) {
    p.x = std::clamp(p.x + std::round(step(rng)), b.cx - 240, b.cx + 240);
    p.y = std::clamp(p.y + std::round(step(rng)), b.cy - 125, b.cy + 125);
    points.push_back(p);
  }
  return points;
}

// Frames of the board as it opens a sketch: the first, with every raster
// dropped (what the frame after opening, a resize or a lost target draws), in
// the normal view and in the zoomed one (what a zoom draws), each the median
// of a few, as counters in ms.
void reportFirstFrames(benchmark::State& state, App& a) {
  board::Board& b = a.b();
  auto first = [&] {
    std::vector<double> ms;
    for (int i = 0; i < 3; ++i) {
      a.backend.drawer().dropCaches();
      a.backend.invalidateFrame();
      const double t0 = monotonicMs();
      measuredFrame(a);
      ms.push_back(monotonicMs() - t0);
    }
    return median(ms);
  };
  state.counters["first_ms"] = first();
  board::toggleZoom(b);
  a.frames(2);
  state.counters["zoomed_first_ms"] = first();
  board::toggleZoom(b);
  a.frames(8);
  state.counters["first_x_floor"] = state.counters["first_ms"] / floorMs();
}

// One settled stroke at the per-stroke limit of points and at the widest a
// document allows, drawn anew each frame though nothing changed, as
// frame/board; the first frames are counters (reportFirstFrames).
void BM_FrameStroke(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, 0);
  setMode(b, false, false);
  board::restoreStroke(b, longStroke(b, board::kMaxPointsPerStroke, 99), b.penColor,
                       board::kMaxStrokeWidth);
  a.frames(10);
  state.counters["points"] = static_cast<double>(board::kMaxPointsPerStroke);
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    a.backend.invalidateFrame();
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  reportFirstFrames(state, a);
  board::undoDraw(b);
  a.frames(2);
}

// The whole document at its limits: strokes of the per-stroke limit and the
// widest width up to the points in all (the rest in a last one), the most
// shot lines, the longest note; drawn as frame/stroke/limit.
void BM_FrameLimits(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, 0);
  setMode(b, false, false);
  std::size_t left = board::kMaxStrokePoints;
  for (unsigned seed = 1; left > 0; ++seed) {
    const std::size_t n = std::min(left, board::kMaxPointsPerStroke);
    board::restoreStroke(b, longStroke(b, n, seed), b.penColor, board::kMaxStrokeWidth);
    left -= n;
  }
  std::mt19937 rng(4321);
  for (std::size_t l = 0; l < board::kMaxShotLines; ++l) {
    board::restoreShotLine(b, onTable(rng, b), onTable(rng, b));
  }
  std::string note;
  for (int i = 0; note.size() < board::kMaxNoteBytes; ++i) {
    note += "Bank the " + std::to_string(i % 15 + 1) + " ";
  }
  note.resize(board::kMaxNoteBytes);
  a.rt().services.noteBox.setText(note);
  a.frames(10);
  state.counters["bytes"] = static_cast<double>(board::writeSketch(b).size());
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    a.backend.invalidateFrame();
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  reportFirstFrames(state, a);
  a.rt().services.noteBox.setText("");
  sketch(a, 0);
  while (!b.state.strokes.empty()) board::undoDraw(b);
  a.frames(8);
}

// The real loop left alone, measured in a fresh process (this program as a
// probe): the share of one core the process used over 2 s of wall time, on the
// title screen or on the board with `n` sketch objects.
std::string runProbe(const std::vector<std::string>& args, double* startedMs,
                     const std::vector<std::string>& env = {});

void BM_Idle(benchmark::State& state, const char* what, std::size_t n) {
  std::vector<double> shares;
  for (auto _ : state) {
    const std::string out = runProbe({"--probe=idle", what, std::to_string(n)}, nullptr);
    const std::size_t last = out.rfind('\n', out.size() >= 2 ? out.size() - 2 : 0);
    shares.push_back(std::atof(out.c_str() + (last == std::string::npos ? 0 : last + 1)));
  }
  state.counters["core_percent"] = median(shares);
}

// One accepted freehand move and one shot-line move, each through its board
// handler as the router delivers it to the touch's focus holder (the stage):
// the work a move costs, which must not grow with the sketch.
void BM_TouchMove(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  core::Runtime& rt = a.rt();
  sketch(a, static_cast<std::size_t>(state.range(0)));
  auto event = [&](core::Phase phase, core::Point p) {
    core::TouchEvent e;
    e.phase = phase;
    e.x = p.x;
    e.y = p.y;
    e.target = rt.display.stage();
    return e;
  };
  const core::Point start{b.cx - 100, b.cy}, lineStart{b.cx + 100, b.cy};
  auto beginBoth = [&] {
    setMode(b, true, false);
    core::TouchEvent e = event(core::Phase::Began, start);
    board::drawFreehand(b, e);
    setMode(b, false, true);
    e = event(core::Phase::Began, lineStart);
    board::cueShot(b, e);
  };
  auto endBoth = [&] {
    core::TouchEvent e = event(core::Phase::Ended, lineStart);
    board::cueShot(b, e);
    board::undoLines(b);
    setMode(b, true, false);
    e = event(core::Phase::Ended, start);
    board::drawFreehand(b, e);
    board::undoDraw(b);
    // The runtime's part of the frames the moves would have come in: the fades
    // of the target end and the replaced lines are freed.
    rt.frame(a.now += 250);
  };
  beginBoth();
  int i = 0;
  for (auto _ : state) {
    // Freehand moves alternate between two points: each is accepted.
    const double dx = (i & 1) ? 3 : 0;
    setMode(b, true, false);
    core::TouchEvent e = event(core::Phase::Moved, {start.x + dx, start.y});
    board::drawFreehand(b, e);
    setMode(b, false, true);
    e = event(core::Phase::Moved, {lineStart.x + 40 + dx, lineStart.y + 20});
    board::cueShot(b, e);
    if (++i % 64 == 0) {
      // Keep the stroke short and free the replaced lines, as frames would.
      state.PauseTiming();
      endBoth();
      beginBoth();
      state.ResumeTiming();
    }
  }
  endBoth();
  setMode(b, true, false);
  state.counters["objects"] = static_cast<double>(sketchObjects(a));
}

// --- refresh, save, start-up --------------------------------------------------

// A refresh tick (with a 2,000-character note, whose label it rebuilds) and the
// frame that shows it.
void BM_RefreshTick(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, 0);
  setMode(b, false, false);
  std::string note;
  for (int i = 0; note.size() < 2000; ++i) note += "Bank the " + std::to_string(i % 15 + 1) + " ";
  note.resize(2000);
  a.rt().services.noteBox.setText(note);
  a.frames(8);
  const AllocationMark allocations;
  const double t0 = monotonicMs();
  for (auto _ : state) {
    board::refreshControls(b);
    measuredFrame(a);
  }
  reportAllocations(state, allocations);
  reportAgainstFloor(state, (monotonicMs() - t0) / static_cast<double>(state.iterations()));
  a.rt().services.noteBox.setText("");
  a.frames(8);
}

// saveScreen until its "Success" alert, the frames running meanwhile; against
// IMG_SavePNG of the same pixels. The longest frame during the saves is given
// as max_frame_ms (the target: no frame later than two frame periods).
void BM_Save(benchmark::State& state) {
  App& a = app();
  board::Board& b = a.b();
  sketch(a, kFullSketch);
  setMode(b, false, false);
  a.frames(8);
  const std::string folder = sdl2::PhotoLibrary::picturesFolder();

  double longest = 0, saveMs = 0;
  for (auto _ : state) {
    const std::size_t before = a.alerts.titles.size();
    const double t0 = monotonicMs();
    board::saveScreen(b);
    while (a.alerts.titles.size() == before) {
      const double f0 = monotonicMs();
      measuredFrame(a);
      longest = std::max(longest, monotonicMs() - f0);
    }
    const double t1 = monotonicMs();
    saveMs += t1 - t0;
    if (a.alerts.titles.back() != "Success") state.SkipWithError("the save failed");
  }
  saveMs /= static_cast<double>(state.iterations());

  // The reference: the same frame's pixels written by IMG_SavePNG.
  std::vector<std::uint8_t> rgb;
  int w = 0, h = 0;
  a.backend.frameTarget().readRgb(rgb, w, h);
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
  std::vector<double> refs;
  const std::string file = folder + "/reference.png";
  for (int i = 0; i < 3; ++i) {
    const double t0 = monotonicMs();
    IMG_SavePNG(s, file.c_str());
    refs.push_back(monotonicMs() - t0);
  }
  SDL_FreeSurface(s);
  std::filesystem::remove(file);
  const double ref = median(refs);
  state.counters["ref_ms"] = ref;
  state.counters["x_ref"] = saveMs / ref;
  state.counters["max_frame_ms"] = longest;
  reportAgainstFloor(state, saveMs);
  // Keep the folder small: the pictures are not looked at.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::filesystem::remove(entry.path(), ec);
  }
}

// --- text layout -------------------------------------------------------------

// A note of N characters laid out and measured as the board's note label is
// (regular, 24 units, wrapped to 320), with one character changed each
// iteration as by a keystroke, so that every iteration lays the text out anew.
// `spaces`: words of a sentence; otherwise one unbroken word (a pasted link, a
// key held down).
void textLayout(benchmark::State& state, std::size_t n, bool spaces) {
  App& a = app();
  sdl2::Fonts& fonts = a.backend.fonts();
  core::TextStyle style{"", core::FontFace::Regular, 24, 320};
  const std::string unit =
      spaces ? "bank the eight into the corner " : "abcdefghijklmnopqrstuvwxyz";
  while (style.text.size() < n) style.text += unit;
  style.text.resize(n);
  std::size_t edit = 0;
  for (auto _ : state) {
    // A letter at a place that is a letter in both cases, so the words stay.
    edit = (edit + 7919) % n;
    if (style.text[edit] == ' ') edit = (edit + 1) % n;
    style.text[edit] = style.text[edit] == 'q' ? 'x' : 'q';
    benchmark::DoNotOptimize(fonts.measure(style));
  }
}
void BM_TextLayoutSpaces(benchmark::State& state) {
  textLayout(state, 300000, true);
}
void BM_TextLayoutNoSpaces(benchmark::State& state) {
  textLayout(state, 300000, false);
}

// Runs this program as a probe and returns what it printed on stdout. `env`:
// variables ("NAME=value") set for the probe over this process's own.
std::string runProbe(const std::vector<std::string>& args, double* startedMs = nullptr,
                     const std::vector<std::string>& env) {
  int out[2];
  if (pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<char*> argv{g_self.data()};
  std::vector<std::string> copy = args;
  for (std::string& s : copy) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string name = var.substr(0, var.find('=') + 1);
    const bool given = std::any_of(env.begin(), env.end(),
                                   [&](const std::string& v) { return v.rfind(name, 0) == 0; });
    if (!given) vars.push_back(var);
  }
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  if (startedMs) *startedMs = monotonicMs();
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, g_self.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buf[256];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;)
    text.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  if (rc == 0) waitpid(pid, nullptr, 0);
  return text;
}

// The variables that give the start-up probe `home` as its own.
std::vector<std::string> startupEnv(const std::string& home) {
  return {"HOME=" + home, "XDG_STATE_HOME=" + home + "/.local/state",
          "XDG_CONFIG_HOME=" + home + "/.config"};
}

// A HOME for the start-up probe: empty, or with a sketch of `objects` objects
// in the sketch library (made once a run). The sketch is written where an
// older version kept its one sketch, and one untimed start takes it into the
// library, so that the timed starts are ordinary ones.
std::string startupHome(std::size_t objects) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(objects);
  if (it != made.end()) return it->second;
  const std::string home = std::string(std::getenv("HOME")) + "/startup-" + std::to_string(objects);
  const std::string state = home + "/.local/state/shotboard";
  std::filesystem::create_directories(state);
  if (objects > 0) {
    App& a = app();
    sketch(a, objects);
    setMode(a.b(), false, false);
    std::ofstream(state + "/sketch.json", std::ios::binary) << board::writeSketch(a.b());
    runProbe({"--probe=startup", "kept"}, nullptr, startupEnv(home));
  }
  return made[objects] = home;
}

// Process start to the first presented title frame (with a kept sketch of
// `kept` objects: the first one offering "Continue"), against a bare SDL program
// started the same way in the same iteration (not timed). The case's time is
// the whole spawn of the app's probe; app_ms is its start to that frame.
void BM_Startup(benchmark::State& state, std::size_t kept) {
  const std::string home = startupHome(kept);
  const std::vector<std::string> env = startupEnv(home);
  const char* want = kept > 0 ? "continue" : "none";
  std::vector<double> bare, shown;
  for (auto _ : state) {
    double started = 0;
    const std::string out =
        runProbe({"--probe=startup", kept > 0 ? "kept" : "fresh"}, &started, env);
    shown.push_back(std::atof(out.c_str()) - started);
    state.PauseTiming();
    if (out.find(want) == std::string::npos) {
      state.SkipWithError("the title did not offer what the kept sketch asks for");
      break;
    }
    const double bareAt = std::atof(runProbe({"--probe=bare"}, &started, env).c_str());
    bare.push_back(bareAt - started);
    state.ResumeTiming();
  }
  if (bare.empty()) return;
  const double appMs = median(shown), ref = median(bare);
  state.counters["app_ms"] = appMs;
  state.counters["ref_ms"] = ref;
  state.counters["x_ref"] = appMs / ref;
  reportAgainstFloor(state, appMs);
}

MemoryFigures memoryOf(std::size_t n) {
  static std::map<std::size_t, MemoryFigures> known;
  auto it = known.find(n);
  if (it != known.end()) return it->second;
  MemoryFigures f;
  // The figures are its last line (the app prints its own lines before).
  std::string out = runProbe({"--probe=memory", std::to_string(n)});
  while (!out.empty() && out.back() == '\n') out.pop_back();
  const std::size_t last = out.rfind('\n');
  std::sscanf(out.c_str() + (last == std::string::npos ? 0 : last + 1), "%lf %lf %lf",
              &f.peakPerObject, &f.heapPerObject, &f.objects);
  known[n] = f;
  return f;
}

// The probes: each prints the monotonic time at which its first frame was
// presented, and exits. The app's start-up probe starts as the app does (its
// session held for the whole run) and runs the app's own loop; with `kept` it
// waits for the first presented frame that offers "Continue", which joins the
// title once the kept sketch has been read off the event thread. It then says
// whether the title offered it (after the time is taken), "none" if no frame did
// within kGiveUpMs.
int probeStartup(bool kept) {
  constexpr double kGiveUpMs = 5000;
  auto session = std::make_shared<startup::Session>();
  sdl2::Backend backend(sdl2::Options{kWindowW, kWindowH, "", 0, 0},
                        {startup::configure, [session](core::Runtime& rt) { session->start(rt); },
                         nullptr, startup::readKept});
  if (!backend.ok()) return 1;
  backend.start();
  core::Runtime& rt = backend.runtime();
  auto offered = [&] {
    for (core::Handle h : rt.display.get(rt.display.stage())->children()) {
      if (rt.display.get(h)->name == "continueButton") return true;
    }
    return false;
  };
  double shown = 0;
  bool answered = false;
  while (backend.clockMs() < kGiveUpMs && backend.handleEvents()) {
    const double now = backend.clockMs();
    if (now >= backend.nextFrameAt()) {
      backend.frame(now);
      if (backend.presentedLastFrame() && (!kept || offered())) {
        shown = monotonicMs();
        answered = true;
        break;
      }
    }
    backend.waitUntil(std::min(backend.nextFrameAt(), kGiveUpMs));
  }
  std::printf("%.6f %s\n", shown, answered && offered() ? "continue" : "none");
  std::fflush(stdout);
  std::_Exit(0);  // the time to tear down is not start-up
}

// CPU time of this process (every thread), in milliseconds.
double processCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The real loop (sdl2::loopOnce on the real clock) with nothing changing: the
// title as the app opens it, or the board with `n` sketch objects, then half a
// second to settle, then 2 s measured. Prints the share of one core.
int probeIdle(const std::string& what, std::size_t n) {
  App& a = app();  // the board, opened
  if (what == "title") {
    startup::showTitle(a.rt());
  } else {
    sketch(a, n);
    setMode(a.b(), false, false);
  }
  auto loopFor = [&](double ms) {
    const double until = monotonicMs() + ms;
    // An idle app waits for its next event with no end: an event at the end
    // of the span wakes it, as a touch would, so that the span ends.
    const SDL_TimerID wake = SDL_AddTimer(
        static_cast<Uint32>(ms) + 1,
        [](Uint32, void*) -> Uint32 {
          SDL_Event e{};
          e.type = SDL_USEREVENT;
          SDL_PushEvent(&e);
          return 0;
        },
        nullptr);
    while (monotonicMs() < until && sdl2::loopOnce(a.backend)) {
    }
    SDL_RemoveTimer(wake);
  };
  loopFor(500);
  const double cpu0 = processCpuMs(), t0 = monotonicMs();
  loopFor(2000);
  const double share = 100 * (processCpuMs() - cpu0) / (monotonicMs() - t0);
  std::printf("%.3f\n", share);
  std::fflush(stdout);
  std::_Exit(0);
}

// Kilobytes of a /proc/self/status field ("VmRSS", "VmHWM").
double statusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + key.size());
  }
  return 0;
}

double heapBytes() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

int probeMemory(std::size_t n) {
  App& a = app();
  a.frames(30);  // the opened board as it settles: caches made, rasters kept
  const double rss = statusKb("VmRSS") * 1024, heap = heapBytes();
  // The peak from here on: writing 5 to clear_refs starts the high-water mark
  // afresh at the current resident size.
  { std::ofstream("/proc/self/clear_refs") << "5"; }
  sketch(a, n);
  Drawing drawing(a, n);
  for (int i = 0; i < 60; ++i) {
    drawing.move();
    a.frame();
  }
  const double objects = static_cast<double>(sketchObjects(a));
  const double peak = statusKb("VmHWM") * 1024;
  std::printf("%.1f %.1f %.0f\n", (peak - rss) / objects, (heapBytes() - heap) / objects, objects);
  std::fflush(stdout);
  std::_Exit(0);
}

int probeBare() {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
  SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWindowW,
                                   kWindowH, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* r = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
  if (!r) return 1;
  SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  std::printf("%.6f\n", monotonicMs());
  std::fflush(stdout);
  std::_Exit(0);
}

// The console report, then a table of the medians with their ratios and the
// targets they are held to.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
      Median m;
      m.ms = r.GetAdjustedRealTime() * toMs(r.time_unit);
      for (const auto& [name, counter] : r.counters) m.counters[name] = counter.value;
      m_medians[r.run_name.str()] = m;
      m_order.push_back(r.run_name.str());
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fprintf(out, "\n%-24s %12s %9s  %s\n", "case", "median", "x floor", "against");
    for (const std::string& name : m_order) {
      const Median& m = m_medians[name];
      std::string against;
      if (m.has("x_ref")) {
        against = fmt("%.2f x %s (%.2f ms)", m.at("x_ref"),
                      name == "save" ? "IMG_SavePNG" : "bare SDL", m.at("ref_ms"));
      }
      if (m.has("max_frame_ms")) against += fmt(", longest frame %.1f ms", m.at("max_frame_ms"));
      if (m.has("core_percent")) against += fmt("%.2f %% of one core", m.at("core_percent"));
      if (m.has("peak_bytes_per_object")) {
        against += fmt("peak %.0f B/object, heap %.0f B/object", m.at("peak_bytes_per_object"),
                       m.at("heap_bytes_per_object"));
      }
      const std::string time = m.ms < 0.1 ? fmt("%9.3f us", m.ms * 1e3) : fmt("%9.3f ms", m.ms);
      const std::string floor = m.has("x_floor") ? fmt("%9.2f", m.at("x_floor")) : "        -";
      std::fprintf(out, "%-24s %s %s  %s\n", name.c_str(), time.c_str(), floor.c_str(),
                   against.c_str());
    }
    std::fprintf(out, "\n%-52s %8s %8s\n", "target", "figure", "limit");
    target("frame/board / frame/empty", ratioToFloor("frame/board"), 2.0);
    target("frame/strokes/4000 / frame/empty", ratioToFloor("frame/strokes/4000"), 2.0);
    target("frame/strokes/100000 / frame/empty", ratioToFloor("frame/strokes/100000"), 2.0);
    for (const char* n : {"1000", "4000", "10000", "100000"}) {
      const std::string name = std::string("frame/zoomed/") + n;
      target((name + " / frame/empty").c_str(), ratioToFloor(name), 3.0);
    }
    target("frame/drawing/4000 / frame/empty", ratioToFloor("frame/drawing/4000"), 3.0);
    target("frame/dragging/4000 / frame/empty", ratioToFloor("frame/dragging/4000"), 3.0);
    target("frame/drawing/100000 / frame/empty", ratioToFloor("frame/drawing/100000"), 3.0);
    target("frame/dragging/100000 / frame/empty", ratioToFloor("frame/dragging/100000"), 3.0);
    target("frame/stroke/limit / frame/empty", ratioToFloor("frame/stroke/limit"), 3.0);
    target("frame/limits / frame/empty", ratioToFloor("frame/limits"), 3.0);
    target("frame/limits, first frame (ms)", counter("frame/limits", "first_ms"), kFirstFrameMs);
    target("frame/limits, first frame zoomed (ms)", counter("frame/limits", "zoomed_first_ms"),
           kFirstFrameMs);
    target("idle/title (% of one core)", counter("idle/title", "core_percent"), 2.0);
    target("idle/board/6000 (% of one core)", counter("idle/board/6000", "core_percent"), 2.0);
    target("frame/strokes/4000 / frame/strokes/1000",
           ratio("frame/strokes/4000", "frame/strokes/1000"), 1.5);
    target("frame/strokes/100000 / frame/strokes/1000",
           ratio("frame/strokes/100000", "frame/strokes/1000"), 1.5);
    target("touch/move/4000 / touch/move/1000", ratio("touch/move/4000", "touch/move/1000"), 1.2);
    target("touch/move/100000 / touch/move/1000", ratio("touch/move/100000", "touch/move/1000"),
           1.2);
    target("save / IMG_SavePNG", counter("save", "x_ref"), 0.5);
    target("longest frame during a save / frame period", counter("save", "max_frame_ms") / kFrameMs,
           2.0);
    target("startup/fresh / bare SDL", counter("startup/fresh", "x_ref"), 1.5);
    target("startup/kept/4000 / bare SDL", counter("startup/kept/4000", "x_ref"), 1.5);
    target("text/layout/300000/spaces (ms)", ms("text/layout/300000/spaces"), 10.0);
    target("text/layout/300000/nospaces (ms)", ms("text/layout/300000/nospaces"), 10.0);
    target("peak MB above the opened board (frame/strokes/4000)",
           counter("frame/strokes/4000", "peak_mb"), 16);
    target("peak bytes per object above the opened board (100000)",
           counter("frame/strokes/100000", "peak_bytes_per_object"), 160);
  }

 private:
  struct Median {
    double ms = 0;
    std::map<std::string, double> counters;
    bool has(const std::string& k) const { return counters.count(k) > 0; }
    double at(const std::string& k) const {
      auto it = counters.find(k);
      return it == counters.end() ? NAN : it->second;
    }
  };
  static double toMs(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond:
        return 1e-6;
      case benchmark::kMicrosecond:
        return 1e-3;
      case benchmark::kMillisecond:
        return 1;
      case benchmark::kSecond:
        return 1e3;
    }
    return 1;
  }
  template <typename... A>
  static std::string fmt(const char* f, A... a) {
    char buf[160];
    std::snprintf(buf, sizeof buf, f, a...);
    return buf;
  }
  double counter(const std::string& name, const std::string& key) const {
    auto it = m_medians.find(name);
    return it == m_medians.end() ? NAN : it->second.at(key);
  }
  double ms(const std::string& name) const {
    auto it = m_medians.find(name);
    return it == m_medians.end() ? NAN : it->second.ms;
  }
  double ratioToFloor(const std::string& name) const { return counter(name, "x_floor"); }
  double ratio(const std::string& a, const std::string& b) const {
    auto x = m_medians.find(a), y = m_medians.find(b);
    return x == m_medians.end() || y == m_medians.end() ? NAN : x->second.ms / y->second.ms;
  }
  static void target(const char* what, double figure, double limit) {
    if (std::isnan(figure)) return;  // its cases did not run
    std::printf("%-52s %8.2f %8.2f  %s\n", what, figure, limit, figure <= limit ? "met" : "MISSED");
  }

  std::map<std::string, Median> m_medians;
  std::vector<std::string> m_order;
};

}  // namespace

BENCHMARK(BM_FrameEmpty)->Name("frame/empty");
BENCHMARK(BM_FrameEmptyNative)->Name("frame/empty/native");
BENCHMARK(BM_FrameBoard)->Name("frame/board");
BENCHMARK(BM_FrameStrokes)
    ->Name("frame/strokes")
    ->Arg(1000)
    ->Arg(kFullSketch)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_FrameZoomed)
    ->Name("frame/zoomed")
    ->Arg(1000)
    ->Arg(kFullSketch)
    ->Arg(10000)
    ->Arg(100000);
BENCHMARK(BM_FrameDrawing)->Name("frame/drawing")->Arg(kFullSketch)->Arg(100000);
BENCHMARK(BM_FrameDragging)->Name("frame/dragging")->Arg(kFullSketch)->Arg(100000);
BENCHMARK(BM_FrameFigure)->Name("frame/figure");
BENCHMARK(BM_FrameStroke)->Name("frame/stroke/limit");
BENCHMARK(BM_FrameLimits)->Name("frame/limits");
BENCHMARK_CAPTURE(BM_Idle, title, "title", 0)->Name("idle/title");
BENCHMARK_CAPTURE(BM_Idle, board, "board", 6000)->Name("idle/board/6000");
BENCHMARK(BM_TouchMove)->Name("touch/move")->Arg(1000)->Arg(kFullSketch)->Arg(100000);
BENCHMARK(BM_RefreshTick)->Name("refresh/tick");
BENCHMARK(BM_Save)->Name("save");
BENCHMARK_CAPTURE(BM_Startup, fresh, 0)->Name("startup/fresh");
BENCHMARK_CAPTURE(BM_Startup, kept, kFullSketch)->Name("startup/kept/4000");
BENCHMARK(BM_TextLayoutSpaces)->Name("text/layout/300000/spaces")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextLayoutNoSpaces)
    ->Name("text/layout/300000/nospaces")
    ->Unit(benchmark::kMillisecond);

// The counting allocator: operator new takes from malloc, so operator delete
// gives back to free (which the compiler cannot see is matched).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  return operator new(n);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

int main(int argc, char** argv) {
  SDL_SetMemoryFunctions(countedMalloc, countedCalloc, countedRealloc, std::free);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  g_self = "/proc/self/exe";
  if (char* real = realpath("/proc/self/exe", nullptr)) {
    g_self = real;
    std::free(real);
  }
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--probe=startup") == 0) {
      return probeStartup(i + 1 < argc && std::strcmp(argv[i + 1], "kept") == 0);
    }
    if (std::strcmp(argv[i], "--probe=bare") == 0) return probeBare();
    if (std::strcmp(argv[i], "--probe=idle") == 0 && i + 2 < argc) {
      return probeIdle(argv[i + 1], static_cast<std::size_t>(std::atol(argv[i + 2])));
    }
    if (std::strcmp(argv[i], "--probe=memory") == 0 && i + 1 < argc) {
      return probeMemory(static_cast<std::size_t>(std::atol(argv[i + 1])));
    }
  }
  // Saves go to a folder of the run's own, never into the user's pictures.
  char home[] = "/tmp/shotboard-bench-XXXXXX";
  if (!mkdtemp(home)) return 1;
  setenv("HOME", home, 1);
  setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);

  // Repetitions and their aggregates only, unless asked otherwise.
  std::vector<char*> args(argv, argv + argc);
  bool repetitions = false, aggregates = false, console = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    repetitions |= a.rfind("--benchmark_repetitions", 0) == 0;
    aggregates |= a.rfind("--benchmark_report_aggregates_only", 0) == 0 ||
                  a.rfind("--benchmark_display_aggregates_only", 0) == 0;
    if (a.rfind("--benchmark_format=", 0) == 0) console = a == "--benchmark_format=console";
  }
  std::string repeat = "--benchmark_repetitions=" + std::to_string(kRepetitions);
  std::string only = "--benchmark_report_aggregates_only=true";
  if (!repetitions) args.push_back(repeat.data());
  if (!aggregates) args.push_back(only.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);

  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  if (console) {
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
  std::_Exit(0);
}
