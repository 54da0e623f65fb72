// Work off the event thread; see worker.h.
#include "worker.h"

#include <utility>

namespace sdl2 {

#if !SHOTBOARD_NO_THREADS
Worker::Worker() : m_thread([this] { loop(); }) {}
#else
Worker::Worker() = default;
#endif

Worker::~Worker() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
    m_waiting.clear();
  }
  m_wake.notify_all();
#if !SHOTBOARD_NO_THREADS
  m_thread.join();
#endif
}

void Worker::run(std::function<std::any()> work, std::function<void(std::any)> done) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_waiting.push_back({std::move(work), std::move(done), {}});
  }
  m_wake.notify_one();
}

void Worker::loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_waiting.empty(); });
    if (m_stop) return;
    Job job = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = true;
    lock.unlock();
    job.result = job.work ? job.work() : std::any();
    job.work = nullptr;  // what it held goes here, off the event thread
    lock.lock();
    m_running = false;
    if (m_stop) return;
    m_finished.push_back(std::move(job));
    if (m_onFinished) {
      std::function<void()> tell = m_onFinished;
      lock.unlock();
      tell();
      lock.lock();
    }
  }
}

void Worker::pump() {
  // Nothing finished (and, without a thread, nothing waiting) is the common
  // case, every frame: it costs a look, not an empty deque (which allocates).
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    bool idle = m_finished.empty();
#if SHOTBOARD_NO_THREADS
    idle = idle && m_waiting.empty();
#endif
    if (idle) return;
  }
  std::deque<Job> finished;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    finished.swap(m_finished);
  }
#if SHOTBOARD_NO_THREADS
  // No thread: the next job runs here, and its `done` at the next pump, so the
  // frame that asked for it is drawn before it.
  std::unique_lock<std::mutex> lock(m_mutex);
  if (!m_waiting.empty()) {
    Job job = std::move(m_waiting.front());
    m_waiting.pop_front();
    m_running = true;
    lock.unlock();
    job.result = job.work ? job.work() : std::any();
    job.work = nullptr;
    lock.lock();
    m_running = false;
    m_finished.push_back(std::move(job));
  }
  lock.unlock();
#endif
  for (Job& job : finished) {
    if (job.done) job.done(std::move(job.result));
  }
}

bool Worker::hasFinished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
#if SHOTBOARD_NO_THREADS
  if (!m_waiting.empty()) return true;
#endif
  return !m_finished.empty();
}

bool Worker::busy() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_running || !m_waiting.empty() || !m_finished.empty();
}

void Worker::setOnFinished(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onFinished = std::move(fn);
}

}  // namespace sdl2
