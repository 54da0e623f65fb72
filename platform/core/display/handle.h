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

template <>
struct std::hash<core::Handle> {
  std::size_t operator()(const core::Handle& h) const noexcept {
    return (static_cast<std::size_t>(h.slot) << 32) ^ h.gen;
  }
};
