// Replays fuzzer inputs (files or folders of files) through the board driver,
// with --sketch through the sketch reader, or with --link through the sketch
// link's reader, without libFuzzer, so that every
// compiler runs the corpora as regression tests.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "board_driver.h"
#include "link_driver.h"
#include "replay_inputs.h"

int main(int argc, char** argv) {
  int first = 1;
  auto run = fuzz::runBoardInput;
  if (argc > 1 && std::string(argv[1]) == "--sketch") {
    run = fuzz::runSketchInput;
    first = 2;
  } else if (argc > 1 && std::string(argv[1]) == "--link") {
    run = fuzz::runLinkInput;
    first = 2;
  }
  const std::vector<std::filesystem::path> inputs = fuzz::replayInputs(argc, argv, first);
  int failures = 0;
  for (const auto& p : inputs) {
    const std::vector<std::uint8_t> bytes = fuzz::readInput(p);
    std::string broken = run(bytes.data(), bytes.size());
    if (!broken.empty()) {
      std::printf("FAIL %s: %s\n", p.string().c_str(), broken.c_str());
      ++failures;
    }
  }
  std::printf("%zu inputs replayed, %d broke an invariant\n", inputs.size(), failures);
  return failures == 0 && !inputs.empty() ? 0 : 1;
}
