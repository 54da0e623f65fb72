// Saving pictures into the user's pictures folder; see photo_library.h.
//
// PNGs are written with libpng directly (RGB, 8 bits, zlib level 1, the SUB
// filter): several times faster than a general-purpose encoder at its defaults,
// and the files are smaller.
#include "photo_library.h"
#include "sdl2/pictures/picture_sketch.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>

#include "sdl2/files/safe_file.h"

namespace sdl2 {

namespace {

std::string withoutTrailingSlashes(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

// The home folder: $HOME, or the user database's when HOME is unset. Empty,
// with `why` set, when HOME is set but empty or not an absolute path: a folder
// relative to wherever the app was started is no place for pictures.
std::string homeFolder(std::string& why) {
  if (const char* home = std::getenv("HOME")) {
    if (home[0] == '/') return withoutTrailingSlashes(home);
    why = *home ? "HOME is not an absolute path (\"" + std::string(home) + "\")" : "HOME is empty";
    return {};
  }
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/') {
    return withoutTrailingSlashes(found->pw_dir);
  }
  return "/";
}

constexpr std::size_t kMaxUserDirsBytes = 64 << 10;

// The value of the last `XDG_PICTURES_DIR=` line of a user-dirs.dirs file, as
// the shell would read it: double quotes with backslash escapes, or a bare word.
// Empty when there is none.
std::string picturesEntry(const std::string& file) {
  // Read only as a regular file of sane size, so that a FIFO or a link to a
  // device cannot hold up the start; anything else is ignored with a line.
  const FileRead read = readRegularFile(file, kMaxUserDirsBytes);
  if (!read.ok) {
    if (read.errorNumber != ENOENT && read.errorNumber != ENOTDIR) {
      std::fprintf(stderr, "shotboard: ignoring %s: %s\n", file.c_str(), read.error.c_str());
    }
    return {};
  }
  std::istringstream in(std::string(read.data.begin(), read.data.end()));
  std::string line, value;
  constexpr std::string_view key = "XDG_PICTURES_DIR=";
  while (std::getline(in, line)) {
    std::size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, key.size(), key) != 0) continue;
    i += key.size();
    std::string v;
    if (i < line.size() && line[i] == '"') {
      for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) ++i;
        v += line[i];
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '#') v += line[i++];
    }
    value = v;
  }
  return value;
}

// Creates `folder` and its missing parents. 0, or the errno of the step that
// failed (ENOTDIR when a part of the path is a file, ELOOP for a link that
// loops); on failure the folders this call made are removed again.
int makeFolders(const std::string& folder) {
  std::vector<std::string> made;
  auto failWith = [&made](int err) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
    return err;
  };
  for (std::size_t end = 1; end != std::string::npos && end <= folder.size();) {
    end = folder.find('/', end);
    const std::string part = folder.substr(0, end);
    if (end != std::string::npos) ++end;
    if (part.empty() || part.back() == '/') continue;
    if (mkdir(part.c_str(), 0777) == 0) {
      made.push_back(part);
      continue;
    }
    int err = errno;
    struct stat st {};
    if (stat(part.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) continue;
      return failWith(ENOTDIR);
    }
    // mkdir says EEXIST for a link that leads nowhere; stat says why.
    if (err == EEXIST) err = errno;
    return failWith(err);
  }
  return 0;
}

// Where the encoder's bytes go, and the first write error.
struct PngSink {
  int fd = -1;
  int err = 0;
};

void writeToSink(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  while (length > 0) {
    const ssize_t n = ::write(sink->fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      sink->err = n < 0 ? errno : EIO;
      png_error(png, "write failed");
    }
    data += n;
    length -= static_cast<png_size_t>(n);
  }
}

void flushSink(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
[[noreturn]] void failEncoding(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void writeRows(png_structp png, const std::uint8_t* rgb, int width, int height) {
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) png_write_row(png, rgb + stride * static_cast<std::size_t>(y));
}

// Encodes the picture into sink->fd. libpng reports errors by longjmp, so this
// function holds nothing that needs destroying.
bool encodePng(PngSink* sink, const std::uint8_t* rgb, int width, int height,
               const std::string& sketch) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failEncoding, quietWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, writeToSink, flushSink);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
               PNG_FILTER_TYPE_BASE);
  addSketchChunk(png, info, sketch);
  png_write_info(png, info);
  writeRows(png, rgb, width, height);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// The names openTemporary gives: ".shotboard-" and six letters or digits, ".tmp".
bool isTemporaryName(std::string_view name) {
  constexpr std::string_view head = ".shotboard-", tail = ".tmp";
  if (name.size() != head.size() + 6 + tail.size() || name.substr(0, head.size()) != head ||
      name.substr(head.size() + 6) != tail) {
    return false;
  }
  for (char c : name.substr(head.size(), 6)) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Opens a new temporary file in `folder` (mode 0666 less the umask, like any
// new file). The fd, or -1 with errno set.
int openTemporary(const std::string& folder, std::string& path) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".shotboard-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(random)];
    path = folder + "/" + name + ".tmp";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Gives the temporary file its final name without replacing anything that
// exists. 0, or the errno that stopped it (EEXIST: the name is taken).
int publish(const std::string& tmp, const std::string& name) {
  if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
  // The file system cannot rename without replacing: a hard link can't replace either.
  if (link(tmp.c_str(), name.c_str()) != 0) return errno;
  unlink(tmp.c_str());
  return 0;
}

}  // namespace

std::string PhotoLibrary::picturesFolder() {
  std::string why;
  return picturesFolder(why);
}

std::string PhotoLibrary::picturesFolder(std::string& why) {
  const std::string home = homeFolder(why);
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string configDir = config && config[0] == '/' ? config
                                : home.empty()             ? std::string()
                                                           : home + "/.config";
  std::string dir =
      configDir.empty() ? std::string() : picturesEntry(configDir + "/user-dirs.dirs");
  for (std::string_view var : {"$HOME", "${HOME}"}) {
    if (dir.compare(0, var.size(), var) == 0 &&
        (dir.size() == var.size() || dir[var.size()] == '/')) {
      if (home.empty()) return {};
      dir = home + dir.substr(var.size());
      break;
    }
  }
  dir = withoutTrailingSlashes(dir);
  if (dir.empty() || dir[0] != '/' || dir == home) {
    if (home.empty()) return {};
    dir = (home == "/" ? "" : home) + "/Pictures";
  }
  why.clear();
  return dir + "/Shotboard";
}

core::CaptureResult PhotoLibrary::savePng(const std::vector<std::uint8_t>& rgb, int width,
                                          int height, const std::string& folder, std::time_t when,
                                          const std::string& sketch) {
  core::CaptureResult res;
  res.width = width;
  res.height = height;
  if (width <= 0 || height <= 0 ||
      rgb.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    res.error = "Could not save the picture: its pixels do not match its size.";
    return res;
  }
  if (folder.empty()) {
    res.error = "Could not save the picture: there is no pictures folder.";
    return res;
  }

  if (const int err = makeFolders(folder)) {
    res.error = "Could not create the folder " + folder + ": " + errorText(err);
    return res;
  }
  const std::string cannotWrite = "Could not write to " + folder + ": ";

  std::string tmp;
  PngSink sink;
  sink.fd = openTemporary(folder, tmp);
  if (sink.fd < 0) {
    res.error = cannotWrite + errorText(errno);
    return res;
  }
  const bool encoded = encodePng(&sink, rgb.data(), width, height, sketch);
  int err = sink.err;
  if (encoded && fsync(sink.fd) != 0) err = errno;
  if (::close(sink.fd) != 0 && encoded && err == 0) err = errno;
  if (!encoded || err != 0) {
    unlink(tmp.c_str());
    res.error = cannotWrite + (err ? errorText(err) : "the picture could not be encoded");
    return res;
  }

  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = folder + "/shotboard-" + stamp;
  for (int n = 1; n <= 10000; ++n) {
    const std::string name = base + (n > 1 ? "-" + std::to_string(n) : "") + ".png";
    err = publish(tmp, name);
    if (err == EEXIST) continue;
    if (err != 0) break;
    // Make the new name itself durable.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
      fsync(dirFd);
      ::close(dirFd);
    }
    res.ok = true;
    res.path = name;
    return res;
  }
  unlink(tmp.c_str());
  res.error = cannotWrite + errorText(err ? err : EEXIST);
  return res;
}

namespace {

// A write past the file size limit then fails with EFBIG, which a save
// reports, instead of ending the process.
void ignoreFileSizeSignal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

}  // namespace

PhotoLibrary::PhotoLibrary() {
  folder_ = picturesFolder(folderError_);
  start();
}

PhotoLibrary::PhotoLibrary(std::string folder) : folder_(std::move(folder)) {
  start();
}

void PhotoLibrary::start() {
  ignoreFileSizeSignal();
  sweeping_ = true;  // the sweep of stale temporary files comes first
  worker_ = std::thread([this] { run(); });
}

int PhotoLibrary::removeStaleTemporaries(const std::string& folder, std::time_t now) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  while (dirent* e = readdir(dir)) {
    if (!isTemporaryName(e->d_name)) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) {
      continue;
    }
    if (now - st.st_mtime < kStaleSeconds) continue;
    removed += unlinkat(dirfd(dir), e->d_name, 0) == 0;
  }
  closedir(dir);
  return removed;
}

PhotoLibrary::~PhotoLibrary() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void PhotoLibrary::savePngAsync(std::vector<std::uint8_t> rgb, int width, int height, Done done,
                                std::string sketch) {
  Job job{std::move(rgb), width, height, std::time(nullptr), std::move(done), std::move(sketch)};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void PhotoLibrary::pump() {
  std::vector<Finished> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ready.swap(finished_);
  }
  for (auto& f : ready) {
    if (f.done) f.done(f.result);
  }
}

std::size_t PhotoLibrary::pending() {
  std::lock_guard<std::mutex> lock(mutex_);
  return jobs_.size() + (busy_ ? 1 : 0);
}

bool PhotoLibrary::hasFinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return !finished_.empty();
}

void PhotoLibrary::setOnFinished(std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  onFinished_ = std::move(fn);
}

void PhotoLibrary::waitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_ && !sweeping_; });
}

void PhotoLibrary::run() {
  // What a save cut off by a crash or a lost display left behind.
  if (!folder_.empty()) removeStaleTemporaries(folder_, std::time(nullptr));
  std::unique_lock<std::mutex> lock(mutex_);
  sweeping_ = false;
  idle_.notify_all();
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping, and every save is done
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    lock.unlock();
    core::CaptureResult result;
    try {
      if (folder_.empty() && !folderError_.empty()) {
        result.width = job.width;
        result.height = job.height;
        result.error = "Could not save the picture: " + folderError_ + ".";
      } else {
        result = savePng(job.rgb, job.width, job.height, folder_, job.when, job.sketch);
      }
    } catch (const std::exception& e) {
      result.width = job.width;
      result.height = job.height;
      result.error = "Could not save the picture: " + std::string(e.what());
    }
    job.rgb = {};
    job.sketch = {};
    lock.lock();
    finished_.push_back({std::move(result), std::move(job.done)});
    busy_ = false;
    idle_.notify_all();
    if (onFinished_) onFinished_();
  }
}

}  // namespace sdl2
