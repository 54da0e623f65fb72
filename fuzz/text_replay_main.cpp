// Replays text fuzzer inputs (files or folders of files) through the text
// driver without libFuzzer. The limit a step is generous here, for machines
// under load and builds with sanitizers: it catches a step that hangs or grows
// out of bounds, the benchmarks hold the layout to its speed.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "replay_inputs.h"
#include "text_driver.h"

int main(int argc, char** argv) {
  constexpr double kStepLimitMs = 2000;
  const std::vector<std::filesystem::path> inputs = fuzz::replayInputs(argc, argv);
  int failures = 0;
  for (const auto& p : inputs) {
    const std::vector<std::uint8_t> bytes = fuzz::readInput(p);
    std::string broken = fuzz::runTextInput(bytes.data(), bytes.size(), kStepLimitMs);
    if (!broken.empty()) {
      std::printf("FAIL %s: %s\n", p.string().c_str(), broken.c_str());
      ++failures;
    }
  }
  std::printf("%zu inputs replayed, %d broke a check\n", inputs.size(), failures);
  return failures == 0 && !inputs.empty() ? 0 : 1;
}
