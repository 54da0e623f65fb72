// Capped reads of regular files; see safe_file.h.
#include "safe_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sdl2 {

namespace {

// strerror_r comes in two forms: glibc's returns the text, the POSIX one (musl,
// the web build's C library) fills the buffer and returns 0.
[[maybe_unused]] const char* reasonText(const char* text, const char*) {
  return text;
}
[[maybe_unused]] const char* reasonText(int failed, const char* buf) {
  return failed == 0 ? buf : "unknown error";
}

}  // namespace

std::string errorText(int err) {
  char buf[256];
  buf[0] = '\0';
  return reasonText(strerror_r(err, buf, sizeof buf), buf);
}

std::string byteSize(std::size_t bytes) {
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  if (bytes >= (1u << 10) && bytes % (1u << 10) == 0) return std::to_string(bytes >> 10) + " KB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

namespace {

int openChecked(const std::string& path, std::size_t maxBytes, std::string& error, int& errnum) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    errnum = errno;
    error = errorText(errnum);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    errnum = errno;
    error = errorText(errnum);
  } else if (S_ISDIR(st.st_mode)) {
    errnum = EISDIR;
    error = "is a directory";
  } else if (!S_ISREG(st.st_mode)) {
    errnum = EINVAL;
    error = "is not a regular file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
    errnum = EFBIG;
    error = "is larger than " + byteSize(maxBytes);
  } else {
    // Reads of a regular file do not wait either way; blocking again keeps the
    // descriptor ordinary for whoever reads it.
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

int openRegularFile(const std::string& path, std::size_t maxBytes, std::string& error) {
  int errnum = 0;
  return openChecked(path, maxBytes, error, errnum);
}

FileRead readRegularFile(const std::string& path, std::size_t maxBytes) {
  FileRead out;
  const int fd = openChecked(path, maxBytes, out.error, out.errorNumber);
  if (fd < 0) return out;
  struct stat st {};
  fstat(fd, &st);
  try {
    // One byte more than the cap is asked for, to see a file that grew past it.
    std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(st.st_size), maxBytes) + 1;
    out.data.resize(want);
    std::size_t got = 0;
    for (;;) {
      if (got == out.data.size()) {
        if (got > maxBytes) break;
        out.data.resize(std::min(maxBytes + 1, out.data.size() * 2));
      }
      const ssize_t n = ::read(fd, out.data.data() + got, out.data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        out.errorNumber = errno;
        out.error = errorText(out.errorNumber);
        break;
      }
      if (n == 0) {
        out.ok = true;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    if (got > maxBytes) {
      out.ok = false;
      out.errorNumber = EFBIG;
      out.error = "is larger than " + byteSize(maxBytes);
    } else if (out.ok && got < static_cast<std::size_t>(st.st_size)) {
      // Cut short by someone else while it was read (a copy or a download
      // still under way): what was read is not the file.
      out.ok = false;
      out.errorNumber = EAGAIN;
      out.error = "became shorter while it was read (is it still being written?)";
    }
    if (out.ok) {
      out.data.resize(got);
    } else {
      out.data = {};
    }
  } catch (const std::bad_alloc&) {
    out = {};
    out.errorNumber = ENOMEM;
    out.error = "not enough memory";
  }
  ::close(fd);
  return out;
}

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir) {
    return found->pw_dir;
  }
  return "/";
}

}  // namespace sdl2
