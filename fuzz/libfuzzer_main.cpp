// libFuzzer entry: a broken invariant aborts so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "board_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string broken = fuzz::runBoardInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "board invariant broken %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
