// Replays render fuzzer inputs (files or folders of files) without libFuzzer,
// so that every compiler runs the corpus as a regression test.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "render_driver.h"
#include "replay_inputs.h"

int main(int argc, char** argv) {
  const std::vector<std::filesystem::path> inputs = fuzz::replayInputs(argc, argv);
  int failures = 0;
  for (const auto& p : inputs) {
    const std::vector<std::uint8_t> bytes = fuzz::readInput(p);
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
