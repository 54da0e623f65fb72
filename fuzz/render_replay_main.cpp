// Replays render fuzzer inputs (files or folders of files) without libFuzzer,
// so that every compiler runs the corpus as a regression test.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render_driver.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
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
  int failures = 0;
  for (const auto& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)),
                                          std::istreambuf_iterator<char>());
    const std::string broken = fuzz::runRenderInput(bytes.data(), bytes.size());
    if (!broken.empty()) {
      std::printf("FAIL %s: %s\n", p.string().c_str(), broken.c_str());
      ++failures;
    }
  }
  std::printf("%zu inputs replayed, %d drew a frame unlike the display drawn from scratch\n",
              inputs.size(), failures);
  return failures == 0 && !inputs.empty() ? 0 : 1;
}
