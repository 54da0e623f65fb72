// libFuzzer entry for the sketch link's reader (link_driver.h): a broken
// invariant aborts so that the fuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "link_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = fuzz::runLinkInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "link invariant broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
