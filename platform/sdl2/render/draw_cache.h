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
// Composite: the items below those that change from frame to frame, drawn
// into one opaque texture and copied whole; up to kMaxMoving changing items
// are drawn over it where they lie, and what is new, changed or gone since it
// was drawn is drawn over it clipped, until that is more than drawing it anew.
// A pan (an opaque picture as large as a quarter of the output, and its group
// after it, moved by whole pixels) copies it moved.
//
// Retained frame: when the target holds the frame this cache drew last, each
// item of this frame is matched to the last frame's (by object, run start and
// fingerprint); the places of the ones new, changed or gone (their boxes now
// and then) are the damage, gathered into a few rectangles. When they are a
// small part of the output, each is filled with the background and every item
// that reaches it is drawn again clipped to it (runs from their textures), and
// nothing else is drawn: the one full-size operation left is the caller's copy
// to the window. A run that changed or went, a resize, another background or
// a large damage draw the frame whole, as above. A frame drawn from the
// composite in its place over the last one drawn so (a ball dragged: its
// guides, label and the ball itself change every frame) copies from the
// composite only where the last frame drew over it, not the whole output.
//
// Limits: the composite is up to four times the output's size while the
// content reaches beyond the output (zoomed in). Fingerprints are 64-bit
// hashes (see scene_signature.h).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "damage.h"
#include "display/display.h"
#include "draw_items.h"
#include "last_frame.h"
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
  // What the composite holds of one item.
  struct Slot {
    core::Handle self;
    std::uint32_t first = 0;
    std::uint64_t unshifted = 0;
    long long pixelX = 0;
    long long pixelY = 0;
    bool moving = false;  // not in the texture: drawn over it where it lies each frame
    SDL_Rect box{};       // the pixels it may touch when drawn in, device pixels
  };
  struct Composite {
    SDL_Texture* texture = nullptr;
    int texW = 0;
    int texH = 0;
    bool valid = false;
    std::uint64_t key = 0;
    SDL_Rect area{};       // device pixels when drawn; texture pixel (0, 0) is its corner
    std::size_t end = 0;   // it holds the items below this one
    std::size_t from = 0;  // items from here on may move together (a pan); `end` when none
    SDL_Rect backRect{};   // the pixels the opaque picture under them covers whole
    std::vector<Slot> slots;
    std::vector<std::size_t> beyond;  // slots of the items from `from` on that reach past backRect
    std::uint64_t lastUsed = 0;       // the frame that last drew from it
  };
  // Up to this many items that change from frame to frame are drawn over the
  // composite where they lie; a frame with more draws them above it.
  static constexpr std::size_t kMaxMoving = 16;
  // Drawn over the composite in its place: more items than this (new,
  // changed or gone since it was drawn), or more areas drawn anew than
  // kMaxAreasAnew in the last frame, and it is drawn anew instead.
  static constexpr std::size_t kMaxDrawnOver = 4 * kMaxMoving;
  static constexpr std::size_t kMaxAreasAnew = 8;
  // A composite refused (a text too tall for the output) is not tried again
  // for this many frames.
  static constexpr int kRefusedRestFrames = 30;
  // An item drawn over the composite goes into it once it stayed unchanged
  // this many frames (not one just made, which may be gone again at once).
  static constexpr int kSettledAge = 2;
  // An item drawn over the composite or the pan's backing picture must be
  // smaller than the output's area divided by this.
  static constexpr long long kSmallPart = 4;

  void hideCoveredPictures();
  void drawItem(const DrawItem& item);
  bool prepareBase(std::uint64_t key, std::size_t stable, const core::Color& background);
  // Whether the composite stands in for the items below its end this frame;
  // (dx, dy) is how far its moving part moved since it was drawn.
  bool compositeFits(std::uint64_t key, int& dx, int& dy);
  // Draws the composite anew; false when it cannot stand in for direct drawing.
  bool buildComposite(std::uint64_t key, std::size_t end, std::size_t from, std::size_t backing,
                      const std::vector<bool>& moving, const core::Color& background);
  // What a composite drawn now would hold: the items below `end`, of which
  // those from `from` on move together (a pan) and those in m_moving are drawn
  // over it where they lie.
  struct Plan {
    std::size_t end = 0;
    std::size_t from = 0;
    std::size_t backing = 0;  // the opaque picture under the moving items
    bool pan = false;
  };
  void planComposite(Plan& plan);
  // Draws the composite anew as planned; false when the frame is drawn without it.
  bool rebuildComposite(std::uint64_t key, const Plan& plan, const core::Color& background);
  // Draws the frame's items below `end` (the composite's end this frame) from it.
  void drawComposite(int dx, int dy, std::size_t end, const core::Color& background,
                     std::uint64_t baseKey, std::size_t stable);
  // The same moved by (dx, dy), a pan: below the moving part as without the
  // composite, then the part of the opaque picture that shows, moved.
  void drawCompositeMoved(int dx, int dy, std::size_t end, const core::Color& background,
                          std::uint64_t baseKey, std::size_t stable);
  // Draws into the composite the items drawn on top of it this frame that did
  // not change since the last.
  void takeIntoComposite(const core::Color& background);
  // The last of the items below `end` that is an opaque upright picture
  // covering the area whole (what lies below it does not show there), or 0.
  std::size_t opaqueUnder(const SDL_Rect& area, std::size_t end) const;
  // Draws the items below the composite's end from it (drawn anew first when
  // it no longer fits or would hold more); false when the frame is drawn
  // without it.
  bool drawFromComposite(std::uint64_t key, const core::Color& background, std::size_t stable,
                         std::size_t lastAreasAnew);
  // Keeps where this frame, drawn from the composite in its place, differs
  // from it (m_over), for the next: the items from `from` on are added.
  void keepDrawnOver(std::size_t from);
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
  struct Opaque {
    std::size_t item;
    SDL_FRect rect;
  };
  std::vector<Opaque> m_opaques;  // this frame: the opaque upright pictures, in drawing order
  Composite m_comp;
  LastFrame m_last;                   // the last frame's items, matched to this frame's
  RetainedFrame m_retained;           // what the target holds, and this frame's damage
  std::vector<int> m_slotOf;          // of this frame's items, its slot in the composite or -1
  std::vector<bool> m_moving;         // scratch of rebuildComposite()
  std::vector<SDL_Rect> m_areasAnew;  // scratch of drawComposite()
  std::vector<std::size_t> m_gone;    // this frame: slots of the composite whose items are gone
  std::vector<SDL_Rect>
      m_compositeBoxes;              // this frame: where each item below the composite's end lies
  std::vector<std::size_t> m_onTop;  // scratch of drawComposite()
  std::vector<bool> m_held;          // scratch of takeIntoComposite()
  std::vector<Slot> m_goneSlots;     // scratch of takeIntoComposite()
  std::size_t m_lastAreasAnew = 0;   // areas drawn anew over the composite in the last frame
  std::size_t m_drawnOver = 0;       // this frame: items drawn anew over the composite
  std::size_t m_compEnd = 0;         // this frame: the items below it the composite stands in for
  bool m_drawHidden = false;         // while drawing the composite: covered items are drawn too
  int m_compRest = 0;                // frames to wait before trying a refused composite again
  // While drawing into a cache: the view that must be drawn (device pixels)
  // and the whole pixels added to every position.
  SDL_Rect m_view{};
  int m_shiftX = 0;
  int m_shiftY = 0;

  SDL_Texture* m_base = nullptr;
  int m_baseW = 0;
  int m_baseH = 0;
  std::uint64_t m_baseKey = 0;
  std::uint64_t m_baseUsed = 0;            // the frame that last drew from it
  std::vector<std::uint64_t> m_baseItems;  // fingerprints of the items it holds

  // Adds where the item drawn over the composite may have touched the target
  // (a long slanted line: squares along it) to this frame's m_overNext.
  void addOver(const DrawItem& item, const SDL_Rect& box);
  void addOver(const SDL_Rect& box);
  const core::Color* m_unfilled = nullptr;  // this frame: the background, while not yet covered
  // Where the last frame, drawn from the composite in its place, differs from
  // the composite (what was drawn over it): when the next frame is drawn over
  // that one from the same composite, only these areas are copied from it.
  std::vector<SDL_Rect> m_over;
  bool m_overValid = false;
  std::vector<SDL_Rect> m_overNext;  // this frame's, while drawn
  bool m_overKept = false;           // this frame: m_overNext holds all of it
  bool m_restore = false;            // this frame: the target holds the frame m_over is of
};

}  // namespace sdl2
