// The inputs a replay program runs: files named on its command line, and the
// regular files of folders named there, in path order, read whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace fuzz {

// The files named by argv[first..argc), a folder standing for its regular
// files; sorted so that a replay runs in the same order everywhere.
inline std::vector<std::filesystem::path> replayInputs(int argc, char** argv, int first = 1) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = first; i < argc; ++i) {
    const fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else {
      inputs.push_back(p);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// The bytes of `path`; empty when it cannot be read.
inline std::vector<std::uint8_t> readInput(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace fuzz
