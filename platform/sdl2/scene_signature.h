// A fingerprint of everything a frame's drawing depends on: every property the
// renderer reads of every object it would draw (hidden subtrees count as hidden
// only), the letterbox, the drawable size and the background. The host redraws
// the frame texture only when the fingerprint changes, so an idle screen costs
// one copy to the window a frame instead of a full redraw.
//
// Limits: a 64-bit hash; a collision (about one in 2^64 per change) would leave
// one frame stale until the next change. Walking the tree costs time linear in
// the objects and line points, far below drawing them.
#pragma once

#include <cstdint>

#include "content_area.h"
#include "display/display.h"

namespace sdl2 {

std::uint64_t sceneSignature(const core::Display& display, const core::Letterbox& box,
                             int drawableWidth, int drawableHeight, const core::Color& background);

}  // namespace sdl2
