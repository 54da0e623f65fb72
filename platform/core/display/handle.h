// Generation-checked reference to a display object. A handle names one slot of
// the display and the generation the slot had when the object was made; once the
// object is removed the slot's generation moves on and the handle looks up as null.
#pragma once

#include <cstdint>
#include <functional>

namespace core {

struct Handle {
  std::uint32_t slot = 0;  // 0 is never a valid slot: a default handle is null
  std::uint32_t gen = 0;

  explicit operator bool() const { return slot != 0; }
  bool operator==(const Handle&) const = default;
};

}  // namespace core

// Slot and generation are mixed into 64 bits and folded to size_t, so that both
// count where size_t has 32 bits (wasm32, 32-bit ARM) as well as 64.
template <>
struct std::hash<core::Handle> {
  std::size_t operator()(const core::Handle& h) const noexcept {
    std::uint64_t v = (static_cast<std::uint64_t>(h.slot) << 32) | h.gen;
    v ^= v >> 30;
    v *= 0xbf58476d1ce4e5b9ULL;
    v ^= v >> 27;
    v *= 0x94d049bb133111ebULL;
    v ^= v >> 31;
    return static_cast<std::size_t>(v ^ (v >> 32));
  }
};
