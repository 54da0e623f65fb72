// The scene fingerprint that lets the host skip redrawing an unchanged frame.
#include "scene_signature.h"

#include "settled_runs.h"

namespace sdl2 {

void feedShape(Fingerprint& h, const core::Object& o) {
  h.num(static_cast<std::uint64_t>(o.kind));
  switch (o.kind) {
    case core::Kind::Group:
      return;
    case core::Kind::Picture:
      h.str(o.path());
      h.num(o.width());
      h.num(o.height());
      h.colour(o.tint());
      return;
    case core::Kind::Rect:
      h.num(o.width());
      h.num(o.height());
      h.colour(o.fill());
      h.flag(o.gradient());
      if (o.gradient()) h.colour(o.fill2());
      h.num(o.cornerRadius());
      h.colour(o.strokeColor());
      h.num(o.strokeWidth());
      return;
    case core::Kind::Circle:
      h.num(o.radius());
      h.colour(o.fill());
      h.colour(o.strokeColor());
      h.num(o.strokeWidth());
      return;
    case core::Kind::Line:
      h.colour(o.strokeColor());
      h.num(o.strokeWidth());
      h.num(static_cast<std::uint64_t>(o.points().size()));
      for (const core::Point& p : o.points()) {
        h.num(p.x);
        h.num(p.y);
      }
      return;
    case core::Kind::Text:
      h.str(o.text());
      h.num(static_cast<std::uint64_t>(o.font()));
      h.num(o.fontSize());
      h.num(o.wrapWidth());
      h.num(o.width());
      h.num(o.height());
      h.colour(o.textColor());
      return;
  }
}

namespace {

// One word for the kind, the visibility and which of scale, rotation and
// opacity differ from their defaults; then, when visible, the placement and
// only those. Objects of a sketch have none, so each costs a few words.
// False when the object is hidden (nothing inside it is drawn).
bool feedPlacement(Fingerprint& h, const core::Object& o) {
  const core::ObjectPart* part = o.partIfAny();
  std::uint64_t set = 0;
  if (part) {
    set = (part->xScale != 1 ? 1u : 0u) | (part->yScale != 1 ? 2u : 0u) |
          (part->rotation != 0 ? 4u : 0u) | (part->alpha != 1 ? 8u : 0u);
  }
  h.word(static_cast<std::uint64_t>(o.kind) | (o.visible ? 0x100u : 0u) | set << 9);
  if (!o.visible) return false;
  h.num(o.x);
  h.num(o.y);
  if (set) {
    if (set & 1u) h.num(part->xScale);
    if (set & 2u) h.num(part->yScale);
    if (set & 4u) h.num(part->rotation);
    if (set & 8u) h.num(part->alpha);
  }
  return true;
}

// A settled object: finished work never changes inside, so which object it
// is and which children it holds say all.
void feedSettled(Fingerprint& h, const core::Object& o) {
  if (!feedPlacement(h, o)) return;
  h.handle(o.self);
  h.num(o.children().revision());
}

void feed(Fingerprint& h, const core::Display& d, const core::Object& o, SettledRuns& runs) {
  if (o.settled) {
    feedSettled(h, o);
    return;
  }
  if (!feedPlacement(h, o)) return;
  if (o.kind != core::Kind::Group) {
    feedShape(h, o);
    return;
  }
  // Each run of settled children counts as one word, its fingerprint.
  const core::ChildList& children = o.children();
  h.num(static_cast<std::uint64_t>(children.size()));
  const std::vector<SettledRuns::Run>& settled = runs.of(d, o);
  std::size_t k = 0;
  for (std::size_t i = 0; i < children.size();) {
    if (k < settled.size() && settled[k].first == i) {
      h.word(settled[k].hash);
      i = settled[k].end;
      ++k;
      continue;
    }
    if (const core::Object* child = d.get(children[i])) {
      feed(h, d, *child, runs);
    } else {
      h.num(std::uint64_t{0});
    }
    ++i;
  }
}

}  // namespace

SceneSignature::SceneSignature() : m_runs(feedSettled) {}

std::uint64_t SceneSignature::operator()(const core::Display& display, const core::Letterbox& box,
                                         int drawableWidth, int drawableHeight,
                                         const core::Color& background) {
  Fingerprint h;
  h.num(box.scale);
  h.num(box.offsetX);
  h.num(box.offsetY);
  h.num(static_cast<std::uint64_t>(drawableWidth));
  h.num(static_cast<std::uint64_t>(drawableHeight));
  h.colour(background);
  if (const core::Object* stage = display.get(display.stage())) feed(h, display, *stage, m_runs);
  m_runs.endPass();
  return h.value();
}

std::uint64_t sceneSignature(const core::Display& display, const core::Letterbox& box,
                             int drawableWidth, int drawableHeight, const core::Color& background) {
  SceneSignature fresh;
  return fresh(display, box, drawableWidth, drawableHeight, background);
}

}  // namespace sdl2
