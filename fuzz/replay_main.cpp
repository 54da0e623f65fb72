// Replays fuzzer inputs (files or folders of files) through the board driver, or
// with --sketch through the sketch reader, without libFuzzer, so that every
// compiler runs the corpora as regression tests.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "board_driver.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  int first = 1;
  auto run = fuzz::runBoardInput;
  if (argc > 1 && std::string(argv[1]) == "--sketch") {
    run = fuzz::runSketchInput;
    first = 2;
  }
  for (int i = first; i < argc; ++i) {
    fs::path p(argv[i]);
    if (fs::is_directory(p)) {
      for (const auto& e : fs::directory_iterator(p)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else {
      inputs.push_back(p);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  int failures = 0;
  for (const auto& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                    std::istreambuf_iterator<char>());
    std::string broken = run(bytes.data(), bytes.size());
    if (!broken.empty()) {
      std::printf("FAIL %s: %s\n", p.string().c_str(), broken.c_str());
      ++failures;
    }
  }
  std::printf("%zu inputs replayed, %d broke an invariant\n", inputs.size(), failures);
  return failures == 0 && !inputs.empty() ? 0 : 1;
}
