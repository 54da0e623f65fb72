// The scene fingerprint that lets the host skip redrawing an unchanged frame.
#include "scene_signature.h"

#include <cstring>
#include <string>

namespace sdl2 {

namespace {

// FNV-1a over the bytes of each value, in the order fed.
class Hash {
 public:
  // The bytes go in as they lie in memory, so a signature is only comparable with one made on the
  // same kind of machine. The multiplication is meant to wrap modulo 2^64.
  void bytes(const void* p, std::size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < n; ++i) {
      h ^= b[i];
      h *= 0x100000001b3ull;
    }
  }
  // Equal numbers must have equal bytes here, and the two zeros differ in their sign bit. Callers
  // cast enums, flags and ints to std::uint64_t because a plain int would be ambiguous between the
  // two overloads.
  void num(double v) {
    if (v == 0) v = 0;  // -0 and +0 draw the same
    bytes(&v, sizeof v);
  }
  void num(std::uint64_t v) { bytes(&v, sizeof v); }
  void flag(bool v) { num(static_cast<std::uint64_t>(v)); }
  // The length goes first so that the end of the string cannot be confused with the value fed
  // after it.
  void str(const std::string& s) {
    num(static_cast<std::uint64_t>(s.size()));
    bytes(s.data(), s.size());
  }
  void colour(const core::Color& c) {
    num(c.r);
    num(c.g);
    num(c.b);
    num(c.a);
  }
  std::uint64_t h = 0xcbf29ce484222325ull;
};

// Walks depth first, in drawing order, so restacking siblings changes the result. A drawn property
// left out here would leave a stale picture on screen when it changes. A kind without a case below
// would count only by its placement and opacity.
void feed(Hash& h, const core::Display& d, const core::Object& o) {
  h.num(static_cast<std::uint64_t>(o.kind));
  h.flag(o.visible);
  if (!o.visible) return;  // nothing inside a hidden object is drawn
  h.num(o.x);
  h.num(o.y);
  h.num(o.xScale);
  h.num(o.yScale);
  h.num(o.rotation);
  h.num(o.alpha);
  switch (o.kind) {
    case core::Kind::Group:
      // The count marks where the group ends: a group of A followed by a sibling B feeds 1, a
      // group of A and B feeds 2.
      h.num(static_cast<std::uint64_t>(o.children.size()));
      for (const core::Handle& c : o.children) {
        if (const core::Object* child = d.get(c)) {
          feed(h, d, *child);
        } else {
          h.num(std::uint64_t{0});
        }
      }
      return;
    case core::Kind::Picture:
      h.str(o.path);
      h.num(o.width);
      h.num(o.height);
      h.colour(o.tint);
      return;
    case core::Kind::Rect:
      h.num(o.width);
      h.num(o.height);
      h.colour(o.fill);
      h.flag(o.gradient);
      if (o.gradient) h.colour(o.fill2);
      h.num(o.cornerRadius);
      h.colour(o.strokeColor);
      h.num(o.strokeWidth);
      return;
    case core::Kind::Circle:
      h.num(o.radius);
      h.colour(o.fill);
      h.colour(o.strokeColor);
      h.num(o.strokeWidth);
      return;
    case core::Kind::Line:
      h.colour(o.strokeColor);
      h.num(o.strokeWidth);
      h.num(static_cast<std::uint64_t>(o.points.size()));
      for (const core::Point& p : o.points) {
        h.num(p.x);
        h.num(p.y);
      }
      return;
    case core::Kind::Text:
      h.str(o.text);
      h.num(static_cast<std::uint64_t>(o.font));
      h.num(o.fontSize);
      h.num(o.wrapWidth);
      h.num(o.width);
      h.num(o.height);
      h.colour(o.textColor);
      return;
  }
}

}  // namespace

// Without a stage the result still covers the letterbox, size and background.
std::uint64_t sceneSignature(const core::Display& display, const core::Letterbox& box,
                             int drawableWidth, int drawableHeight, const core::Color& background) {
  Hash h;
  h.num(box.scale);
  h.num(box.offsetX);
  h.num(box.offsetY);
  h.num(static_cast<std::uint64_t>(drawableWidth));
  h.num(static_cast<std::uint64_t>(drawableHeight));
  h.colour(background);
  if (const core::Object* stage = display.get(display.stage())) feed(h, display, *stage);
  return h.h;
}

}  // namespace sdl2
