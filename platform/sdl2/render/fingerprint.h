// A 64-bit fingerprint of values fed in order (see scene_signature.h for what
// the frame's fingerprint covers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "display/geometry.h"
#include "display/handle.h"

namespace sdl2 {

// A 64-bit hash of the values fed, in the order fed: whole 64-bit words are
// mixed at a time (a multiply and a shift each), bytes of strings one by one.
class Fingerprint {
 public:
  void word(std::uint64_t w) {
    h = (h ^ w) * 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
  }
  void bytes(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, b + i, 8);
      word(w);
    }
    std::uint64_t rest = 0;
    std::memcpy(&rest, b + i, n - i);
    word(rest ^ (static_cast<std::uint64_t>(n - i) << 56));
  }
  void num(double v) {
    if (v == 0) v = 0;  // -0 and +0 draw the same
    std::uint64_t w;
    std::memcpy(&w, &v, sizeof w);
    word(w);
  }
  void num(std::uint64_t v) { word(v); }
  void flag(bool v) { word(v ? 1 : 0); }
  void str(const std::string& s) {
    word(s.size());
    bytes(s.data(), s.size());
  }
  void colour(const core::Color& c) {
    num(c.r);
    num(c.g);
    num(c.b);
    num(c.a);
  }
  void handle(core::Handle x) { word((static_cast<std::uint64_t>(x.slot) << 32) | x.gen); }
  void affine(const core::Affine& m) {
    num(m.a);
    num(m.b);
    num(m.c);
    num(m.d);
    num(m.tx);
    num(m.ty);
  }
  std::uint64_t value() const { return h; }

 private:
  std::uint64_t h = 0xcbf29ce484222325ull;
};

}  // namespace sdl2
