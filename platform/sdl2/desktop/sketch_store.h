// The kept sketch on the desktop: one JSON file in the user's state folder,
// $XDG_STATE_HOME/shotboard/sketch.json (by default ~/.local/state/shotboard).
//
// Saves run on one worker thread, so the event thread never waits for the disk.
// Each is written to a temporary file in the same folder, flushed and renamed
// over sketch.json, so a failed or interrupted save leaves the previous
// document whole and no half-written file. At most one write is in flight; a
// document given meanwhile replaces any that still waits. Moving the document
// aside (as sketch.previous.json, or sketch.broken-YYYYMMDD-HHMMSS.json) goes
// through the same queue, in order.
//
// A store made with a reader reads the kept document at once, on the worker,
// and runs the reader on it there (the app's parse, while SDL starts); the
// first load() gives that reading. A write or move asked for before that load
// makes the read stale: load then reads the document anew, on the worker,
// after them. load() never waits: its `done` runs from pump(), which the
// backend calls on the event thread every frame, once the reading is there
// (or at once, when it already is).
//
// Limits: POSIX only; a document over kMaxBytes is not read.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "services.h"

namespace sdl2 {

class SketchStore : public core::SketchStore {
 public:
  static constexpr std::size_t kMaxBytes = 64u << 20;

  // Keeps the sketch in stateFolder().
  SketchStore();
  // Keeps the sketch in `folder` (created with its parents on the first save).
  explicit SketchStore(std::string folder);
  // Keeps the sketch in `folder` and reads it ahead with `reader` (null: no
  // read ahead).
  SketchStore(std::string folder, core::SketchReader reader);
  // Finishes every write and move asked for, then stops the worker.
  ~SketchStore() override;
  SketchStore(const SketchStore&) = delete;
  SketchStore& operator=(const SketchStore&) = delete;

  // $XDG_STATE_HOME (when absolute) or $HOME/.local/state, then "/shotboard".
  static std::string stateFolder();

  const std::string& folder() const { return m_folder; }
  std::string documentPath() const { return m_folder + "/sketch.json"; }

  void load(std::function<void(const core::StoredSketch&)> done) override;
  void save(std::string document) override;
  void keepAsPrevious() override;
  void setAsideBroken(const std::string& reason) override;

  // Blocks until every write and move asked for so far has finished.
  void waitIdle();

  // On the event thread: runs the `done` of a load() whose reading is there.
  void pump();
  // Whether a pump() would run a load's `done`.
  bool hasFinished() const;
  // Called on the worker thread when a load's reading is ready for pump().
  void setOnFinished(std::function<void()> fn);

 private:
  struct Op {
    enum class Kind { Save, KeepPrevious, SetAsideBroken, ReadAhead, Load } kind;
    std::string text;  // the document, or the reason
  };
  // The document on disk, with what the reader makes of it.
  core::StoredSketch read() const;
  void queue(Op op);
  void run();
  void write(const std::string& document);
  void moveAside(const std::string& to, const std::string& reason);
  // On the worker, under the lock: a reading for the load that waits for it.
  void loaded(std::optional<core::StoredSketch> kept, std::exception_ptr failure,
              std::unique_lock<std::mutex>& lock);

  std::string m_folder;
  core::SketchReader m_reader;
  bool m_failing = false;  // the last write failed and said so; only the worker reads it
  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Op> m_ops;
  bool m_busy = false;
  bool m_stop = false;
  // The read ahead: asked for and not yet taken by load(); its result (or
  // what the reader threw) once the worker has it; stale once a write or move
  // was asked for after it.
  bool m_aheadWanted = false;
  bool m_aheadStale = false;
  std::optional<core::StoredSketch> m_ahead;
  std::exception_ptr m_aheadFailure;
  // The load that waits: its `done`, whether it takes the read ahead still
  // running, and its reading (or what the reader threw) once there.
  std::function<void(const core::StoredSketch&)> m_loadDone;
  bool m_loadTakesAhead = false;
  std::optional<core::StoredSketch> m_loaded;
  std::exception_ptr m_loadFailure;
  std::function<void()> m_onFinished;
  [[maybe_unused]] int m_pumps = 0;  // the browser's store reads at its second pump
  std::thread m_worker;              // last: starts once everything above exists
};

}  // namespace sdl2
