// The library of sketches over a folder: one document per sketch in
// $XDG_DATA_HOME/shotboard/sketches (by default ~/.local/share/...), as
// "<id>.json", with its thumbnail "<id>.png" beside it. The browser runs the
// same code over the same files in its storage; only the claims of sketches
// and the storage calls (sketch_claims.h) are each platform's own.
//
// The names and times live in a small index (".index") beside the documents.
// The documents are the truth: a sketch's time of change is its file's, and a
// missing, broken or stale index is rebuilt from the files as they are listed
// (a sketch the index does not know is named from its note and dated by its
// file), so no index fault ever hides a sketch. Every change of the index is
// made under an exclusive flock of ".index.lock", read anew each time, so two
// windows never undo each other's renames.
//
// Every disk operation runs on one worker thread, in the order asked, so the
// event thread never waits for the disk (claiming a sketch, a flock and a stat,
// is the exception: the answer is needed at once). Each write goes to a
// temporary ".sketch-XXXXXXXX.tmp" in the same folder, is flushed, renamed into
// place and the folder flushed, so a failed or interrupted write leaves the
// previous document whole; the folders are flushed after they are made. A
// document given while another waits replaces it. A failed write keeps the
// document in memory and is tried again at the next save and every
// kRetrySeconds; saveProblem() says why until a write succeeds.
//
// At start the worker removes the temporary files killed saves left (of that
// pattern, older than this process) here and in the old state folder, deletes
// for good what earlier runs removed and no window holds, and once (marked by
// ".migrated") takes the state folder's sketch.json and sketch.previous.json
// into the library as sketches of their own, leaving them where they are.
//
// Answers run from pump(), which the backend calls on the event thread every
// frame. Without threads (the browser) pump() runs the waiting operations
// itself, from its second call on, so the first frame is drawn first.
//
// Limits: POSIX; documents over kMaxBytes are not read.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sdl2/desktop/sketch_claims.h"
#include "services.h"

namespace sdl2 {

class SketchLibrary : public core::SketchLibrary {
 public:
  static constexpr std::size_t kMaxBytes = 64u << 20;
  static constexpr int kRetrySeconds = 3;

  struct Options {
    std::string folder;         // the library's folder; created with its parents when needed
    std::string stateFolder;    // where the single kept sketch was; "" for none
    core::SketchReader reader;  // runs on the documents read (null: none)
    core::SketchNamer namer;    // names a sketch from its note (null: "Sketch N" only)
    int retryMs = kRetrySeconds * 1000;  // how long a failed write waits to be tried again
  };
  explicit SketchLibrary(Options options);
  // Finishes every operation asked for (a last try of a failed write
  // included), deletes for good the sketches removed in this run and releases
  // this window's claims.
  ~SketchLibrary() override;
  SketchLibrary(const SketchLibrary&) = delete;
  SketchLibrary& operator=(const SketchLibrary&) = delete;

  // $XDG_DATA_HOME (when absolute) or $HOME/.local/share, then "/shotboard/sketches".
  static std::string dataFolder();
  // Where the single kept sketch of earlier versions was, which the library
  // takes in: $XDG_STATE_HOME (when absolute) or $HOME/.local/state, then
  // "/shotboard".
  static std::string stateFolder();

  const std::string& folder() const { return m_folder; }
  std::string documentPath(const std::string& id) const { return m_folder + "/" + id + ".json"; }

  void list(std::function<void(std::vector<core::SketchInfo>)> done) override;
  void latest(std::function<void(const core::LibrarySketch&)> done) override;
  void read(const std::string& id, std::function<void(const core::LibrarySketch&)> done) override;
  core::OpenedSketch open(const std::string& id) override;
  std::string create(std::string document) override;
  std::string openId() const override { return m_open; }
  void save(std::string document) override;
  std::string saveProblem() const override;
  void watchSaves(std::function<void(const std::string&)> fn) override { m_watch = std::move(fn); }
  void rename(const std::string& id, const std::string& name) override;
  std::string duplicate(const std::string& id) override;
  void remove(const std::string& id) override;
  void restore(const std::string& id) override;
  std::vector<core::SketchInfo> removed() const override;
  void keepThumbnail(const std::string& id, std::string png) override;
  void setAsideBroken(const std::string& id, const std::string& reason) override;

  // Blocks until every operation asked for so far has run (tests, benches).
  void waitIdle();
  // On the event thread: runs the answers that are ready.
  void pump();
  // Whether a pump() would run an answer (or, without threads, an operation).
  bool hasFinished() const;
  // Called on the worker thread when an answer is ready for pump().
  void setOnFinished(std::function<void()> fn);

  // What the index keeps of a sketch (the worker's; public for its helpers).
  struct Entry {
    int number = 0;             // "Sketch N"
    std::int64_t created = 0;   // ms since 1970
    std::int64_t titleAt = -1;  // the document's mtime (ns) when `note` was taken from it
    std::string given;          // the name given, "" for none
    std::string note;           // the note's first line
  };
  using Index = std::map<std::string, Entry>;

 private:
  struct Op {
    enum class Kind {
      Start,
      Save,
      Copy,
      Rename,
      Remove,
      Restore,
      Forget,
      Thumbnail,
      Broken,
      List,
      Read,
      Latest,
      Release
    } kind;
    std::string id, other, text;
    int handle = -1;
    std::function<void(std::vector<core::SketchInfo>)> listed;
    std::function<void(const core::LibrarySketch&)> readDone;
  };
  void queue(Op op);
  void run();
  void perform(Op& op);
  void answer(std::function<void()> fn);
  // The worker's parts.
  void start();
  bool write(const std::string& id, const std::string& document);
  void retryUnsaved();
  void setProblem(std::string problem);
  core::LibrarySketch readSketch(const std::string& id, const Index& index) const;
  std::vector<core::SketchInfo> scan(Index* indexOut = nullptr);
  Index readIndex() const;
  // Changes the index under its lock, read anew; false when it cannot be kept.
  bool updateIndex(const std::function<void(Index&)>& change);
  void copySketch(const std::string& from, const std::string& to, const std::string& name);
  std::string nameOf(const std::string& id, const Index& index) const;
  // The event thread's.
  // A new id, claimed (its claim in `claimHandle`, -1 when none could be held).
  std::string newId(int& claimHandle);
  // Makes `id` the open sketch, releasing the claim on the one before after
  // its writes.
  void openNew(const std::string& id, int claimHandle);
  // Lets go of this window's claim on `id` after the operations asked for
  // before (its writes); open() takes it back while it waits.
  void releaseLater(const std::string& id, int handle);
  // Claims `id` for this window, taking back a claim it was letting go of.
  SketchClaim claimFor(const std::string& id);
  std::string knownName(const std::string& id) const;

  std::string m_folder;
  std::string m_stateFolder;
  core::SketchReader m_reader;
  core::SketchNamer m_namer;
  int m_retryMs;

  // The event thread's: the open sketch and its claim, names seen in answers,
  // the sketches removed in this run (with the claims that keep them), and
  // fresh boards not yet written.
  std::string m_open;
  int m_openClaim = -1;
  std::map<std::string, std::string> m_names;
  std::set<std::string> m_made;  // ids this window made
  struct Removed {
    core::SketchInfo info;
    int claim = -1;
  };
  std::vector<Removed> m_removed;
  std::function<void(const std::string&)> m_watch;
  std::string m_told;  // the problem the watcher last heard

  // The worker's: documents whose write failed, by id.
  std::map<std::string, std::string> m_unsaved;

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_idle;
  std::deque<Op> m_ops;
  std::deque<std::function<void()>> m_answers;
  std::map<std::string, int> m_letGo;  // claims waiting to be released, by id
  std::string m_problem;
  bool m_busy = false;
  bool m_stop = false;
  // The read ahead of the latest sketch: asked for at start, its answer kept
  // for the first latest(); stale once something changed the library after it.
  bool m_aheadWanted = false;
  bool m_aheadStale = false;
  std::optional<core::LibrarySketch> m_ahead;
  std::function<void(const core::LibrarySketch&)> m_aheadDone;
  std::function<void()> m_onFinished;
  [[maybe_unused]] int m_pumps = 0;
  [[maybe_unused]] std::int64_t m_retryAt = 0;
#if !SHOTBOARD_NO_THREADS
  std::thread m_worker;  // last: starts once everything above exists
#endif
};

}  // namespace sdl2
