// libFuzzer entry for the sketch reader: a refused document without a reason, or
// a read one that breaks the board or does not round-trip, aborts so that the
// fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "board_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string broken = fuzz::runSketchInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "sketch reader broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
