/*
 * Keeps callbacks in the order added and calls the live ones once per run(). Removing only marks
 * an entry dead, so indexes stay valid while run() walks the list, and run() erases the dead
 * entries after its loop. Lookups and counts skip dead entries, so a removal shows at once.
 */
#include "time/frame_callbacks.h"

#include <algorithm>

namespace core {

void FrameCallbacks::removeAll() {
  for (Entry& e : m_entries) e.dead = true;
}

FrameCallbackId FrameCallbacks::add(std::function<void()> fn, Duty duty) {
  m_entries.push_back({m_next, std::move(fn), duty});
  return m_next++;
}

void FrameCallbacks::remove(FrameCallbackId id) {
  for (auto& e : m_entries) {
    if (e.id == id) e.dead = true;
  }
}

bool FrameCallbacks::has(FrameCallbackId id) const {
  return std::any_of(m_entries.begin(), m_entries.end(),
                     [id](const Entry& e) { return e.id == id && !e.dead; });
}

std::size_t FrameCallbacks::count() const {
  return std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.dead; });
}

std::size_t FrameCallbacks::count(Duty duty) const {
  return std::count_if(m_entries.begin(), m_entries.end(),
                       [duty](const Entry& e) { return !e.dead && e.duty == duty; });
}

void FrameCallbacks::run() {
  // Entries added by a callback land at n or later and wait.
  const std::size_t n = m_entries.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (m_entries[i].dead) continue;
    // Index, not reference: a callback may add entries and move the vector.
    std::function<void()>& fn = m_entries[i].fn;
    if (fn) {
      // Keeps the callable alive if its call moves the vector.
      auto copy = fn;
      copy();
    }
  }
  std::erase_if(m_entries, [](const Entry& e) { return e.dead; });
}

}  // namespace core
