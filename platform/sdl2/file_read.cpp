// Reading a whole regular file with a size cap; see file_read.h.
#include "file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sdl2 {

namespace {

std::string errorText(int err) {
  char buf[256];
  return strerror_r(err, buf, sizeof buf);  // the GNU form: returns the text
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes,
                                         std::string& error, bool* missing) {
  if (missing) *missing = false;
  // Non-blocking, so that a FIFO put in the file's place cannot hang the caller.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (missing) *missing = errno == ENOENT;
    error = errorText(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string bytes;
  if (fstat(fd, &st) != 0) {
    error = errorText(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "it is not a regular file";
  } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = "it is larger than " + std::to_string(maxBytes) + " bytes";
  } else {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Read one byte past the size, to notice a file that grew meanwhile.
    while (error.empty()) {
      if (got == bytes.size()) {
        if (bytes.size() > maxBytes) {
          error = "it is larger than " + std::to_string(maxBytes) + " bytes";
          break;
        }
        bytes.resize(bytes.size() + 4096);
      }
      const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errorText(errno);
      } else if (n == 0) {
        break;
      } else {
        got += static_cast<std::size_t>(n);
      }
    }
    bytes.resize(got);
    if (error.empty() && got > maxBytes)
      error = "it is larger than " + std::to_string(maxBytes) + " bytes";
  }
  ::close(fd);
  if (!error.empty()) return std::nullopt;
  return bytes;
}

}  // namespace sdl2
