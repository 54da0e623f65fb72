// The kept sketch on the desktop; see sketch_store.h.
#include "sketch_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "safe_file.h"

namespace sdl2 {

namespace {

// Creates `folder` and its missing parents: empty, or why a step failed.
std::string makeFolders(const std::string& folder) {
  // Walks the path one slash at a time, starting at 1 to step over the root. For "/a/b" the first
  // find gives 2 and the part "/a"; the next gives npos and the whole "/a/b", which ends the loop.
  for (std::size_t end = 1; end != std::string::npos && end <= folder.size();) {
    end = folder.find('/', end);
    const std::string part = folder.substr(0, end);
    if (end != std::string::npos) ++end;
    // A doubled or trailing slash yields a part ending in '/', whose folder the step before has
    // already handled.
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0700) == 0) continue;
    // Kept because stat() overwrites errno; it is the answer further down when the name turns out
    // not to exist at all. stat() follows links, so a link to a folder passes as a folder.
    const int err = errno;
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return errorText(ENOTDIR);
    }
    const int statErr = errno;
    // A link that leads nowhere makes mkdir say the name exists: say what it is.
    if (lstat(part.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::vector<char> target(4096);
      // readlink() adds no terminating zero, so the string is built from the returned length.
      const ssize_t n = readlink(part.c_str(), target.data(), target.size() - 1);
      const std::string to = n > 0 ? std::string(target.data(), static_cast<std::size_t>(n)) : "?";
      return part + " is a link to " + to +
             (statErr == ENOENT ? ", which does not exist"
                                : ", which cannot be followed (" + errorText(statErr) + ")");
    }
    return errorText(err);
  }
  return {};
}

// fsync on a file covers its contents but not its name, so the folder is flushed as well to make a
// rename last. An error here is not reported.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
}

// Writes all of `text` to `fd`: 0, or the errno that stopped it.
int writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  // write() may take only part of the text, so the loop goes on from where it stopped. On a disk
  // that fills up, the short write is followed by one that fails, and that one supplies the errno.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 sets no errno, so EIO stands in for it; returning 0 would read as success.
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

std::string SketchStore::stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base = state && state[0] == '/' ? std::string(state) : homeFolder() + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // A base of "/" is dropped so that the result is "/shotboard" and not "//shotboard".
  return (base == "/" ? "" : base) + "/shotboard";
}

SketchStore::SketchStore() : SketchStore(stateFolder()) {}

SketchStore::SketchStore(std::string folder) : SketchStore(std::move(folder), nullptr) {}

// The worker starts in the initializer list, so run() may already be waiting when the body begins.
// m_aheadWanted goes up before the op is queued, because the worker keeps a reading nobody waits
// for only while that flag is set.
SketchStore::SketchStore(std::string folder, core::SketchReader reader)
    : m_folder(std::move(folder)), m_reader(std::move(reader)), m_worker([this] { run(); }) {
  if (!m_reader) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_aheadWanted = true;
  }
  queue({Op::Kind::ReadAhead, {}});
}

// run() returns only when it is told to stop and the queue is empty, so the join waits for
// everything still queued. Setting m_stop under the mutex keeps the worker from missing it between
// its check and its sleep.
SketchStore::~SketchStore() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  m_worker.join();
}

// Runs on the worker without the mutex. A missing file leaves found false and error empty; any
// other failure fills error. What the reader throws passes through to run(), which keeps it for
// the event thread.
core::StoredSketch SketchStore::read() const {
  core::StoredSketch s;
  FileRead file = readRegularFile(documentPath(), kMaxBytes);
  if (file.ok) {
    s.found = true;
    s.document.assign(file.data.begin(), file.data.end());
    if (m_reader) s.read = m_reader(s.document);
  } else if (file.errorNumber != ENOENT) {
    s.error = "it cannot be read: " + file.error;
  }
  return s;
}

void SketchStore::load(std::function<void(const core::StoredSketch&)> done) {
  std::optional<core::StoredSketch> kept;
  std::exception_ptr failure;
  {
    // All the read-ahead state is taken in one step, so only the first load() can use that
    // reading. It is then given at once, left for pump() while it still runs, or dropped in favour
    // of a new Load op.
    std::lock_guard<std::mutex> lock(m_mutex);
    const bool wanted = std::exchange(m_aheadWanted, false);
    const bool stale = std::exchange(m_aheadStale, false);
    failure = std::exchange(m_aheadFailure, nullptr);
    kept = std::exchange(m_ahead, std::nullopt);
    m_loadDone = std::move(done);
    if (wanted && !stale && !kept && !failure) {
      // The read ahead still runs: pump() gives it once it is there.
      m_loadTakesAhead = true;
      return;
    }
    if (!wanted || stale) {
      // Read on the worker, after whatever it still has to do.
      kept.reset();
      failure = nullptr;
      // Pushed here directly because queue() would lock m_mutex a second time. Being last in the
      // queue, it sees the result of the writes and moves asked for earlier.
      m_ops.push_back({Op::Kind::Load, {}});
      m_wake.notify_one();
      return;
    }
  }
  // The read ahead is there already: given at once.
  std::function<void(const core::StoredSketch&)> give = std::exchange(m_loadDone, nullptr);
  // The mutex is free by now, so `done` can call save() or load() in turn without a deadlock.
  if (failure) std::rethrow_exception(failure);
  if (give) give(*kept);
}

// Parks the reading for pump() and tells the listener. The lock is let go during the call, since
// the listener may well ask hasFinished(), which takes it. m_busy is still set then, so waitIdle()
// returns only after the listener has.
void SketchStore::loaded(std::optional<core::StoredSketch> kept, std::exception_ptr failure,
                         std::unique_lock<std::mutex>& lock) {
  m_loaded = std::move(kept);
  m_loadFailure = failure;
  if (m_onFinished) {
    std::function<void()> tell = m_onFinished;
    lock.unlock();
    tell();
    lock.lock();
  }
}

// Moves everything out under the lock and calls `done` after it. When the reader threw, the
// exception leaves from here and `done` is dropped without being called.
void SketchStore::pump() {
  std::function<void(const core::StoredSketch&)> done;
  std::optional<core::StoredSketch> kept;
  std::exception_ptr failure;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_loaded && !m_loadFailure) return;
    done = std::exchange(m_loadDone, nullptr);
    kept = std::exchange(m_loaded, std::nullopt);
    failure = std::exchange(m_loadFailure, nullptr);
  }
  if (failure) std::rethrow_exception(failure);
  if (done && kept) done(*kept);
}

bool SketchStore::hasFinished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_loaded || m_loadFailure;
}

void SketchStore::setOnFinished(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onFinished = std::move(fn);
}

void SketchStore::queue(Op op) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_aheadWanted && op.kind != Op::Kind::ReadAhead) m_aheadStale = true;
    // Only the newest document matters: it replaces one that still waits.
    if (op.kind == Op::Kind::Save && !m_ops.empty() && m_ops.back().kind == Op::Kind::Save) {
      m_ops.back().text = std::move(op.text);
    } else {
      m_ops.push_back(std::move(op));
    }
  }
  m_wake.notify_one();
}

void SketchStore::save(std::string document) {
  queue({Op::Kind::Save, std::move(document)});
}

void SketchStore::keepAsPrevious() {
  queue({Op::Kind::KeepPrevious, {}});
}

void SketchStore::setAsideBroken(const std::string& reason) {
  queue({Op::Kind::SetAsideBroken, reason});
}

void SketchStore::waitIdle() {
  std::unique_lock<std::mutex> lock(m_mutex);
  // m_busy covers the op that has left the queue but is still being carried out.
  m_idle.wait(lock, [this] { return m_ops.empty() && !m_busy; });
}

void SketchStore::run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_wake.wait(lock, [this] { return m_stop || !m_ops.empty(); });
    if (m_ops.empty()) return;  // stopping, and everything asked for is done
    Op op = std::move(m_ops.front());
    m_ops.pop_front();
    m_busy = true;
    // The disk work runs unlocked, so save() and load() on the event thread need the mutex only
    // for a moment.
    lock.unlock();
    switch (op.kind) {
      case Op::Kind::Save:
        write(op.text);
        break;
      case Op::Kind::KeepPrevious:
        moveAside(m_folder + "/sketch.previous.json", {});
        break;
      case Op::Kind::ReadAhead:
      case Op::Kind::Load: {
        std::optional<core::StoredSketch> kept;
        std::exception_ptr failure;
        try {
          kept = read();
        } catch (...) {
          // Thrown again on the event thread, by the load that asked.
          failure = std::current_exception();
        }
        lock.lock();
        // A Load always has a load() waiting; a read ahead has one only if load() came while it
        // ran. Otherwise the reading is kept for a later load(), or dropped when a load() has
        // already turned it down as stale.
        if (op.kind == Op::Kind::Load || std::exchange(m_loadTakesAhead, false)) {
          loaded(std::move(kept), failure, lock);
        } else if (m_aheadWanted) {
          m_ahead = std::move(kept);
          m_aheadFailure = failure;
        }
        lock.unlock();
        break;
      }
      case Op::Kind::SetAsideBroken: {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
        std::string to = m_folder + "/sketch.broken-" + stamp + ".json";
        // The stamp counts whole seconds, and rename() would replace a document set aside in the
        // same one, so the next gets "-2", then "-3".
        for (int n = 2; access(to.c_str(), F_OK) == 0 && n < 1000; ++n) {
          to = m_folder + "/sketch.broken-" + stamp + "-" + std::to_string(n) + ".json";
        }
        moveAside(to, op.text);
        break;
      }
    }
    lock.lock();
    m_busy = false;
    m_idle.notify_all();
  }
}

// `why` holds a failure to make the folder, `err` that of any later step; the save succeeded only
// if both are empty.
void SketchStore::write(const std::string& document) {
  std::string why = makeFolders(m_folder);
  int err = 0;
  std::string tmp;
  if (why.empty()) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 random{std::random_device{}()};
    // sizeof counts the terminating zero: 36 letters and digits make 37, so the last index is 37 -
    // 2 = 35.
    std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      tmp = m_folder + "/.sketch-";
      for (int i = 0; i < 8; ++i) tmp += kLetters[pick(random)];
      tmp += ".tmp";
      // O_EXCL refuses a name already in use, and only that refusal is worth another try; any
      // other error would come back each time.
      fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      err = errno;
      tmp.clear();
    } else {
      err = writeAll(fd, document);
      // The contents must reach the disk before the rename, or a power loss could leave
      // sketch.json naming an incomplete file. Each step runs only if the earlier ones worked, and
      // the first error is the one told.
      if (err == 0 && fsync(fd) != 0) err = errno;
      if (::close(fd) != 0 && err == 0) err = errno;
      if (err == 0 && rename(tmp.c_str(), documentPath().c_str()) != 0) err = errno;
      if (err != 0) unlink(tmp.c_str());
    }
  }
  if (why.empty() && err == 0) {
    syncFolder(m_folder);
    m_failing = false;
    return;
  }
  // One line for a run of failures (a full disk stays full for a while).
  if (!m_failing) {
    std::fprintf(stderr, "shotboard: could not save the sketch to %s: %s\n", documentPath().c_str(),
                 (why.empty() ? errorText(err) : why).c_str());
  }
  m_failing = true;
}

// rename() replaces an earlier sketch.previous.json. With no document kept it fails and leaves
// that file alone.
void SketchStore::moveAside(const std::string& to, const std::string& reason) {
  const std::string from = documentPath();
  const bool moved = rename(from.c_str(), to.c_str()) == 0;
  // Saved before syncFolder() and the printing can change it; it means something only when the
  // rename failed.
  const int err = errno;
  if (moved) syncFolder(m_folder);
  if (reason.empty()) return;  // keeping the previous sketch says nothing
  if (moved) {
    std::fprintf(stderr, "shotboard: the saved sketch %s cannot be used (%s); moved it to %s\n",
                 from.c_str(), reason.c_str(), to.c_str());
  } else {
    std::fprintf(stderr, "shotboard: the saved sketch %s cannot be used (%s) nor moved: %s\n",
                 from.c_str(), reason.c_str(), errorText(err).c_str());
  }
}

}  // namespace sdl2
