// Draw items: the display tree flattened for one frame, in drawing order. An
// item is a visible object that is not a group, or a run — consecutive
// settled siblings of one group, taken as one item. Each carries its device
// transform, its opacity and fingerprints of what it draws, so that the caches
// can tell from one frame to the next what stayed, what changed and what only
// moved by whole pixels (a pan). Nothing here draws: it needs no renderer.
//
// Limits: fingerprints are 64-bit hashes (see scene_signature.h); a
// translation is told apart to 1/4096 of a pixel, and beyond a trillion
// pixels counts as that far.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "fingerprint.h"
#include "settled_runs.h"

namespace sdl2 {

struct DrawItem {
  const core::Object* object = nullptr;  // the object, or the group holding the run
  std::uint32_t first = 0;               // a run: its first member's index in the group
  std::uint32_t count = 0;               // a run: how many members; 0 for an object
  core::Affine world;                    // the object's device transform; a run: its group's
  double alpha = 1;                      // the opacity it is drawn with
  std::uint64_t hash = 0;                // what it draws, where
  std::uint64_t memberKey = 0;           // a run: which objects it holds
  // The fingerprint without the whole pixels of the translation, which are
  // apart: the same `unshifted` and whole pixels moved by (dx, dy) draw the
  // same pixels moved by (dx, dy).
  std::uint64_t unshifted = 0;
  long long pixelX = 0;
  long long pixelY = 0;
  // Set by the draw cache for the frame:
  int run = -1;         // the run texture that draws it, or -1
  bool hidden = false;  // an opaque picture above hides it whole: not drawn
};

// Whether two items are the same thing in two frames (the same object, or a
// run from the same first member of the same group), whatever it draws now.
inline bool sameThing(core::Handle self, std::uint32_t first, const DrawItem& item) {
  return self == item.object->self && first == item.first;
}

// Flattens the display tree, keeping the runs of settled siblings from frame
// to frame (one per display shown).
class Flattener {
 public:
  // The items of the tree under the stage with `toDevice`, into `items`.
  void flatten(const core::Display& display, const core::Affine& toDevice,
               std::vector<DrawItem>& items);

 private:
  void add(const core::Display& display, const core::Object& o, const core::Affine& toDevice,
           double alpha, std::vector<DrawItem>& items);
  // Runs fingerprinted by their members' handles and their children's revisions.
  SettledRuns m_settled{[](Fingerprint& h, const core::Object& m) {
    h.handle(m.self);
    h.num(m.children().revision());
  }};
};

// Grows `box` (device pixels, x0 y0 x1 y1) by what a visible `o` may reach,
// fringes and ends included, placed in its parent by `toDevice`.
void addBounds(const core::Display& display, const core::Object& o, const core::Affine& toDevice,
               double box[4]);
// The same for an object whose own device transform is `world`.
void addBoundsPlaced(const core::Display& display, const core::Object& o, const core::Affine& world,
                     double box[4]);
// The pixels an item may touch, device pixels.
SDL_Rect boxOf(const core::Display& display, const DrawItem& item);

// A line shorter than this along either axis has a small box: its damage is
// that box. (The software renderer's raster of a line starts lower, at
// SoftwarePaths::kLongLine: a cost of drawing, not of damage.)
constexpr double kLongSlantedLine = 96;
// Whether the item is a straight line at least kLongSlantedLine long along
// both axes, and where: its ends and the pixels it may reach on each side.
bool slantedLineOf(const DrawItem& item, core::Point& a, core::Point& b, double& pad);

// Whether the members [first, first + count) of `group` draw in one colour
// (then `colour`, and `pixels`: the device pixels they may touch with the
// group's device transform `world`).
bool oneColourRun(const core::Display& display, const core::Object& group, std::size_t first,
                  std::size_t count, const core::Affine& world, SDL_Color& colour,
                  SDL_Rect& pixels);
// Whether everything `o` draws is of one colour (`colour`, set by the first
// paint found when `have` is false; opacity may differ).
bool oneColour(const core::Display& display, const core::Object& o, bool& have, SDL_Color& colour);

// Whether `o` lies inside `group` (or is it), within 256 levels.
bool isInside(const core::Display& display, const core::Object* o, core::Handle group);

}  // namespace sdl2
