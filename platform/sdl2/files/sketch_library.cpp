// The library of sketches over a folder; see sketch_library.h.
#include "sketch_library.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include "safe_file.h"
#include "sdl2/desktop/sketch_claims.h"

namespace sdl2 {

namespace {

// The wall clock when this program started: temporary files older than that
// belong to no save still running in it, and none that a later window runs.
const std::int64_t kStartedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();

// Wall-clock milliseconds since the epoch, the same scale as mtimeNs() / 1000000, so dates taken
// here compare with dates taken from files.
std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Serves the retry deadline: the steady clock does not jump when the system time is set, so a
// retry is neither skipped nor put off by that.
std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Kept in full nanoseconds because the index compares a stored value with the file's for equality:
// two saves within one millisecond must still look different.
std::int64_t mtimeNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// Why a write into the library failed, in a few words for the user (the
// path itself goes to stderr).
std::string userReason(int err) {
  switch (err) {
    case ENOSPC:
      return "the disk is full";
    case EDQUOT:
      return "the disk quota is used up";
    case EFBIG:
      return "the file would be larger than the system allows";
    case EROFS:
      return "the disk is read-only";
    case EACCES:
    case EPERM:
      return "there is no permission to write to the sketches folder";
    case ENOTDIR:
      return "a file is in the way of the sketches folder";
    case EIO:
      return "the disk could not write it (input/output error)";
    default:
      return errorText(err);
  }
}

// A rename or a new file is durable only once the folder that holds the entry is flushed too. This
// is best effort: a folder that cannot be opened or flushed does not turn a finished write into a
// failure.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
}

// "a/b" gives "a", "/b" gives "/" and a bare "b" gives ".", so the result can be opened as a
// folder in each case.
std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates `folder` and its missing parents, flushing each parent that got a
// new entry: 0, or the errno of the step that failed.
int makeFolders(const std::string& folder) {
  // Takes the path one prefix at a time, starting at 1 to step over a leading slash. For "/a/b"
  // the first find stops at 2 and gives "/a", then the search goes on from 3, finds no slash and
  // gives "/a/b", which is the last round. Doubled or trailing slashes give a prefix that ends in
  // a slash and is skipped.
  for (std::size_t end = 1; end != std::string::npos && end <= folder.size();) {
    end = folder.find('/', end);
    const std::string part = folder.substr(0, end);
    if (end != std::string::npos) ++end;
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0700) == 0) {
      syncFolder(parentOf(part));
      continue;
    }
    // Saved before stat, which can overwrite errno.
    const int err = errno;
    struct stat st {};
    // What is on the disk decides, not the error of mkdir: an existing folder is accepted even
    // where mkdir failed for another reason, such as a read-only parent.
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return ENOTDIR;
    }
    return err == EEXIST ? ENOENT : err;  // EEXIST: a link that leads nowhere
  }
  return 0;
}

// Writes all of `text` to `fd`: 0, or the errno that stopped it.
int writeAll(int fd, const std::string& text) {
  const char* p = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error counts as EIO; going on would repeat the same
    // call with no progress.
    if (n <= 0) return n < 0 ? errno : EIO;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Must stay in step with the names writeAtomic() makes, because start() deletes old files that
// match. The length of 20 is 8 for the prefix, 8 for the random part and 4 for the ending, so the
// fixed offsets below stay inside the name.
bool isTemporaryName(const char* name) {
  // ".sketch-" + 8 letters or digits + ".tmp"
  if (std::strlen(name) != 20 || std::strncmp(name, ".sketch-", 8) != 0) return false;
  if (std::strcmp(name + 16, ".tmp") != 0) return false;
  for (int i = 8; i < 16; ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Replaces `path` atomically with `data`: 0, or the errno that stopped it
// (nothing half-written is left). `keepTimeNs` >= 0 dates the file so.
int writeAtomic(const std::string& path, const std::string& data, std::int64_t keepTimeNs = -1) {
  // The temporary file is made in the target's own folder, so that the rename below stays within
  // one file system and replaces the old file in one step.
  const std::string folder = parentOf(path);
  if (const int err = makeFolders(folder)) return err;
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  // The bounds are inclusive and sizeof counts the closing zero: 36 characters make 37 bytes, so
  // the highest index is 35, the "9".
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  int fd = -1;
  std::string tmp;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = folder + "/.sketch-";
    for (int i = 0; i < 8; ++i) tmp += kLetters[pick(random)];
    tmp += ".tmp";
    // O_EXCL makes the open fail on a name that exists, so two windows that draw the same letters
    // cannot write into one file.
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Only a taken name is worth another draw. Other errors, such as a full disk, would come back
    // with a new name as well.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return errno;
  int err = writeAll(fd, data);
  // The bytes have to reach the disk before the rename; otherwise a power cut could leave the
  // final name on a file without its contents, with the old document already replaced.
  if (err == 0 && fsync(fd) != 0) err = errno;
  if (err == 0 && keepTimeNs >= 0) {
    timespec times[2];
    // Access and modification time are both set. A value of 1500000000 splits into 1 second and
    // 500000000 nanoseconds.
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(keepTimeNs / 1000000000);
    times[0].tv_nsec = times[1].tv_nsec = static_cast<long>(keepTimeNs % 1000000000);
    futimens(fd, times);
  }
  // Some file systems report a failed write only at close, so this result is looked at before the
  // old file is replaced. An earlier error is kept, as it is the cause.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(tmp.c_str());
    return err;
  }
  // The data was flushed above; this flushes the folder entry that the rename changed.
  syncFolder(folder);
  libraryFileStored(path);
  return 0;
}

// Moves `from` to `to` and flushes both folders: whether it moved.
bool moveFile(const std::string& from, const std::string& to) {
  // Returns straight after the failed rename, so errno still holds its reason for a caller that
  // prints it. A file already at the target is replaced.
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  syncFolder(parentOf(to));
  if (parentOf(from) != parentOf(to)) syncFolder(parentOf(from));
  libraryFileRemoved(from);
  libraryFileStored(to);
  return true;
}

// An id is "s-" and letters, digits and dashes: never a dot, so "<id>.json"
// is told from the broken ones set aside ("<id>.broken-….json").
bool validId(const std::string& id) {
  // Ids become parts of paths. With slashes and dots excluded, an id cannot name anything outside
  // the folder it is joined to. The shortest id accepted is "s-" plus one character.
  if (id.size() < 3 || id.size() > 64 || id.compare(0, 2, "s-") != 0) return false;
  for (char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

// The id of a library file "<id><suffix>", or "".
std::string idOf(const std::string& name, const char* suffix) {
  // "s-a1.json" with ".json" gives "s-a1". Names such as ".index.lock" lack the suffix, and
  // "s-a1.broken-x.json" leaves "s-a1.broken-x", whose dot validId() refuses; both give "".
  const std::size_t n = std::strlen(suffix);
  if (name.size() <= n || name.compare(name.size() - n, n, suffix) != 0) return {};
  std::string id = name.substr(0, name.size() - n);
  return validId(id) ? id : std::string();
}

// Tabs separate the fields of an index line and newlines the lines, so neither may stand in a name
// or note as itself. The backslash is doubled as well, so that a typed backslash followed by t
// does not come back as a tab.
std::string escapeField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string unescapeField(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as it is.
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    // A doubled backslash falls through to the last case and gives one backslash, as does any
    // other character without a meaning of its own.
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// Has to match the whole first line. A file with another header is read as an empty index, so a
// change of the line format needs a new header here.
constexpr const char* kIndexHeader = "shotboard-sketches 1";

std::string indexText(const SketchLibrary::Index& index) {
  std::string out = std::string(kIndexHeader) + "\n";
  // Six fields in the order parseIndex() takes them. The two texts are escaped; the id needs no
  // escaping because validId() lets neither tabs nor backslashes through.
  for (const auto& [id, e] : index) {
    out += id + "\t" + std::to_string(e.number) + "\t" + std::to_string(e.created) + "\t" +
           std::to_string(e.titleAt) + "\t" + escapeField(e.given) + "\t" + escapeField(e.note) +
           "\n";
  }
  return out;
}

// The index as written; a line that does not parse is skipped (its sketch is
// found again from its file).
SketchLibrary::Index parseIndex(const std::string& text) {
  SketchLibrary::Index index;
  std::size_t at = text.find('\n');
  if (at == std::string::npos || text.compare(0, at, kIndexHeader) != 0) return index;
  // At the top of each round `at` stands on the newline before the line to read, hence the step
  // first. A last line without a newline ends at the end of the text.
  while (++at < text.size()) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end;
    std::vector<std::string> fields;
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      fields.push_back(
          line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    // Escaped names hold no raw tab, so a whole line splits into exactly six fields; a line cut
    // short gives fewer and is dropped.
    if (fields.size() != 6 || !validId(fields[0])) continue;
    SketchLibrary::Entry e;
    char* stop = nullptr;
    e.number = static_cast<int>(std::strtol(fields[1].c_str(), &stop, 10));
    e.created = std::strtoll(fields[2].c_str(), &stop, 10);
    e.titleAt = std::strtoll(fields[3].c_str(), &stop, 10);
    e.given = unescapeField(fields[4]);
    e.note = unescapeField(fields[5]);
    index[fields[0]] = std::move(e);
  }
  return index;
}

// One above the highest number in use, not the first gap: 1, 2 and 5 give 6, and an empty index
// gives 1. Call it under the index lock when the result is to be stored, or two windows could hand
// out the same number.
int nextNumber(const SketchLibrary::Index& index) {
  int n = 0;
  for (const auto& [id, e] : index) n = std::max(n, e.number);
  return n + 1;
}

// Local time to the second, so two stamps can be equal; a caller that needs a unique name adds to
// it.
std::string stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

}  // namespace

std::string SketchLibrary::dataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative value is passed over, as it would depend on where the program was started.
  std::string base = data && data[0] == '/' ? std::string(data) : homeFolder() + "/.local/share";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  // Trailing slashes are gone by now: "/data/" gives "/data/shotboard/sketches". The root is the
  // one base that still ends in a slash, and is emptied to avoid a doubled one.
  return (base == "/" ? "" : base) + "/shotboard/sketches";
}

std::string SketchLibrary::stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  // Built like dataFolder(), from its own variable and default. The result is the folder start()
  // looks in for the earlier single sketch.
  std::string base = state && state[0] == '/' ? std::string(state) : homeFolder() + "/.local/state";
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  return (base == "/" ? "" : base) + "/shotboard";
}

// The thread starts inside the initializer list and run() uses the mutex, the condition variables
// and the queue at once. Members are built in the order of their declaration, so m_worker has to
// be declared after them.
SketchLibrary::SketchLibrary(Options options)
    : m_folder(std::move(options.folder)),
      m_stateFolder(std::move(options.stateFolder)),
      m_reader(std::move(options.reader)),
      m_namer(std::move(options.namer)),
      m_retryMs(options.retryMs)
#if !SHOTBOARD_NO_THREADS
      ,
      m_worker([this] { run(); })
#endif
{
  // Queued first, so that the clean-up and the taking in of earlier sketches are over before the
  // scan for the latest one looks at the folder.
  queue({Op::Kind::Start, {}, {}, {}});
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set before the Latest operation is queued: a worker that finished it while this was still
    // false would throw the result away.
    m_aheadWanted = true;
  }
  queue({Op::Kind::Latest, {}, {}, {}});
}

// Closing adds its last operations to the queue and then waits until the queue is worked off, so
// saves asked for just before are still written. The order matters: removed sketches are
// forgotten, the open one is released after its saves, and what could not be written is reported
// at the end.
SketchLibrary::~SketchLibrary() {
  for (Removed& r : m_removed) {
    // A removed sketch can be restored only while this object lives. The claim travels with the
    // operation, because it has to be held until the files are deleted.
    Op forget{Op::Kind::Forget, r.info.id, {}, {}};
    forget.handle = r.claim;
    queue(std::move(forget));
  }
  m_removed.clear();
  releaseLater(m_open, std::exchange(m_openClaim, -1));
#if SHOTBOARD_NO_THREADS
  while (!m_ops.empty()) {
    Op op = std::move(m_ops.front());
    m_ops.pop_front();
    perform(op);
  }
  retryUnsaved();
#else
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so that the worker cannot miss it between testing its condition and
    // going to sleep. It ends the loop in run() only once the queue is empty.
    m_stop = true;
  }
  m_wake.notify_all();
  m_worker.join();
#endif
  // The worker has ended, so its members can be read here without the lock.
  for (const auto& [id, document] : m_unsaved) {
    std::fprintf(stderr, "shotboard: the sketch %s could not be saved before closing: %s\n",
                 documentPath(id).c_str(), m_problem.c_str());
  }
}

// --- the event thread's side ---------------------------------------------------

void SketchLibrary::queue(Op op) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // These kinds leave the sketches as they are or, for Start, run before the read ahead. The
    // other kinds can change which sketch is latest or what it holds, which makes the read ahead
    // unfit to hand out.
    const bool reads = op.kind == Op::Kind::List || op.kind == Op::Kind::Read ||
                       op.kind == Op::Kind::Latest || op.kind == Op::Kind::Release ||
                       op.kind == Op::Kind::Start;
    if (!reads) m_aheadStale = true;
    // Only the newest document of a sketch matters: it replaces one that waits.
    if (op.kind == Op::Kind::Save && !m_ops.empty() && m_ops.back().kind == Op::Kind::Save &&
        m_ops.back().id == op.id) {
      // Merged only with the last operation in the queue. With Save A, Copy A, Save A the first
      // save must stay as it is, since the copy takes the document as it was at that point.
      m_ops.back().text = std::move(op.text);
    } else {
      m_ops.push_back(std::move(op));
    }
  }
  m_wake.notify_one();
}

// Hands a result from the worker to the thread that calls pump(). The notifier is copied under the
// lock but called without it, so that it can call back into the library without a deadlock; in a
// build with threads it runs on the worker.
void SketchLibrary::answer(std::function<void()> fn) {
  std::function<void()> tell;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers.push_back(std::move(fn));
    tell = m_onFinished;
  }
  if (tell) tell();
}

void SketchLibrary::pump() {
#if SHOTBOARD_NO_THREADS
  // Without threads the queue is worked off here, from the second call on; the first call leaves
  // it untouched.
  if (++m_pumps >= 2) {
    while (!m_ops.empty()) {
      Op op = std::move(m_ops.front());
      m_ops.pop_front();
      perform(op);
    }
    if (!m_unsaved.empty() && steadyMs() >= m_retryAt) retryUnsaved();
  }
#endif
  std::deque<std::function<void()>> ready;
  std::string problem;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // The answers are taken out and then run without the lock, since they may queue new
    // operations. Answers that arrive meanwhile wait for the next call.
    ready.swap(m_answers);
    problem = m_problem;
  }
  for (std::function<void()>& fn : ready) fn();
  // The watcher hears of a change, not of each failure. A problem that came and went between two
  // calls is not told.
  if (problem != m_told) {
    m_told = problem;
    if (m_watch) m_watch(problem);
  }
}

bool SketchLibrary::hasFinished() const {
  std::lock_guard<std::mutex> lock(m_mutex);
#if SHOTBOARD_NO_THREADS
  if (!m_ops.empty()) return true;
#endif
  // True when pump() would have something to do: an answer to run, or a problem text that differs
  // from the one told last.
  return !m_answers.empty() || m_problem != m_told;
}

void SketchLibrary::setOnFinished(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_onFinished = std::move(fn);
}

void SketchLibrary::waitIdle() {
#if SHOTBOARD_NO_THREADS
  while (!m_ops.empty()) {
    Op op = std::move(m_ops.front());
    m_ops.pop_front();
    perform(op);
  }
#else
  std::unique_lock<std::mutex> lock(m_mutex);
  // The operation being worked on has left the queue already, so an empty queue alone is not
  // enough. Answers may still wait for pump() afterwards, and a document waiting for its retry
  // does not hold this up.
  m_idle.wait(lock, [this] { return m_ops.empty() && !m_busy; });
#endif
}

std::string SketchLibrary::saveProblem() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_problem;
}

void SketchLibrary::list(std::function<void(std::vector<core::SketchInfo>)> done) {
  Op op{Op::Kind::List, {}, {}, {}};
  op.listed = [this, done = std::move(done)](std::vector<core::SketchInfo> all) {
    // Runs from pump(), on the same side as the other uses of m_names, which is why that map has
    // no lock.
    for (const core::SketchInfo& i : all) m_names[i.id] = i.name;
    if (done) done(std::move(all));
  };
  queue(std::move(op));
}

// The first call can profit from the read ahead that the constructor asked for. It is given at
// once if it is finished, waited for if it still runs, and passed over for a new read if something
// changed since. Later calls queue a read of their own.
void SketchLibrary::latest(std::function<void(const core::LibrarySketch&)> done) {
  auto give = [this, done = std::move(done)](const core::LibrarySketch& s) {
    if (s.found) m_names[s.id] = s.name;
    if (done) done(s);
  };
  std::optional<core::LibrarySketch> ahead;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Clearing the flags makes the read ahead good for one call. A read ahead that ends after this
    // finds neither a waiting answer nor the flag, unless the branch below sets one, and is
    // dropped.
    const bool wanted = std::exchange(m_aheadWanted, false);
    const bool stale = std::exchange(m_aheadStale, false);
    ahead = std::exchange(m_ahead, std::nullopt);
    if (wanted && !stale && !ahead) {
      m_aheadDone = give;  // the read ahead still runs: its answer goes here
      return;
    }
    if (!wanted || stale) ahead.reset();
  }
  if (ahead) {
    give(*ahead);  // read ahead and still current: given at once
    return;
  }
  Op op{Op::Kind::Latest, {}, {}, {}};
  op.readDone = give;
  queue(std::move(op));
}

void SketchLibrary::read(const std::string& id,
                         std::function<void(const core::LibrarySketch&)> done) {
  Op op{Op::Kind::Read, id, {}, {}};
  op.readDone = [this, done = std::move(done)](const core::LibrarySketch& s) {
    if (s.found) m_names[s.id] = s.name;
    if (done) done(s);
  };
  queue(std::move(op));
}

// Makes an id of "s-", the UTC time, a dash and six random characters: 2 + 15 + 1 + 6 = 24, well
// within the 64 that validId() allows. The claim goes to the caller, who has to keep it or pass it
// to releaseLater().
std::string SketchLibrary::newId(int& claimHandle) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y%m%d-%H%M%S", &utc);
  // A fresh claim fails for an id any window ever claimed: ids never repeat.
  makeFolders(m_folder);
  for (int attempt = 0;; ++attempt) {
    std::string id = std::string("s-") + when + "-";
    for (int i = 0; i < 6; ++i) id += kLetters[pick(random)];
    const SketchClaim claim = claimSketch(m_folder, id, true);
    // Another draw for a refused id; the limit keeps this from looping forever when claims go on
    // being refused.
    if (claim.elsewhere && attempt < 100) continue;
    claimHandle = claim.handle;
    // Lets open() accept the id before its first document is on the disk.
    m_made.insert(id);
    return id;
  }
}

void SketchLibrary::releaseLater(const std::string& id, int handle) {
  if (handle < 0) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Parked under its id until the Release operation runs. If claimFor() takes it out before
    // that, Release finds no entry and the claim stays held.
    m_letGo[id] = handle;
  }
  // After the writes asked for before: a window that claims it next finds them done.
  queue({Op::Kind::Release, id, {}, {}});
}

std::string SketchLibrary::knownName(const std::string& id) const {
  auto it = m_names.find(id);
  // Named in an answer before, as a rule; else the index says (a small read).
  return it != m_names.end() ? it->second : nameOf(id, readIndex());
}

SketchClaim SketchLibrary::claimFor(const std::string& id) {
  {
    // A claim this window is about to let go of is taken back.
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_letGo.find(id);
    if (it != m_letGo.end()) {
      SketchClaim kept;
      kept.handle = it->second;
      m_letGo.erase(it);
      return kept;
    }
  }
  return claimSketch(m_folder, id, false);
}

void SketchLibrary::openNew(const std::string& id, int claimHandle) {
  // m_open still names the previous sketch here and has to be changed after this line, or the old
  // claim would be parked under the new id. The first sketch opened has no predecessor: the handle
  // is -1 and nothing is queued.
  releaseLater(m_open, std::exchange(m_openClaim, claimHandle));
  m_open = id;
}

// Returns an untouched result when the sketch is removed, unknown or has an id that is not valid;
// the sketch open before then stays open. One that another window holds is not shared: a copy of
// it is opened instead.
core::OpenedSketch SketchLibrary::open(const std::string& id) {
  core::OpenedSketch o;
  for (const Removed& r : m_removed) {
    if (r.info.id == id) return o;
  }
  struct stat st {};
  // A sketch this window made may still wait for its first write.
  if (!validId(id) || (stat(documentPath(id).c_str(), &st) != 0 && !m_made.count(id))) return o;
  // Already held by this window: the existing claim stays, and no second one is asked for.
  if (id == m_open) {
    o.id = id;
    o.name = knownName(id);
    return o;
  }
  const SketchClaim claim = claimFor(id);
  if (!claim.elsewhere) {
    openNew(id, claim.handle);
    o.id = id;
    o.name = knownName(id);
    return o;
  }
  o.copied = true;
  o.original = knownName(id);
  o.name = o.original + " (copy)";
  int handle = -1;
  o.id = newId(handle);
  openNew(o.id, handle);
  // Remembered at once, because the copy's file and index entry are written later by the worker.
  m_names[o.id] = o.name;
  queue({Op::Kind::Copy, id, o.id, o.name});
  return o;
}

std::string SketchLibrary::create(std::string document) {
  int handle = -1;
  const std::string id = newId(handle);
  openNew(id, handle);
  // An empty document writes nothing: the sketch then exists as an id and a claim until the first
  // save().
  if (!document.empty()) queue({Op::Kind::Save, id, {}, std::move(document)});
  return id;
}

void SketchLibrary::save(std::string document) {
  // With nothing open there is no id to save under, and the document is dropped.
  if (m_open.empty()) return;
  queue({Op::Kind::Save, m_open, {}, std::move(document)});
}

void SketchLibrary::rename(const std::string& id, const std::string& name) {
  if (!validId(id)) return;
  // An empty name is still passed on below: it clears the given name, and nameOf() then falls back
  // to the note or the number.
  if (!name.empty()) m_names[id] = name;
  queue({Op::Kind::Rename, id, {}, name});
}

std::string SketchLibrary::duplicate(const std::string& id) {
  if (!validId(id)) return {};
  int handle = -1;
  const std::string copy = newId(handle);
  const std::string name = knownName(id) + " (copy)";
  m_names[copy] = name;
  // Queued behind the saves asked for before, so that the worker reaches them before it reads the
  // source.
  queue({Op::Kind::Copy, id, copy, name});
  releaseLater(copy, handle);  // not opened: claimed only to make the id
  return copy;
}

// Takes the sketch out of the library but keeps its files and its claim, so that restore() can
// bring it back. The files move later, on the worker; the entry in m_removed exists from now on
// and makes open() refuse the id.
void SketchLibrary::remove(const std::string& id) {
  if (!validId(id)) return;
  for (const Removed& r : m_removed) {
    if (r.info.id == id) return;
  }
  Removed r;
  r.info.id = id;
  r.info.name = knownName(id);
  // Stands in until the worker has looked at the file; its answer then fills in the document's own
  // date.
  r.info.changed = nowMs();
  if (id == m_open) {
    // Kept claimed while removed: no later start deletes it for good meanwhile.
    r.claim = std::exchange(m_openClaim, -1);
    m_open.clear();
  } else {
    // Claimed for as long as it is in the list, since the start of another window deletes removed
    // sketches that nobody holds.
    r.claim = claimFor(id).handle;
  }
  // Newest removal first, the order in which removed() lists them.
  m_removed.insert(m_removed.begin(), r);
  queue({Op::Kind::Remove, id, {}, {}});
}

void SketchLibrary::restore(const std::string& id) {
  for (auto it = m_removed.begin(); it != m_removed.end(); ++it) {
    if (it->info.id != id) continue;
    // Copied out because erase() invalidates the iterator and the entry it points to.
    const int claim = it->claim;
    m_removed.erase(it);
    queue({Op::Kind::Restore, id, {}, {}});
    // Released after the Restore operation, so that a window that claims the sketch next finds its
    // file back in place.
    releaseLater(id, claim);
    return;
  }
}

std::vector<core::SketchInfo> SketchLibrary::removed() const {
  std::vector<core::SketchInfo> out;
  for (const Removed& r : m_removed) out.push_back(r.info);
  return out;
}

void SketchLibrary::keepThumbnail(const std::string& id, std::string png) {
  if (!validId(id)) return;
  queue({Op::Kind::Thumbnail, id, {}, std::move(png)});
}

void SketchLibrary::setAsideBroken(const std::string& id, const std::string& reason) {
  if (!validId(id)) return;
  if (id == m_open) {
    releaseLater(id, std::exchange(m_openClaim, -1));
    // save() does nothing from here until a sketch is opened or created, so later documents do not
    // go to the id that was set aside.
    m_open.clear();
  }
  queue({Op::Kind::Broken, id, {}, reason});
}

// --- the worker's side ------------------------------------------------------------

void SketchLibrary::run() {
  // The lock is held except while disk work is done. Operations run one at a time in the order
  // they were queued, which is what lets a caller queue a save and then a release and rely on the
  // sequence.
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    const auto ready = [this] { return m_stop || !m_ops.empty(); };
    // With nothing unsaved the worker sleeps until it is woken. Otherwise it also wakes after
    // m_retryMs without a new operation and tries the failed saves again, so a retry waits while
    // operations keep coming.
    if (m_unsaved.empty()) {
      m_wake.wait(lock, ready);
    } else if (!m_wake.wait_for(lock, std::chrono::milliseconds(m_retryMs), ready)) {
      // A retry counts as work too, so waitIdle() does not return in the middle of it.
      m_busy = true;
      lock.unlock();
      retryUnsaved();
      lock.lock();
      m_busy = false;
      m_idle.notify_all();
      continue;
    }
    if (m_ops.empty()) break;  // stopping, and everything asked for is done
    Op op = std::move(m_ops.front());
    m_ops.pop_front();
    m_busy = true;
    // Operations can take long on a slow disk; without the lock, the event thread can go on
    // queueing meanwhile.
    lock.unlock();
    perform(op);
    lock.lock();
    m_busy = false;
    m_idle.notify_all();
  }
  lock.unlock();
  retryUnsaved();  // a last try before the window goes
}

// Keeps the text for pump(), which passes it to the watcher. The same problem again returns early,
// so a series of failed retries does not wake the event thread each time.
void SketchLibrary::setProblem(std::string problem) {
  std::function<void()> tell;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (problem == m_problem) return;
    m_problem = std::move(problem);
    tell = m_onFinished;
  }
  if (tell) tell();
}

void SketchLibrary::retryUnsaved() {
  // Taken out of the member first: write() erases from m_unsaved on success and adds to it on
  // failure, which must not happen to the map this loop walks.
  std::map<std::string, std::string> waiting = std::move(m_unsaved);
  m_unsaved.clear();
  for (auto& [id, document] : waiting) write(id, document);
}

// Carries out one operation: on the worker, or in a build without threads inside pump(),
// waitIdle() or the destructor. Members of the event thread's side, such as m_names and m_removed,
// are changed only through answer().
void SketchLibrary::perform(Op& op) {
  switch (op.kind) {
    case Op::Kind::Start:
      start();
      break;
    case Op::Kind::Save:
      write(op.id, op.text);
      // A sketch saved again no longer waits for a retry of an older document.
      break;
    case Op::Kind::Copy:
      copySketch(op.id, op.other, op.text);
      break;
    case Op::Kind::Rename:
      updateIndex([&](Index& index) {
        auto it = index.find(op.id);
        if (it != index.end()) {
          it->second.given = op.text;
        } else {
          // A rename can come before the first save. The entry made here already has a number, so
          // write() later adds just the note.
          Entry& e = index[op.id];
          e.number = nextNumber(index);
          e.created = nowMs();
          e.given = op.text;
        }
      });
      break;
    case Op::Kind::Remove: {
      // The removed list shows it as the library knew it.
      {
        // Read before the move below, while the document's date can still be taken from its usual
        // place.
        const Index index = readIndex();
        auto it = index.find(op.id);
        struct stat st {};
        const std::int64_t changed =
            stat(documentPath(op.id).c_str(), &st) == 0 ? mtimeNs(st) / 1000000 : 0;
        // Looks the sketch up again by id when it runs, because the list can have changed by then;
        // after a restore() it finds nothing and does nothing. A date of 0 means there was no
        // file, and the time of removal stays.
        answer([this, id = op.id, name = nameOf(op.id, index),
                created = it != index.end() ? it->second.created : 0, changed] {
          for (Removed& r : m_removed) {
            if (r.info.id != id) continue;
            r.info.name = name;
            r.info.created = created;
            if (changed) r.info.changed = changed;
          }
        });
      }
      const std::string removedFolder = m_folder + "/removed";
      makeFolders(removedFolder);
      // A sketch without a document or a thumbnail makes the move fail, and that result is not
      // needed.
      moveFile(documentPath(op.id), removedFolder + "/" + op.id + ".json");
      moveFile(m_folder + "/" + op.id + ".png", removedFolder + "/" + op.id + ".png");
      break;
    }
    case Op::Kind::Restore: {
      const std::string removedFolder = m_folder + "/removed";
      // The index entry was left alone by the removal, so the name and the number are there again
      // once the file is back.
      moveFile(removedFolder + "/" + op.id + ".json", documentPath(op.id));
      moveFile(removedFolder + "/" + op.id + ".png", m_folder + "/" + op.id + ".png");
      break;
    }
    case Op::Kind::Forget: {
      const std::string removedFolder = m_folder + "/removed";
      for (const char* suffix : {".json", ".png"}) {
        const std::string path = removedFolder + "/" + op.id + suffix;
        if (unlink(path.c_str()) == 0) libraryFileRemoved(path);
      }
      // The index keeps no entry of a sketch gone for good.
      updateIndex([&](Index& index) { index.erase(op.id); });
      // The record of the claim goes while the claim is still held, and the release follows. With
      // a negative handle this window does not hold the sketch and leaves the record to others.
      if (op.handle >= 0) forgetSketchClaim(m_folder, op.id);
      releaseSketch(op.handle);
      break;
    }
    case Op::Kind::Thumbnail:
      writeAtomic(m_folder + "/" + op.id + ".png", op.text);
      break;
    case Op::Kind::Broken: {
      const std::string from = documentPath(op.id);
      std::string to = m_folder + "/" + op.id + ".broken-" + stamp() + ".json";
      // Two broken documents of one sketch within the same second would get the same name, and the
      // move would replace the first. The second one gets "-2" after the stamp, the next "-3".
      for (int n = 2; access(to.c_str(), F_OK) == 0 && n < 1000; ++n) {
        to = m_folder + "/" + op.id + ".broken-" + stamp() + "-" + std::to_string(n) + ".json";
      }
      if (moveFile(from, to)) {
        std::fprintf(stderr, "shotboard: the sketch %s cannot be used (%s); moved it to %s\n",
                     from.c_str(), op.text.c_str(), to.c_str());
      } else {
        std::fprintf(stderr, "shotboard: the sketch %s cannot be used (%s) nor moved: %s\n",
                     from.c_str(), op.text.c_str(), errorText(errno).c_str());
      }
      break;
    }
    case Op::Kind::List: {
      std::vector<core::SketchInfo> all = scan();
      answer([done = std::move(op.listed), all = std::move(all)]() mutable {
        if (done) done(std::move(all));
      });
      break;
    }
    case Op::Kind::Read: {
      core::LibrarySketch s = readSketch(op.id, readIndex());
      answer([done = std::move(op.readDone), s = std::move(s)] {
        if (done) done(s);
      });
      break;
    }
    case Op::Kind::Latest: {
      Index index;
      const std::vector<core::SketchInfo> all = scan(&index);
      core::LibrarySketch s;
      // scan() sorts by last change, newest first, so the front is the latest. The index it
      // returns already holds the fixes it made, which saves a second read. An empty library
      // leaves the result not found.
      if (!all.empty()) s = readSketch(all.front().id, index);
      if (op.readDone) {
        answer([done = std::move(op.readDone), s = std::move(s)] { done(s); });
        break;
      }
      // The read ahead: kept for the first latest(), or given to it if it waits.
      std::function<void(const core::LibrarySketch&)> waiting;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        waiting = std::exchange(m_aheadDone, nullptr);
        // The same lock as in latest(): either that call came first and left its answer in
        // m_aheadDone, or the flag is still set and the result is kept for it.
        if (!waiting && m_aheadWanted) m_ahead = s;
      }
      if (waiting) answer([waiting = std::move(waiting), s = std::move(s)] { waiting(s); });
      break;
    }
    case Op::Kind::Release: {
      int handle = -1;
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_letGo.find(op.id);
        if (it != m_letGo.end()) {
          handle = it->second;
          m_letGo.erase(it);
        }
      }
      releaseSketch(handle);  // -1 when it was taken back meanwhile
      break;
    }
  }
}

// Three steps: delete leftover temporary files, delete what an earlier run removed, and take in
// the sketches kept before the library existed. The last one runs under the index lock and is
// marked as done by a file, so that several windows starting together do it once.
void SketchLibrary::start() {
  // Temporary files of saves that were killed: ours by name, and older than
  // this program, so no save running now in any window.
  for (const std::string& folder : {m_folder, m_stateFolder}) {
    if (folder.empty()) continue;
    DIR* dir = opendir(folder.c_str());
    if (!dir) continue;
    while (dirent* e = readdir(dir)) {
      if (!isTemporaryName(e->d_name)) continue;
      struct stat st {};
      const std::string path = folder + "/" + e->d_name;
      // lstat looks at the entry itself, so a link with such a name is not followed and is left in
      // place.
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && mtimeNs(st) < kStartedNs) {
        if (unlink(path.c_str()) == 0) libraryFileRemoved(path);
      }
    }
    closedir(dir);
  }
  // Sketches an earlier run removed and that no window holds are gone for good.
  const std::string removedFolder = m_folder + "/removed";
  if (DIR* dir = opendir(removedFolder.c_str())) {
    // The ids are collected first and the files deleted after the folder is closed, so the listing
    // does not change while it is being read.
    std::vector<std::string> gone;
    while (dirent* e = readdir(dir)) {
      const std::string id = idOf(e->d_name, ".json");
      if (!id.empty() && !sketchClaimed(m_folder, id)) gone.push_back(id);
    }
    closedir(dir);
    for (const std::string& id : gone) {
      for (const char* suffix : {".json", ".png"}) {
        const std::string path = removedFolder + "/" + id + suffix;
        if (unlink(path.c_str()) == 0) libraryFileRemoved(path);
      }
      forgetSketchClaim(m_folder, id);
    }
    if (!gone.empty())
      updateIndex([&](Index& index) {
        for (const std::string& id : gone) index.erase(id);
      });
  }
  // The single kept sketch of before, and the one before it, become sketches
  // of the library, once: the earlier first, so the kept one is the latest.
  if (m_stateFolder.empty()) return;
  const std::string marker = m_folder + "/.migrated";
  // A quick check without the lock for the usual start, where there is nothing left to do.
  if (access(marker.c_str(), F_OK) == 0) return;
  bool any = false;
  for (const char* name : {"sketch.previous.json", "sketch.json"}) {
    any = any || access((m_stateFolder + "/" + name).c_str(), F_OK) == 0;
  }
  if (!any) return;  // nothing to take in: no folder is made for it
  makeFolders(m_folder);
  // The lock file updateIndex() uses. flock() locks belong to one open of the file, so calling
  // updateIndex() before the unlock below would wait forever for this very function.
  const int lockFd =
      ::open((m_folder + "/.index.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return;  // no folder to keep them in: tried again at the next start
  flock(lockFd, LOCK_EX);
  // Checked again under the lock: another window may have finished the work between the first
  // check and this point.
  if (access(marker.c_str(), F_OK) != 0) {
    bool kept = true;
    std::vector<std::pair<std::string, Entry>> taken;
    for (const char* name : {"sketch.previous.json", "sketch.json"}) {
      const std::string from = m_stateFolder + "/" + name;
      struct stat st {};
      if (stat(from.c_str(), &st) != 0) {
        // A file that is not there is no failure, as often just one of the two exists. Any other
        // error leaves the marker unwritten.
        if (errno != ENOENT) kept = false;
        continue;
      }
      FileRead file = readRegularFile(from, kMaxBytes);
      if (!file.ok) {
        std::fprintf(stderr, "shotboard: %s was not taken into the library: %s\n", from.c_str(),
                     file.error.c_str());
        continue;
      }
      const std::string document(file.data.begin(), file.data.end());
      std::string id;
      for (int attempt = 0; attempt < 100 && id.empty(); ++attempt) {
        static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
        thread_local std::mt19937 random{std::random_device{}()};
        std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
        std::string candidate = "s-kept-";
        for (int i = 0; i < 8; ++i) candidate += kLetters[pick(random)];
        const SketchClaim claim = claimSketch(m_folder, candidate, true);
        if (claim.elsewhere) continue;
        // The claim served to prove the id unused; the sketch is not opened here, so it is not
        // held.
        releaseSketch(claim.handle);
        id = candidate;
      }
      // The old date is carried over, so the list shows the sketch by when it was last changed and
      // not by when it was taken in.
      if (id.empty() || writeAtomic(documentPath(id), document, mtimeNs(st)) != 0) {
        kept = false;
        continue;
      }
      Entry e;
      e.created = mtimeNs(st) / 1000000;
      taken.emplace_back(id, std::move(e));
    }
    // Read and changed directly, because the lock is already held. It is read after the documents
    // are written, which keeps entries that other windows added before the lock was taken.
    Index index = parseIndex([&] {
      FileRead file = readRegularFile(m_folder + "/.index", kMaxBytes);
      return file.ok ? std::string(file.data.begin(), file.data.end()) : std::string();
    }());
    for (auto& [id, e] : taken) {
      // Numbered in the order they were taken in: in an empty index the earlier sketch gets 1 and
      // the kept one 2.
      e.number = nextNumber(index);
      index[id] = e;
    }
    if (!taken.empty()) writeAtomic(m_folder + "/.index", indexText(index));
    // Marked once both are in (or there were none): a failure tries again.
    if (kept) writeAtomic(marker, "sketch.json and sketch.previous.json taken into the library\n");
  }
  flock(lockFd, LOCK_UN);
  ::close(lockFd);
}

// Stores one document and brings the index up to date with it. On failure the document stays in
// m_unsaved, so it is not lost while the window is open, and the problem is shown until nothing is
// left waiting.
bool SketchLibrary::write(const std::string& id, const std::string& document) {
  const std::string path = documentPath(id);
  const int err = writeAtomic(path, document);
  if (err != 0) {
    const std::string why = userReason(err);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_problem.empty()) {
        // One line for a run of failures (a full disk stays full for a while).
        std::fprintf(stderr, "shotboard: could not save the sketch to %s: %s\n", path.c_str(),
                     errorText(err).c_str());
      }
    }
    m_unsaved[id] = document;
    // The deadline for pump() in a build without threads; the worker measures its own wait.
    m_retryAt = steadyMs() + m_retryMs;
    setProblem(why);
    return false;
  }
  m_unsaved.erase(id);
  // Another sketch may still be waiting, in which case its problem stays on show.
  if (m_unsaved.empty()) setProblem({});
  // The index learns a new sketch, or a note whose first line changed.
  const std::string note = m_namer ? m_namer(document) : std::string();
  struct stat st {};
  // The same value scan() will see as the document's date, which spares it reading the file again.
  // The -1 of a failed stat matches no such date, so scan() then reads the note itself.
  const std::int64_t at = stat(path.c_str(), &st) == 0 ? mtimeNs(st) : -1;
  const Index index = readIndex();
  auto it = index.find(id);
  std::string name = it != index.end() ? nameOf(id, index) : std::string();
  // Saves that leave the note as it was skip the index write. The stored titleAt then falls behind
  // the file, and the next scan() reads the document once to catch up.
  if (it == index.end() || it->second.note != note) {
    updateIndex([&](Index& idx) {
      Entry& e = idx[id];
      // Tested on the index as read under the lock, not on the earlier copy: another window may
      // have entered and numbered this sketch since.
      if (e.number == 0) {
        e.number = nextNumber(idx);
        e.created = nowMs();
      }
      e.note = note;
      e.titleAt = at;
      name = nameOf(id, idx);
    });
  }
  // The event thread knows the name of what it saved, for a copy's name.
  answer([this, id, name] { m_names[id] = name; });
  return true;
}

SketchLibrary::Index SketchLibrary::readIndex() const {
  // Needs no lock: the index is replaced by a rename, so a reader gets the old or the new one
  // whole. A missing index reads as empty.
  FileRead file = readRegularFile(m_folder + "/.index", kMaxBytes);
  if (!file.ok) return {};
  return parseIndex(std::string(file.data.begin(), file.data.end()));
}

// Reads the index afresh, changes it and writes it back under one lock, so that two windows do not
// undo each other's entries. `change` must work on the index it is given and must not call this
// function again, which would wait for the lock held here. False means the change was not stored.
bool SketchLibrary::updateIndex(const std::function<void(Index&)>& change) {
  if (makeFolders(m_folder) != 0) return false;
  // A file of its own carries the lock. Writing replaces .index by a new file, and a lock on the
  // old one would no longer keep out a window that opens the new one.
  const int fd = ::open((m_folder + "/.index.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  flock(fd, LOCK_EX);
  Index index = readIndex();
  change(index);
  const bool ok = writeAtomic(m_folder + "/.index", indexText(index)) == 0;
  flock(fd, LOCK_UN);
  ::close(fd);
  return ok;
}

// The name given by the user comes first, then the note taken from the document, then the number,
// as in "Sketch 3". An id the index lacks is plain "Sketch".
std::string SketchLibrary::nameOf(const std::string& id, const Index& index) const {
  auto it = index.find(id);
  if (it == index.end()) return "Sketch";
  const Entry& e = it->second;
  if (!e.given.empty()) return e.given;
  if (!e.note.empty()) return e.note;
  return "Sketch " + std::to_string(e.number);
}

core::LibrarySketch SketchLibrary::readSketch(const std::string& id, const Index& index) const {
  core::LibrarySketch s;
  s.id = id;
  if (!validId(id)) {
    s.error = "The sketch is not in the library.";
    return s;
  }
  FileRead file = readRegularFile(documentPath(id), kMaxBytes);
  if (!file.ok) {
    // A missing file gets the same words as an id that is not valid; other failures add the
    // reason, which readRegularFile() gives as a phrase that fits into the sentence.
    s.error = file.errorNumber == ENOENT ? std::string("The sketch is not in the library.")
                                         : "The sketch cannot be read: " + file.error + ".";
    return s;
  }
  s.found = true;
  s.name = nameOf(id, index);
  s.document.assign(file.data.begin(), file.data.end());
  if (m_reader) s.read = m_reader(s.document);
  return s;
}

// Builds the list from the files in the folder and uses the index for names, numbers and creation
// dates. The files decide what exists: an entry without a document is not listed, and a document
// without an entry gets one. Only documents that changed since the index last took their note are
// read, so listing a large library stays cheap.
std::vector<core::SketchInfo> SketchLibrary::scan(Index* indexOut) {
  struct Found {
    // Stays 0 when there is a thumbnail but no document; the loops below skip such an id.
    std::int64_t documentAt = 0;
    std::int64_t thumbnailAt = -1;
  };
  std::map<std::string, Found> found;
  if (DIR* dir = opendir(m_folder.c_str())) {
    const int dfd = dirfd(dir);
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      const bool document = !idOf(name, ".json").empty();
      const std::string id = document ? idOf(name, ".json") : idOf(name, ".png");
      if (id.empty()) continue;
      struct stat st {};
      if (fstatat(dfd, e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      if (document) {
        found[id].documentAt = mtimeNs(st);
      } else {
        found[id].thumbnailAt = mtimeNs(st);
      }
    }
    closedir(dir);
  }
  Index index = readIndex();
  // Sketches the index does not know, or whose note it took from an older
  // document: named (and numbered) from their files, oldest first.
  std::vector<std::pair<std::string, Entry>> fixes;
  for (const auto& [id, f] : found) {
    if (f.documentAt == 0) continue;
    auto it = index.find(id);
    // The note was taken from exactly this state of the file, so it need not be read.
    if (it != index.end() && it->second.titleAt == f.documentAt) continue;
    Entry e = it != index.end() ? it->second : Entry{};
    // The date of the last change is the nearest thing known to a creation date for a sketch the
    // index lacks.
    if (it == index.end()) e.created = f.documentAt / 1000000;
    FileRead file = readRegularFile(documentPath(id), kMaxBytes);
    // A document that cannot be read gets an empty note and is named by its given name or its
    // number. Its date is stored all the same, so it is not read at each listing.
    e.note = file.ok && m_namer ? m_namer(std::string(file.data.begin(), file.data.end())) : "";
    e.titleAt = f.documentAt;
    fixes.emplace_back(id, std::move(e));
  }
  if (!fixes.empty()) {
    // Sorted before numbers are handed out: with 3 as the highest number in use, new sketches
    // created at 200 and 100 get 5 and 4.
    std::sort(fixes.begin(), fixes.end(),
              [](const auto& a, const auto& b) { return a.second.created < b.second.created; });
    const auto apply = [&fixes](Index& idx) {
      for (auto& [id, fix] : fixes) {
        Entry& e = idx[id];
        // Runs on the index as it is under the lock. A sketch that another window numbered
        // meanwhile keeps that number and its date; just the note is brought up to date.
        if (e.number == 0) {
          e.number = nextNumber(idx);
          e.created = fix.created;
        }
        e.note = fix.note;
        e.titleAt = fix.titleAt;
      }
    };
    if (!updateIndex([&](Index& idx) {
          apply(idx);
          index = idx;
        })) {
      // Does no harm if the change already ran and only the write failed: the numbers are set by
      // then, and the notes are put in again unchanged.
      apply(index);  // the index cannot be kept: named in memory this time
    }
  }
  std::vector<core::SketchInfo> all;
  all.reserve(found.size());
  for (const auto& [id, f] : found) {
    if (f.documentAt == 0) continue;
    core::SketchInfo i;
    i.id = id;
    const Entry& e = index[id];
    i.named = !e.given.empty();
    i.name = nameOf(id, index);
    i.created = e.created;
    i.changed = f.documentAt / 1000000;
    if (f.thumbnailAt >= 0) {
      i.thumbnail = m_folder + "/" + id + ".png";
      // A thumbnail at least as new as the document counts as current; after the next save it is
      // older and can be made again.
      i.thumbnailCurrent = f.thumbnailAt >= f.documentAt;
    }
    all.push_back(std::move(i));
  }
  // Newest change first. Two sketches changed in the same millisecond go by creation, the later
  // one first.
  std::stable_sort(all.begin(), all.end(),
                   [](const core::SketchInfo& a, const core::SketchInfo& b) {
                     return a.changed != b.changed ? a.changed > b.changed : a.created > b.created;
                   });
  // Moved out last, as the names above are taken from it.
  if (indexOut) *indexOut = std::move(index);
  return all;
}

void SketchLibrary::copySketch(const std::string& from, const std::string& to,
                               const std::string& name) {
  // The copy is made from the file on the disk. If that cannot be read, this returns before the
  // index is touched, so no entry without a document is left behind.
  FileRead file = readRegularFile(documentPath(from), kMaxBytes);
  if (!file.ok) {
    std::fprintf(stderr, "shotboard: the sketch %s could not be copied: %s\n",
                 documentPath(from).c_str(), file.error.c_str());
    return;
  }
  // Named first, so the copy is never listed under its number alone.
  updateIndex([&](Index& idx) {
    Entry& e = idx[to];
    e.number = nextNumber(idx);
    e.created = nowMs();
    e.given = name;
  });
  // Goes through write() like a normal save, so a copy that fails to be stored is kept and tried
  // again. The entry has its number by now, and write() adds just the note.
  write(to, std::string(file.data.begin(), file.data.end()));
}

}  // namespace sdl2
