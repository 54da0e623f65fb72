// Work off the event thread (core::WorkService): one worker thread takes the
// jobs in order; what each returns waits for pump(), which the backend calls on
// the event thread every frame and which runs the jobs' `done` there.
//
// Without threads (the browser build) pump() runs the next waiting job itself,
// one a frame, and its `done` at the next pump: the frame that asked is drawn
// first.
//
// Limits: one job at a time, so a long job holds up the ones after it; the
// destructor waits for the job that runs (its result is dropped) and drops
// those that wait.
#pragma once

#include <any>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "services.h"

namespace sdl2 {

class Worker : public core::WorkService {
 public:
  Worker();
  ~Worker() override;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  void run(std::function<std::any()> work, std::function<void(std::any)> done) override;

  // On the event thread: runs `done` of every job that finished since.
  void pump();
  // Whether a pump() would do something: results wait, or (without threads)
  // jobs do.
  bool hasFinished() const;
  // Whether a job waits or runs (its `done` not yet run).
  bool busy() const;
  // Called on the worker thread each time a result is ready for pump().
  void setOnFinished(std::function<void()> fn);

 private:
  struct Job {
    std::function<std::any()> work;
    std::function<void(std::any)> done;
    std::any result;
  };
  void loop();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Job> m_waiting;
  std::deque<Job> m_finished;
  bool m_running = false;
  bool m_stop = false;
  std::function<void()> m_onFinished;
#if !SHOTBOARD_NO_THREADS
  std::thread m_thread;  // last: starts once everything above exists
#endif
};

}  // namespace sdl2
