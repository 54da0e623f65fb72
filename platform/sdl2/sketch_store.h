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
// Limits: POSIX only; a document over kMaxBytes is not read.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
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

 private:
  struct Op {
    enum class Kind { Save, KeepPrevious, SetAsideBroken } kind;
    std::string text;  // the document, or the reason
  };
  void run();
  void write(const std::string& document);
  void moveAside(const std::string& to, const std::string& reason);

  std::string m_folder;
  bool m_failing = false;  // the last write failed and said so; only the worker reads it
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Op> m_ops;
  bool m_busy = false;
  bool m_stop = false;
  std::thread m_worker;  // last: starts once everything above exists
};

}  // namespace sdl2
