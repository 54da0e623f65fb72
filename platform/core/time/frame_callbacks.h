// Per-frame callbacks: several at once, each added and removed at any time, also
// from inside a callback. One added during a frame first runs at the next frame;
// one removed during a frame does not run again, even later in that frame.
// Each has a duty (duty.h): a follower runs every frame like the others, but a
// loop at rest may stop running frames for it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "time/duty.h"

namespace core {

using FrameCallbackId = std::uint64_t;

class FrameCallbacks {
 public:
  FrameCallbackId add(std::function<void()> fn, Duty duty = Duty::Always);
  void remove(FrameCallbackId id);  // unknown ids are ignored
  void removeAll();
  bool has(FrameCallbackId id) const;
  void run();  // one frame: every callback in the order added
  std::size_t count() const;
  std::size_t count(Duty duty) const;  // the live callbacks of that duty

 private:
  struct Entry {
    FrameCallbackId id;
    std::function<void()> fn;
    Duty duty = Duty::Always;
    bool dead = false;
  };
  std::vector<Entry> m_entries;
  FrameCallbackId m_next = 1;
};

}  // namespace core
