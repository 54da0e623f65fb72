#include "display/handle.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

namespace {

// Where size_t has 32 bits only the low half of the hash survives: it must still
// tell slots apart as well as generations.
TEST(HandleHash, LowHalfSeparatesSlotsAndGenerations) {
  std::unordered_set<std::uint32_t> low;
  int count = 0;
  for (std::uint32_t slot = 1; slot <= 64; ++slot) {
    for (std::uint32_t gen : {0u, 1u, 2u, 7u, 1000u, 0xffffffffu}) {
      low.insert(static_cast<std::uint32_t>(std::hash<core::Handle>{}({slot, gen})));
      ++count;
    }
  }
  EXPECT_EQ(low.size(), static_cast<std::size_t>(count));
}

TEST(HandleHash, SwappedSlotAndGenerationDiffer) {
  const std::hash<core::Handle> hash;
  EXPECT_NE(hash({3, 5}), hash({5, 3}));
  EXPECT_NE(hash({1, 0}), hash({0, 1}));
}

}  // namespace
