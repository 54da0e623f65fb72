// Reading files the app did not write itself (pictures, fonts, settings,
// documents) so that no file can block, exhaust memory or throw: only regular
// files are read, they are opened with O_NONBLOCK (a FIFO cannot hold the open)
// and never more than a cap is read.
//
// Limits: POSIX. A file that grows while it is read is refused once it passes
// the cap; one that shrinks is read as far as it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sdl2 {

struct FileRead {
  bool ok = false;
  std::vector<std::uint8_t> data;  // the whole file when ok
  // Why it was not read when not ok, as a phrase: "is a directory", "is not a
  // regular file", "is larger than 64 MB", "not enough memory", or the
  // system's reason ("No such file or directory").
  std::string error;
  int errorNumber = 0;  // its errno: EISDIR, EINVAL (not regular), EFBIG, ENOMEM, EAGAIN (cut
                        // short while read) or the system's
};

// The whole of `path` when it is a regular file (after links) of at most
// `maxBytes` bytes. Never blocks on a FIFO or device, never throws.
FileRead readRegularFile(const std::string& path, std::size_t maxBytes);

// Opens `path` for reading when it is a regular file of at most `maxBytes`:
// the descriptor (close-on-exec, blocking again), or -1 with `error` set as in
// FileRead. The caller closes it.
int openRegularFile(const std::string& path, std::size_t maxBytes, std::string& error);

// "64 MB", "32 KB", "100 bytes": a cap as the messages above give it.
std::string byteSize(std::size_t bytes);

// The system's reason for the error number `err` ("No such file or directory").
std::string errorText(int err);

// The user's home folder: $HOME when set, else the password file's, else "/".
std::string homeFolder();

}  // namespace sdl2
