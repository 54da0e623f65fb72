// A short string held once for the whole program: display objects name
// themselves from a small vocabulary ("dot", "segment", "tableLayer"), and
// tens of thousands of them share each name as a four-byte number.
//
// Limits: interned strings are never freed (names are a fixed vocabulary, not
// user text). Interning and reading are thread-safe.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace core {

class Name {
 public:
  Name() = default;
  explicit Name(std::string_view s);
  Name& operator=(std::string_view s) { return *this = Name(s); }
  Name& operator=(const char* s) { return *this = Name(std::string_view(s)); }
  Name& operator=(const std::string& s) { return *this = Name(std::string_view(s)); }

  const std::string& str() const;
  operator const std::string&() const { return str(); }
  const char* c_str() const { return str().c_str(); }
  std::size_t size() const { return str().size(); }
  bool empty() const { return m_id == 0; }

  friend bool operator==(Name a, Name b) { return a.m_id == b.m_id; }
  friend bool operator==(Name a, std::string_view b) { return a.str() == b; }
  friend std::ostream& operator<<(std::ostream& os, Name n) { return os << n.str(); }

 private:
  std::uint32_t m_id = 0;  // 0: the empty string
};

}  // namespace core
