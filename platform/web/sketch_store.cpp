// The kept sketch in a browser: the same files as on the desktop, in the state
// folder $HOME/.local/state/shotboard, which the page keeps in IndexedDB
// (loaded before the app starts). The browser has no worker thread here, so
// each write runs at once on the event thread: to a temporary file, then
// renamed over sketch.json, then the folder is written back to IndexedDB.
// load() reads nothing itself: the document is read and the reader run at the
// second pump(), between frames, so that the title's first frame is drawn
// before it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "sdl2/desktop/safe_file.h"
#include "sdl2/desktop/sketch_store.h"
#include "web_js.h"

namespace sdl2 {

namespace {

int makeFolders(const std::string& folder) {
  for (std::size_t end = 1; end != std::string::npos && end <= folder.size();) {
    end = folder.find('/', end);
    const std::string part = folder.substr(0, end);
    if (end != std::string::npos) ++end;
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

}  // namespace

SketchStore::SketchStore() : SketchStore(stateFolder()) {}
SketchStore::SketchStore(std::string folder) : m_folder(std::move(folder)) {}
// No thread to read ahead on: load() reads and runs the reader itself.
SketchStore::SketchStore(std::string folder, core::SketchReader reader)
    : m_folder(std::move(folder)), m_reader(std::move(reader)) {}
SketchStore::~SketchStore() = default;

std::string SketchStore::stateFolder() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  std::string base = state && state[0] == '/'
                         ? std::string(state)
                         : std::string(home && *home ? home : "") + "/.local/state";
  return base + "/shotboard";
}

void SketchStore::load(std::function<void(const core::StoredSketch&)> done) {
  m_loadDone = std::move(done);
}

void SketchStore::pump() {
  if (!m_loadDone || ++m_pumps < 2) return;
  m_pumps = 0;
  core::StoredSketch s;
  FileRead file = readRegularFile(documentPath(), kMaxBytes);
  if (file.ok) {
    s.found = true;
    s.document.assign(file.data.begin(), file.data.end());
    if (m_reader) s.read = m_reader(s.document);
  } else if (file.errorNumber != ENOENT) {
    s.error = "it cannot be read: " + file.error;
  }
  std::function<void(const core::StoredSketch&)> done = std::move(m_loadDone);
  m_loadDone = nullptr;
  if (done) done(s);
}

bool SketchStore::hasFinished() const {
  return static_cast<bool>(m_loadDone);
}

void SketchStore::setOnFinished(std::function<void()>) {}

void SketchStore::save(std::string document) {
  write(document);
}

void SketchStore::write(const std::string& document) {
  int err = makeFolders(m_folder);
  const std::string tmp = m_folder + "/.sketch.tmp";
  if (err == 0) {
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
    } else {
      std::size_t done = 0;
      while (err == 0 && done < document.size()) {
        const ssize_t n = ::write(fd, document.data() + done, document.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) err = n < 0 ? errno : EIO;
        if (n > 0) done += static_cast<std::size_t>(n);
      }
      if (::close(fd) != 0 && err == 0) err = errno;
      if (err == 0 && rename(tmp.c_str(), documentPath().c_str()) != 0) err = errno;
      if (err != 0) unlink(tmp.c_str());
    }
  }
  if (err == 0) {
    m_failing = false;
    web_js::persist();
    return;
  }
  if (!m_failing) {
    std::fprintf(stderr, "shotboard: could not save the sketch to %s: %s\n", documentPath().c_str(),
                 std::strerror(err));
  }
  m_failing = true;
}

void SketchStore::keepAsPrevious() {
  moveAside(m_folder + "/sketch.previous.json", {});
}

void SketchStore::setAsideBroken(const std::string& reason) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  moveAside(m_folder + "/sketch.broken-" + stamp + ".json", reason);
}

void SketchStore::moveAside(const std::string& to, const std::string& reason) {
  const std::string from = documentPath();
  const bool moved = rename(from.c_str(), to.c_str()) == 0;
  if (moved) web_js::persist();
  if (!reason.empty()) {
    std::fprintf(stderr, "shotboard: the saved sketch %s cannot be used (%s)%s%s\n", from.c_str(),
                 reason.c_str(), moved ? "; moved it to " : "", moved ? to.c_str() : "");
  }
}

void SketchStore::waitIdle() {}

}  // namespace sdl2
