// A fingerprint of everything a frame's drawing depends on: every property the
// renderer reads of every object it would draw (hidden subtrees count as hidden
// only), the letterbox, the drawable size and the background. The host redraws
// the frame texture only when the fingerprint changes, so an idle screen costs
// one copy to the window a frame instead of a full redraw.
//
// A settled object (core::Object::settled) counts by its placement, its handle
// and its children's revision only, not by what lies inside it: finished work
// costs the walk nothing however much of it there is. A run of settled
// siblings counts by one fingerprint of theirs, which a SceneSignature keeps
// from frame to frame while no settled object changed (see settled_runs.h): a
// sketch of thousands of finished strokes costs the walk one step.
//
// Limits: a 64-bit hash; a collision (about one in 2^64 per change) would leave
// one frame stale until the next change. Walking the tree costs time linear in
// the unsettled objects, line points and runs of settled ones, far below
// drawing them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "content_area.h"
#include "display/display.h"
#include "fingerprint.h"
#include "settled_runs.h"

namespace sdl2 {

// What a drawn object shows in its own coordinates: its kind and the properties
// of that kind (not its placement, opacity, visibility or children).
void feedShape(Fingerprint& h, const core::Object& o);

// The fingerprint, walked with the runs of settled siblings kept from the last
// call (one per display shown: what it keeps is checked, never trusted).
class SceneSignature {
 public:
  SceneSignature();
  std::uint64_t operator()(const core::Display& display, const core::Letterbox& box,
                           int drawableWidth, int drawableHeight, const core::Color& background);
  // Settled members fingerprinted so far (see SettledRuns::membersFed).
  std::size_t membersFed() const { return m_runs.membersFed(); }

 private:
  SettledRuns m_runs;
};

// The same fingerprint from nothing kept: every settled member is visited.
std::uint64_t sceneSignature(const core::Display& display, const core::Letterbox& box,
                             int drawableWidth, int drawableHeight, const core::Color& background);

}  // namespace sdl2
