// The backend's main loop on the headless drivers: a settled scene is not
// presented again; a change, an expose and a resize each are, once; the note
// box's caret blinks are presented without the scene changing; the loop
// sleeps between frames yet fires a timer on time and wakes at once for an
// event; and duties that only follow the state let it sleep once at rest.
#include "backend.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "sdl2/desktop/host.h"
#include "sdl2/render/frame_target.h"
#include "test_support.h"

namespace sdl2 {
namespace {

class BackendLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::useHeadlessDrivers();
    // Nothing here saves, but the photo library is made with the backend.
    setenv("HOME", home.path.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path + ".config").c_str(), 1);
    backend = std::make_unique<Backend>(Options{}, App{});
    ASSERT_TRUE(backend->ok());
    backend->start();
    core::Display& d = rt().display;
    rect = d.newRectByCorner(d.stage(), 10, 10, 100, 60);
    d.get(rect)->fill() = {0.2f, 0.4f, 0.8f, 1};
  }

  core::Runtime& rt() { return backend->runtime(); }

  // Turns of the loop, as the host runs them.
  void turns(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(loopOnce(*backend));
  }
  // Presents during `n` turns.
  std::uint64_t presentsOver(int n) {
    const std::uint64_t before = backend->presentCount();
    turns(n);
    return backend->presentCount() - before;
  }
  void pushWindowEvent(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(backend->window());
    SDL_PushEvent(&e);
  }

  testing::TempDir home;
  std::unique_ptr<Backend> backend;
  core::Handle rect;
};

// CPU time of the calling thread, in milliseconds.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// How long this thread has been ready to run but waiting for a processor, in
// ms (the kernel's scheduler statistics; 0 where it keeps none). On a busy
// machine a thread woken on time may still wait there: that lateness is the
// machine's, not the loop's.
double runQueueWaitMs() {
  std::ifstream in("/proc/thread-self/schedstat");
  unsigned long long running = 0, waiting = 0;
  if (!(in >> running >> waiting)) return 0;
  return static_cast<double>(waiting) / 1e6;
}

TEST_F(BackendLoop, PresentsOnlyAChangeAnExposeOrAResizeAndEachOnce) {
  // A per-frame duty, as the board has: the loop turns at 60 a second.
  int duties = 0;
  rt().frames.add([&] { ++duties; });
  turns(10);  // the first frame, the window's own events

  EXPECT_EQ(presentsOver(20), 0u) << "a settled scene is presented once, not every frame";
  EXPECT_GE(duties, 25) << "the per-frame duty still runs every frame";

  rt().display.get(rect)->x += 7;
  EXPECT_EQ(presentsOver(20), 1u) << "a change";
  EXPECT_TRUE(backend->frameTarget().holds(1024, 640));

  pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
  EXPECT_EQ(presentsOver(20), 1u) << "an expose";

  pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(presentsOver(20), 1u) << "focus back";

  SDL_SetWindowSize(backend->window(), 800, 500);
  EXPECT_EQ(presentsOver(20), 1u) << "a resize";
  EXPECT_TRUE(backend->frameTarget().holds(800, 500)) << "drawn anew at the new size";

  EXPECT_EQ(presentsOver(20), 0u) << "settled again";
}

TEST_F(BackendLoop, TheNoteBoxAsksForItsOwnPresents) {
  rt().frames.add([] {});
  core::NoteBoxService& box = rt().services.noteBox;
  box.create(256, 160, 400, 200);
  turns(10);
  EXPECT_EQ(presentsOver(10), 0u);

  box.setText("Bank the 8");
  EXPECT_EQ(presentsOver(10), 1u) << "a text edit";

  // Focused, the caret blinks every 530 ms: about three presents in 1.2 s (not
  // one every frame).
  box.setFocus(true);
  const double until = backend->clockMs() + 1200;
  std::uint64_t presents = 0;
  while (backend->clockMs() < until) presents += presentsOver(1);
  EXPECT_GE(presents, 2u);
  EXPECT_LE(presents, 4u);

  box.setFocus(false);
  turns(5);
  EXPECT_EQ(presentsOver(30), 0u) << "no caret, nothing changes by itself";
}

TEST_F(BackendLoop, SleepsUntilATimerFiresItOnTimeAndWakesAtOnceForAnEvent) {
  // The window's own events and the first frame (a turn now would sleep for
  // ever: nothing is due).
  ASSERT_TRUE(backend->handleEvents());
  backend->frame(backend->clockMs());
  // Nothing runs every frame: the loop sleeps until the timer is due, then
  // until the event another thread sends at 150 ms (the timer at 5 s only keeps
  // a fault from hanging the test).
  // How soon a woken thread runs is the machine's to decide: on a busy one it
  // may wait for a processor after the loop woke on time. So a try that is
  // late is made again, up to eight tries, but only when this thread spent at
  // least that long ready and waiting to run; a try late for any other reason
  // (the loop slept too long) ends the tries, and the test fails.
  double firedAt = -1, start = 0, woke = 0, cpu = 0;
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (attempt > 0) {
      // A frame now, so that the next timer counts from the present and not
      // from the last try's frame.
      backend->handleEvents();
      backend->frame(backend->clockMs());
    }
    firedAt = -1;
    start = rt().now();
    const double queued0 = runQueueWaitMs();
    double queuedToFire = 0;
    rt().after(50, [&] {
      firedAt = backend->clockMs();
      queuedToFire = runQueueWaitMs() - queued0;
    });
    rt().after(5000, [] {});
    std::thread poke([] {
      SDL_Delay(150);
      SDL_Event e{};
      e.type = SDL_USEREVENT;
      SDL_PushEvent(&e);
    });
    const double cpu0 = threadCpuMs();
    for (int i = 0; i < 20 && firedAt < 0; ++i) turns(1);
    woke = backend->clockMs() - start;
    cpu = threadCpuMs() - cpu0;
    const double queued = runQueueWaitMs() - queued0;
    poke.join();
    // The event may still be queued when the timer came late: take it now.
    backend->handleEvents();
    if (firedAt < 0 || woke < 145 || cpu >= 15) break;  // wrong however busy the machine
    const double lateFiring = firedAt - start - 52, lateWaking = woke - 400;
    if (lateFiring <= 0 && lateWaking < 0) break;                  // on time
    if (lateFiring > queuedToFire || lateWaking >= queued) break;  // late, and not for waiting
  }
  ASSERT_GE(firedAt, 0) << "the timer fired";
  EXPECT_GE(firedAt - start, 50);
  EXPECT_LE(firedAt - start, 52);
  EXPECT_GE(woke, 145) << "slept after the timer, until the event";
  EXPECT_LT(woke, 400) << "an event ends the sleep at once, long before the next timer";
  EXPECT_LT(cpu, 15) << "slept, no busy wait (ms of CPU over 150 ms)";
}

// Frames as the loop runs them, until it would sleep for good; false when it
// still wants frames after `most` of them.
bool settle(Backend& backend, int most = 40) {
  for (int i = 0; i < most; ++i) {
    backend.handleEvents();
    if (backend.clockMs() >= backend.nextFrameAt()) backend.frame(backend.clockMs());
    const double at = backend.nextFrameAt();
    if (std::isinf(at)) return true;
    backend.waitUntil(at);
  }
  return false;
}

TEST_F(BackendLoop, FollowersAtRestLetTheLoopSleepUntilSomethingChanges) {
  // The board's duties: a layout pass every frame and a poll every 100 ms,
  // both only making the display follow the state.
  double wanted = 30;
  int polls = 0;
  rt().frames.add([&] { rt().display.get(rect)->x = wanted; }, core::Duty::Follows);
  rt().every(
      100, [&] { ++polls; }, core::Duty::Follows);
  ASSERT_TRUE(settle(*backend)) << "at rest after the start";
  EXPECT_GE(polls, 1) << "the poll ran once after the start";

  // Asleep for 0.6 s: six periods of the poll pass without a frame.
  SDL_Delay(600);
  EXPECT_TRUE(std::isinf(backend->nextFrameAt()));
  const int polled = polls;
  const std::uint64_t presents = backend->presentCount();
  // An event, as a touch would bring, and the state it changed.
  wanted = 60;
  SDL_Event e{};
  e.type = SDL_USEREVENT;
  SDL_PushEvent(&e);
  ASSERT_TRUE(settle(*backend)) << "at rest again";
  EXPECT_EQ(rt().display.get(rect)->x, 60);
  EXPECT_EQ(backend->presentCount() - presents, 1u) << "the change, presented once";
  EXPECT_GE(polls - polled, 1) << "the poll ran after the change";
  EXPECT_LE(polls - polled, 2) << "not once for each period slept through";

  // Work of the Always duty keeps the loop on the 60-a-second grid.
  const core::FrameCallbackId spin = rt().frames.add([] {});
  backend->handleEvents();
  backend->frame(backend->clockMs());
  EXPECT_LE(backend->nextFrameAt(), backend->clockMs() + core::Runtime::kFrameMs + 1);
  rt().frames.remove(spin);
  EXPECT_TRUE(settle(*backend));
}

}  // namespace
}  // namespace sdl2
