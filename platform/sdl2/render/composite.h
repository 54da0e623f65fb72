// The composite: the items at the bottom of the frame, below those that change
// from frame to frame, drawn into one opaque texture that a frame copies whole
// in place of drawing them. It keeps a slot for each item below its end: those
// drawn into it, and up to kMaxMoving that changed when it was drawn (moving),
// which are drawn over it where they lie each frame. Each frame the items are
// matched to the slots in order: every item it holds must still be there,
// unchanged and in its place; new items between them are drawn over it too. One
// drawn over it that lies under an item it holds, and an item it holds that is
// gone, have their area of the output drawn anew, clipped, from the background
// (or the opaque picture under the area) up, one area for each group of them in
// a row; the others are drawn on top as they come. What is drawn on top and
// stays unchanged for kSettledAge frames is then drawn into it in its place,
// and where a gone item was it is drawn anew from what it still holds. It is
// drawn anew for more than kMaxDrawnOver items drawn over it, more than
// kMaxAreasAnew areas in the last frame, changes that moved up, a pan that
// began, or a frame in which nothing changed while items lie above its end (so
// that it holds them). A pan (an opaque picture as large as a kSmallPart-th of
// the output, and the items of its group around it, all moved by the same whole
// pixels) copies the part of the picture that shows, moved, and draws what of
// those items reaches past the picture beside it, clipped to each side. The
// restore list: where a frame drawn from it in place differs from it; while the
// target still holds that frame, the next one copies the composite only there
// instead of whole.
//
// Limits: the texture is the output's size, or up to four times that while the
// pan's picture reaches beyond the output (zoomed in). A composite whose
// texture would differ from the output (a text too tall for the output is drawn
// only in the band on it) is refused and not tried again for kRefusedRestFrames
// frames. An item drawn over it must be smaller than a kSmallPart-th of the
// output; a restore list of more than half the output is not kept (one whole
// copy costs about the same).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "display/display.h"
#include "draw_items.h"
#include "item_painter.h"
#include "last_frame.h"
#include "opaque_pictures.h"
#include "run_textures.h"

namespace sdl2 {

// How an item is drawn onto the current target: the device pixels that must
// be drawn (a run's texture is brought up to date for them), the whole pixels
// added to every position (drawn into a texture whose corner is not the
// output's), and whether items an opaque picture hides are drawn too.
struct ItemView {
  SDL_Rect view{};
  int shiftX = 0;
  int shiftY = 0;
  bool hidden = false;
};

// What the composite asks of the cache it belongs to.
class CompositeHost {
 public:
  // Draws one of the frame's items onto the current target.
  virtual void drawItem(const DrawItem& item, const ItemView& view) = 0;
  // Draws the frame's items below `end` onto the target as without the
  // composite, covering it whole (from the base, or the background up).
  virtual void drawBelow(std::size_t end) = 0;

 protected:
  ~CompositeHost() = default;
};

class Composite {
 public:
  // The frame drawn, as the cache gives it.
  struct Frame {
    const core::Display& display;
    const std::vector<DrawItem>& items;
    const std::vector<Opaque>& opaques;  // in drawing order
    const LastFrame& last;               // matched to the items this frame: changes, ages
    // Of the items: where each lies (device pixels), as the match to the
    // last frame on the target measured it; kEverywhere when not known.
    const std::vector<SDL_Rect>& itemBoxes;
    int outW = 0;
    int outH = 0;
    std::uint64_t number = 0;  // counts the frames drawn
    std::uint64_t key = 0;     // the output's size, the device transform, the background
    core::Color background;
  };
  // What the frame drew with it (all zero or false when it was not drawn from).
  struct Figures {
    bool built = false;          // drawn anew
    bool panned = false;         // copied moved (a pan)
    bool restored = false;       // copied only where the last frame differed from it
    std::size_t composited = 0;  // items shown by copying it
    std::size_t areasAnew = 0;   // areas drawn anew over it
  };

  Composite(ItemPainter& painter, const RunTextures& runs) : m_r(painter), m_runs(runs) {}
  ~Composite() { clear(); }
  Composite(const Composite&) = delete;
  Composite& operator=(const Composite&) = delete;

  // At the start of every frame: whether the target holds the frame the cache
  // drew last, with the same key (only then can the restore list be used).
  void startFrame(bool targetHoldsLast);
  // Draws the frame's items at the bottom from it, drawn anew first when it no
  // longer fits or would hold more; then the target is covered whole. Gives
  // the end of those items, or nothing when the frame is to be drawn without
  // it (the target is then as it was).
  std::optional<std::size_t> draw(const Frame& frame, CompositeHost& host);
  // Frees the texture when no frame drew from it in the kForgetFrames frames
  // before `frame`.
  void forgetUnused(std::uint64_t frame);
  // Frees the texture and forgets what it held.
  void clear();

  // Whether its texture is held.
  bool held() const { return m_tex.texture != nullptr; }
  // This frame's (since startFrame()).
  const Figures& figures() const { return m_figures; }

  static constexpr std::uint64_t kForgetFrames = 120;

 private:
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
  // The texture and what it holds.
  struct Texture {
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
  // This frame's items matched to the slots: set by match(), read by what
  // draws the frame from it after that.
  struct Match {
    std::vector<int> slotOf;        // of each item, its slot or -1
    std::size_t end = 0;            // the items below this one are drawn from it
    std::vector<std::size_t> gone;  // slots held whose items are gone
    std::size_t drawnOver = 0;      // items drawn over it: new, moving or gone
    int dx = 0;                     // how far its moving part moved (a pan)
    int dy = 0;
    std::vector<SDL_Rect> boxes;  // in place: where each item below `end` lies
  };
  // What a composite drawn now would hold: the items below `end`, of which
  // those from `from` on move together (a pan) and those marked `moving` are
  // drawn over it where they lie. Set by plan(), read by rebuild().
  struct Plan {
    std::size_t end = 0;
    std::size_t from = 0;
    std::size_t backing = 0;  // the opaque picture under the moving items
    bool pan = false;
    std::vector<bool> moving;
  };
  // The offset by whole pixels that items moved by together.
  struct Offset {
    bool have = false;
    long long x = 0;
    long long y = 0;
    // Adds one item's; false when it differs from those before.
    bool add(long long ox, long long oy);
  };
  // What drawing over the composite in place does this frame: set by
  // sortDrawnOver(), read by the drawing after it.
  struct Over {
    std::vector<SDL_Rect> areasAnew;  // drawn anew from the background up, clipped
    std::vector<std::size_t> onTop;   // items drawn on top of it as they are
  };

  // Whether the composite stands in for the items below its end this frame
  // (sets m_match).
  bool match(const Frame& f);
  // Walks the items and the slots together; false when an item it holds
  // changed or moved unlike the others. `drawnOverMoving`: something is drawn
  // over its moving part.
  bool matchSlots(const Frame& f, Offset& moved, bool& drawnOverMoving);
  // Whether `item` is held by one of the few slots after `slot`.
  bool heldAhead(const DrawItem& item, std::size_t slot) const;
  // In place: where each item below the end lies; false when one drawn over it
  // is not a small part of the output.
  bool drawnOverIsSmall(const Frame& f);
  // Moved: whether the part of the opaque picture that shows is all in the
  // texture (sets m_match's offset).
  bool panShows(const Frame& f, const Offset& moved, bool drawnOverMoving);

  // What it would hold if drawn now (sets m_plan): a pan when the picture
  // under it and its group moved so, else up to the changes.
  void plan(const Frame& f);
  // Whether the items below `end` moved since the last frame as in a pan:
  // each the same thing in its place of the order and of the same shape,
  // those below `from` unmoved and the others all by the same whole pixels.
  bool panned(const Frame& f, std::size_t from, std::size_t end) const;
  // The first opaque picture as large as a kSmallPart-th of the output, or the
  // number of items.
  std::size_t backingOf(const Frame& f) const;
  // Not a pan: the changed items drawn over it, up to the first that is large,
  // a run or one too many: it ends there.
  void planMoving(const Frame& f);
  // Draws it anew as planned; false when the frame is drawn without it.
  bool rebuild(const Frame& f, CompositeHost& host);
  // Draws the planned items into a texture of the area they need, and their
  // slots; false when SDL has no texture or it would differ from the output.
  bool build(const Frame& f, CompositeHost& host);
  // The pixels it holds when built as planned (sets backRect).
  SDL_Rect areaToHold(const Frame& f);
  // A texture of the area's size; false when SDL has none.
  bool textureFor(const SDL_Rect& area);
  // Where item `i` lies, once drawn into it (a run's texture then knows).
  SDL_Rect boxFor(const Frame& f, std::size_t i) const;
  // Whether the part of `box` on the output is a small part of it.
  static bool isSmall(const Frame& f, const SDL_Rect& box);

  // Draws the items below the match's end from it.
  void drawMatched(const Frame& f, CompositeHost& host);
  // Not moved: the copy, the areas drawn anew over it, the items on top,
  // then what goes into it and the restore list for the next frame.
  void drawInPlace(const Frame& f, CompositeHost& host);
  // Copies it in its place: whole, or where the last frame drew over it.
  void copyInPlace(const Frame& f);
  // Sorts what is drawn over it in place into m_over.
  void sortDrawnOver(const Frame& f);
  // Whether item `i` is drawn over it (it does not hold it in its texture).
  bool drawnOver(std::size_t i) const;
  // Whether an item it holds above item `i` overlaps `box`.
  bool heldAbove(std::size_t i, const SDL_Rect& box) const;
  // One on top that an area drawn anew reaches is drawn with it instead.
  void joinReachedOnTop(const Frame& f);
  // Each area from the background (or the opaque picture under it) up,
  // clipped to it.
  void drawAreasAnew(const Frame& f, CompositeHost& host);
  // A pan: below the moving part as without it, then the part of the opaque
  // picture that shows, moved, then what reaches past it beside it.
  void drawMoved(const Frame& f, CompositeHost& host);
  // The moving items it holds that reach into `clip` beside the picture.
  void drawBeside(const Frame& f, CompositeHost& host, const SDL_Rect& clip);
  // Draws into it the items drawn on top of it this frame that stayed
  // unchanged a while, and draws anew where its gone items were.
  void takeIn(const Frame& f, CompositeHost& host);
  // Inserts the slot of item `i`, not held, after the nearest item below it
  // that has one; `inserted` counts those inserted this frame.
  void insertSlot(std::size_t i, const Slot& sl, std::size_t inserted);
  // Draws its pixels where a gone item was anew from what it still holds.
  void drawGoneAnew(const Frame& f, CompositeHost& host, const Slot& was,
                    std::optional<TargetSwitch>& into);
  // Drops the slot of the gone item `was`.
  void dropSlot(const Slot& was);
  // Draws into the texture from now on (once a frame, when first needed).
  void switchInto(std::optional<TargetSwitch>& into);
  ItemView intoView() const { return ItemView{m_tex.area, -m_tex.area.x, -m_tex.area.y, false}; }

  // Adds where the item drawn over it may have touched the target (a long
  // slanted line: squares along it) to this frame's restore list.
  void addOver(const Frame& f, const DrawItem& item, const SDL_Rect& box);
  void addOver(const Frame& f, const SDL_Rect& box);
  // Keeps this frame's restore list for the next: the items from `from` on
  // are added.
  void keepDrawnOver(const Frame& f, std::size_t from);

  ItemPainter& m_r;
  const RunTextures& m_runs;
  Texture m_tex;
  int m_rest = 0;  // frames to wait before trying a refused composite again
  Figures m_figures;
  std::size_t m_lastAreasAnew = 0;  // areas drawn anew over it in the last frame
  Match m_match;
  Plan m_plan;
  Over m_over;
  std::vector<bool> m_held;       // scratch of takeIn(): items below the end it holds
  std::vector<Slot> m_goneSlots;  // scratch of takeIn()
  // The restore list: where the last frame, drawn from it in its place,
  // differs from it. Valid only for the frame after.
  std::vector<SDL_Rect> m_restoreList;
  bool m_restoreValid = false;
  std::vector<SDL_Rect> m_restoreNext;  // this frame's, while drawn
  bool m_restore = false;  // this frame: the target holds the frame m_restoreList is of
};

}  // namespace sdl2
