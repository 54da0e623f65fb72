// libFuzzer entry of the render fuzzer: a frame that differs from the display
// drawn from scratch aborts, so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "render_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = fuzz::runRenderInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "render fuzz: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
