// Replays text fuzzer inputs (files or folders of files) through the text
// driver without libFuzzer. The limit a step is generous here, for machines
// under load and builds with sanitizers: it catches a step that hangs or grows
// out of bounds, the benchmarks hold the layout to its speed.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "text_driver.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  constexpr double kStepLimitMs = 2000;
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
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
    std::string broken = fuzz::runTextInput(bytes.data(), bytes.size(), kStepLimitMs);
    if (!broken.empty()) {
      std::printf("FAIL %s: %s\n", p.string().c_str(), broken.c_str());
      ++failures;
    }
  }
  std::printf("%zu inputs replayed, %d broke a check\n", inputs.size(), failures);
  return failures == 0 && !inputs.empty() ? 0 : 1;
}
