#include "display/name.h"

#include <deque>
#include <mutex>
#include <unordered_map>

namespace core {

namespace {

// Strings by number; a deque never moves what it holds, so a reference to a
// string stays good while others are added.
struct Table {
  std::mutex mutex;
  std::deque<std::string> strings{std::string()};
  std::unordered_map<std::string_view, std::uint32_t> ids;
};

Table& table() {
  static Table* t = new Table();  // outlives every static that holds a Name
  return *t;
}

}  // namespace

Name::Name(std::string_view s) {
  if (s.empty()) return;
  Table& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  auto it = t.ids.find(s);
  if (it != t.ids.end()) {
    m_id = it->second;
    return;
  }
  t.strings.emplace_back(s);
  m_id = static_cast<std::uint32_t>(t.strings.size() - 1);
  t.ids.emplace(t.strings.back(), m_id);
}

const std::string& Name::str() const {
  Table& t = table();
  if (m_id == 0) return t.strings.front();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.strings[m_id];
}

}  // namespace core
