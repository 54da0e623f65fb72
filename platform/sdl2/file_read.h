// Reading a whole file that a user or another program may have put anywhere:
// only a regular file is read (a folder, a pipe or a device is refused without
// blocking on it), and only up to a size cap.
//
// Limits: POSIX only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sdl2 {

// The file's bytes, or nullopt with `error` set to why, in words for the user
// ("No such file or directory", "it is not a regular file", "it is larger than
// N bytes"). `missing` is set when the file does not exist.
std::optional<std::string> readWholeFile(const std::string& path, std::size_t maxBytes,
                                         std::string& error, bool* missing = nullptr);

}  // namespace sdl2
