// The renderer's caches of finished work, and the choice of how each frame is
// drawn from them (the words are renderer.h's). Each frame the display tree
// is flattened into draw items (draw_items.h); the rules below say which
// cache draws which of them.
//
// Runs: the longest runs are drawn from textures (run_textures.h).
//
// Base: given the colour the target was cleared to, the items below the lowest
// one that changed since the last frame are kept drawn in one opaque texture of
// the output's size. A frame copies it and draws the items above it; items that
// stayed unchanged for a frame are added to it, and a change below its top
// draws it anew from the background up.
//
// Composite: the items below those that change from frame to frame are
// copied from one opaque texture (composite.h); where the target still holds
// the last frame drawn from it, only where that frame drew over it.
//
// Last frame: this frame's items are matched to the record of the last
// frame's (last_frame.h): which are new or changed, for how many frames each
// stayed, and how many at the bottom stayed in place.
//
// Retained frame: when the target holds the frame this cache drew last and
// what changed since is a small part of the output, only that damage is drawn
// over it (retained_frame.h): the one full-size operation left is the
// caller's copy to the window. A run that changed or went, a resize, another
// background or a large damage draw the frame whole, as above.
//
// Limits: fingerprints are 64-bit hashes (see scene_signature.h).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "composite.h"
#include "display/display.h"
#include "draw_items.h"
#include "last_frame.h"
#include "opaque_pictures.h"
#include "retained_frame.h"
#include "run_textures.h"

namespace sdl2 {

class ItemPainter;

class DrawCache {
 public:
  static constexpr std::size_t kMaxRuns = RunTextures::kMaxRuns;
  static constexpr std::uint64_t kForgetFrames = 120;

  struct Stats {
    std::size_t items = 0;           // draw items of the frame
    std::size_t fromBase = 0;        // of them, shown by copying the base texture
    std::size_t drawn = 0;           // items drawn (onto the target or into the base)
    std::size_t runsRasterised = 0;  // runs drawn anew into their texture
    std::size_t runsExtended = 0;    // runs that had members added to their texture
    std::size_t runTextures = 0;     // run textures held after the frame
    std::size_t runPixels = 0;       // the pixels of those textures
    std::size_t covered = 0;         // opaque pictures not drawn: one above covers them
    std::size_t composited = 0;      // items shown by copying the composite texture
    std::size_t dirty = 0;           // areas of the composite drawn anew over it
    bool compositeBuilt = false;     // the composite was drawn anew this frame
    bool panned = false;             // the composite was copied moved (a pan)
    bool restored = false;           // copied only where the last frame differed from it
    bool compositeHeld = false;      // the composite's texture is held after the frame
    bool baseHeld = false;           // the base's texture is held after the frame
    bool retained = false;           // only the damage was drawn, over the last frame
    std::size_t damaged = 0;         // of it, the rectangles drawn anew
  };
  // What the target holds when draw() is given a background.
  enum class Target {
    Filled,    // just filled with the background
    Unfilled,  // anything: the frame covers it whole
    Retained,  // the frame this cache drew last with a background, not Filled
  };
  Stats stats;
  // Which way the last frame was drawn (the figures of `stats` sorted into one).
  enum class Way {
    Whole,          // drawn whole: from the background or the base up
    OverLast,       // over the last frame: only where it changed (stats.retained)
    FromComposite,  // copied from the composite in its place, changes drawn over it
    AreasAnew,      // the same, with areas of it drawn anew from the background up
    Panned,         // copied from the composite moved (a pan)
  };
  Way lastWay() const { return m_way; }
  // A word for the way ("whole", "over-last", "composite", "areas-anew", "panned").
  static const char* wayName(Way way);

  explicit DrawCache(ItemPainter& painter) : m_r(painter) {}
  ~DrawCache();
  DrawCache(const DrawCache&) = delete;
  DrawCache& operator=(const DrawCache&) = delete;

  // Draws the tree under the stage onto the current target; `background`, when
  // given, is what the target was just filled with (the base needs it).
  void draw(const core::Display& display, const core::Affine& toDevice,
            const core::Color* background, Target target = Target::Filled);

  // Frees every texture and forgets what they held.
  void clear();
  // Forgets what the last frame drew (the target was drawn on otherwise).
  void forgetDrawn() { m_retained.forget(); }

 private:
  // What the composite draws through in one frame.
  class ForComposite;

  // Step 1 of draw(): the frame's items, the hidden ones, the run textures.
  void startFrame(const core::Display& display, const core::Affine& toDevice);
  // What the target and the caches' textures must have been drawn with to be
  // drawn over or copied: the output's size, the transform, the background.
  std::uint64_t keyOf(const core::Affine& toDevice, const core::Color& background) const;
  // Draws the damage over the last frame; gives the end of the items drawn (all).
  std::size_t drawOverLast(const core::Color& background);
  // Draws the bottom of a frame drawn whole: from the composite or the base,
  // or the target filled; gives the end of the items drawn.
  std::size_t drawBottom(std::uint64_t key, std::size_t stable, const core::Color& background);
  // Step 5 of draw(): what the next frame is matched to; frees unused textures.
  void keepForNext(const core::Color* background, std::uint64_t key, bool overLast);
  void hideCoveredPictures();
  // Draws one item onto the current target as `view` says; without one, onto
  // the target in the output.
  void drawItem(const DrawItem& item, const ItemView& view);
  void drawItem(const DrawItem& item) { drawItem(item, m_view); }
  bool prepareBase(std::uint64_t key, std::size_t stable, const core::Color& background);
  // Draws the items at the bottom from the composite; gives their end, or
  // nothing when the frame is drawn without it.
  std::optional<std::size_t> drawFromComposite(std::uint64_t key, const core::Color& background,
                                               std::size_t stable);
  // The items below `end` as without the composite (below a pan's picture):
  // from the base, or the background up.
  void drawBelowComposite(std::uint64_t key, std::size_t stable, const core::Color& background,
                          std::size_t end);
  // The way the frame was drawn and the run textures' figures, into stats.
  void sumUp();
  // Fills the target with the background when nothing covered it yet.
  void fillUnfilled();
  // Frees the composite and the base when no frame drew from them for a while.
  void forgetUnused();

  ItemPainter& m_r;
  Way m_way = Way::Whole;
  SDL_Renderer* m_sdl = nullptr;
  const core::Display* m_display = nullptr;
  int m_outW = 0;
  int m_outH = 0;
  std::uint64_t m_frame = 0;
  std::vector<DrawItem> m_items;
  Flattener m_flattener;
  RunTextures m_runTextures{m_r};
  std::vector<Opaque> m_opaques;  // this frame: the opaque upright pictures, in drawing order
  LastFrame m_last;               // the last frame's items, matched to this frame's
  RetainedFrame m_retained;       // what the target holds, and this frame's damage
  Composite m_composite{m_r, m_runTextures};
  ItemView m_view;  // drawing onto the target: the output, nothing added

  SDL_Texture* m_base = nullptr;
  int m_baseW = 0;
  int m_baseH = 0;
  std::uint64_t m_baseKey = 0;
  std::uint64_t m_baseUsed = 0;            // the frame that last drew from it
  std::vector<std::uint64_t> m_baseItems;  // fingerprints of the items it holds

  const core::Color* m_unfilled = nullptr;  // this frame: the background, while not yet covered
};

}  // namespace sdl2
