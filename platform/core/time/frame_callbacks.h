// Per-frame callbacks: several at once, each added and removed at any time, also
// from inside a callback. One added during a frame first runs at the next frame;
// one removed during a frame does not run again, even later in that frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace core {

using FrameCallbackId = std::uint64_t;

class FrameCallbacks {
 public:
  FrameCallbackId add(std::function<void()> fn);
  void remove(FrameCallbackId id);  // unknown ids are ignored
  void removeAll();
  bool has(FrameCallbackId id) const;
  void run();  // one frame: every callback in the order added
  std::size_t count() const;

 private:
  struct Entry {
    FrameCallbackId id;
    std::function<void()> fn;
    bool dead = false;
  };
  std::vector<Entry> m_entries;
  FrameCallbackId m_next = 1;
};

}  // namespace core
