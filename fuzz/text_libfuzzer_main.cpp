// libFuzzer entry for the text driver: a broken check, or a step longer than a
// frame may take, aborts so that the fuzzer keeps the input. A frame may take
// 100 ms; the fuzzer runs with AddressSanitizer and coverage counters, which
// make this code about ten times slower, so the limit is scaled by that.
#include <cstdio>
#include <cstdlib>

#include "text_driver.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kSlowdown = 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kSlowdown = 10;
#else
constexpr double kSlowdown = 1;
#endif
#else
constexpr double kSlowdown = 1;
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string broken = fuzz::runTextInput(data, size, 100 * kSlowdown);
  if (!broken.empty()) {
    std::fprintf(stderr, "text check broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
