// The retained frame: what the target holds after a frame drawn with a
// background, as a record of that frame's draw items, each with the device
// pixels it may touch (a long slanted straight line: its ends and reach, so
// that its damage is pieces along it rather than its box). The next frame's
// items are matched to the record in order (findAhead); the places of the ones
// new, changed or gone, where they lay and where they lie, are the damage.
// When the damage is worth drawing (damage.h), each of its rectangles is drawn
// anew clipped to it, from the background or the opaque picture under it up
// through every item that reaches it, and the new items that nothing drawn
// after them reaches are drawn on top as they are; nothing else is drawn. A
// run that changed or went draws the frame whole: its place is known only
// roughly. After a frame drawn without a background the target holds none of
// the record, but it stays: the next frame still takes from it the boxes of
// the items that did not change.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "damage.h"
#include "display/display.h"
#include "draw_items.h"
#include "item_painter.h"
#include "run_textures.h"

namespace sdl2 {

class RetainedFrame {
 public:
  // More new items on top than this, and they are damage like the rest.
  static constexpr std::size_t kMaxOnTop = 64;

  // Whether the target holds a frame kept with `key` (the fingerprint of the
  // output's size, the transform and the background).
  bool holds(std::uint64_t key) const { return m_valid && m_key == key; }
  // Whether the last frame was drawn over the one before (drawDamage()).
  bool lastDrawnOverLast() const { return m_overLast; }

  // Matches this frame's `items` (of `display`, on an output of `outW` ×
  // `outH`) to the record: where each lies (boxes()) and the damage. False
  // when the frame is to be drawn whole: the target holds no frame of `key`,
  // a run is new, changed or gone, or the damage is not worth drawing.
  bool findDamage(const core::Display& display, const std::vector<DrawItem>& items,
                  std::uint64_t key, int outW, int outH);
  // This frame's: where each item lies (device pixels it may touch; a new or
  // changed run: kEverywhere). Set by findDamage().
  const std::vector<SDL_Rect>& boxes() const { return m_boxes; }

  // What drawing the damage asks of the cache: the last item below `area`
  // that covers it whole opaquely (0 when none), and drawing one item.
  using OpaqueUnder = std::function<std::size_t(const SDL_Rect& area)>;
  using DrawOne = std::function<void(const DrawItem& item)>;
  // Draws the damage found by findDamage() over the last frame through
  // `painter`; returns how many rectangles were drawn anew.
  std::size_t drawDamage(ItemPainter& painter, const std::vector<DrawItem>& items,
                         const core::Color& background, const OpaqueUnder& opaqueUnder,
                         const DrawOne& drawOne) const;

  // Keeps this frame's items, with their boxes, as what the target holds; a
  // run drawn from its texture in frame `frame` takes the texture's box.
  // `overLast`: the frame was drawn over the last one.
  void keep(const std::vector<DrawItem>& items, std::uint64_t key, const RunTextures& runs,
            std::uint64_t frame, bool overLast);
  // After a frame drawn without a background: the target holds no frame kept.
  void keepNone() {
    m_valid = false;
    m_overLast = false;
  }
  // The target was drawn on otherwise: it no longer holds the frame kept.
  void forget() { m_valid = false; }
  // Forgets the record too.
  void clear() {
    m_drawn.clear();
    m_valid = false;
  }

 private:
  // One item of the frame as drawn onto the target.
  struct Drawn {
    core::Handle self;
    std::uint32_t first = 0;
    bool run = false;
    std::uint64_t hash = 0;
    SDL_Rect box{};  // device pixels it may touch
    // A long slanted straight line: its ends and the pixels it may reach on
    // each side, device pixels.
    bool along = false;
    core::Point a, b;
    double pad = 0;
  };
  // Matches the items to the record: their boxes, and with `ok` the damage of
  // those changed or gone; new items go to m_onTop. False when a run is new,
  // changed or gone (or `ok` was false).
  bool matchDrawn(const core::Display& display, const std::vector<DrawItem>& items, bool ok);
  // Adds where an item of the record lay to the damage; a run makes `ok` false.
  void addGone(const Drawn& was, bool& ok);
  // Adds where item `i` lies now to the damage.
  void addNow(const std::vector<DrawItem>& items, std::size_t i);
  // Moves into the damage each new item on top that the damage or an item
  // drawn after it reaches, until none does.
  void settleOnTop(const std::vector<DrawItem>& items);
  // Whether the damage, or an item after it other than the new ones on top,
  // reaches the new item m_onTop[k].
  bool reachedAfter(std::size_t k) const;

  std::vector<Drawn> m_drawn;
  std::uint64_t m_key = 0;
  bool m_valid = false;     // the target holds the frame m_drawn records
  bool m_overLast = false;  // that frame was drawn over the one before
  // This frame's, set by findDamage() and read by the rest of the frame.
  std::vector<SDL_Rect> m_boxes;
  Damage m_damage;
  std::vector<std::size_t> m_onTop;  // new items drawn over the last frame as they are
};

}  // namespace sdl2
