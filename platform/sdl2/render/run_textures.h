// Run textures: the runs with the most members (draw_items.h) drawn from
// textures. A run is rasterised once with its group's device transform and
// opacity, over what its members cover, as far as half the output's size
// beyond the output on each side; while the transform only moves by whole
// pixels (a pan) within that reach, it is drawn from there; while members are
// only added at its end, only they are drawn into it; any other change
// rasterises it anew. Members added beyond what the texture holds draw it anew
// too, grown to what it held and they cover and an eighth of the output more
// on each side (never more than the output and what the members cover), so
// that the next ones nearby fit; drawn anew in the same view it keeps what it
// held. The texture is first cleared to the run's one colour at zero opacity
// and composited once, as a run is drawn without the cache
// (ItemPainter::drawRunOf); a run whose members draw in more than one colour
// (pictures, text, gradients, mixed paints) is drawn member by member instead.
//
// Limits: kMaxRuns textures; those not drawn for kForgetFrames frames are
// freed. A pan by a fraction of a pixel, or beyond the reach of a texture,
// rasterises it anew; a texture is up to four times the output's size while
// the content reaches beyond the output (zoomed in).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display.h"
#include "draw_items.h"
#include "item_painter.h"

namespace sdl2 {

struct RunTexture {
  SDL_Texture* texture = nullptr;
  int texW = 0;
  int texH = 0;
  bool valid = false;
  bool mixed = false;  // members of several colours: drawn member by member
  core::Handle group;
  std::vector<core::Handle> members;  // as rasterised, with their children's revisions
  std::vector<std::uint64_t> revisions;
  std::uint64_t memberKey = 0;  // DrawItem::memberKey of a run of just these members
  core::Affine world;           // the group's device transform when rasterised
  double alpha = 0;
  int outW = 0;
  int outH = 0;
  SDL_Color colour{};
  bool haveColour = false;
  // In the output's pixels as they were when rasterised: what the texture
  // holds (its pixel (0, 0) is the area's corner) and what the members cover.
  SDL_Rect area{};
  SDL_Rect content{};
  int dx = 0;  // whole pixels the members moved since (a pan)
  int dy = 0;
  std::uint64_t lastUsed = 0;
  // Brought up to date this frame for an item and view: drawn again (an
  // area drawn anew) it needs no second look.
  std::uint64_t preparedHash = 0;
  SDL_Rect preparedView{};
  bool prepared = false;
};

class RunTextures {
 public:
  static constexpr std::size_t kMaxRuns = 4;
  static constexpr std::uint64_t kForgetFrames = 120;
  // The frame they are drawn in.
  struct Frame {
    const core::Display* display = nullptr;
    int outW = 0;
    int outH = 0;
    std::uint64_t number = 0;
  };

  explicit RunTextures(ItemPainter& painter) : m_r(painter) {}
  ~RunTextures() { clear(); }
  RunTextures(const RunTextures&) = delete;
  RunTextures& operator=(const RunTextures&) = delete;

  // Frees every texture and forgets what they held.
  void clear();
  // At the start of a frame: gives the longest runs among `items` a texture
  // each (DrawItem::run), first those that already hold the same run (same
  // group, same first member), then the least recently used; frees the ones
  // not used for a while.
  void assign(std::vector<DrawItem>& items, const Frame& frame);
  // Brings the item's texture up to date for `view` (device pixels that must
  // be drawn); false when the run is drawn member by member. Once a frame for
  // the same item and view.
  bool prepare(const DrawItem& item, const SDL_Rect& view);
  // Copies the item's texture where its members lie, the part within `view`
  // and the clip, moved by (shiftX, shiftY) whole pixels.
  void draw(const DrawItem& item, const SDL_Rect& view, int shiftX, int shiftY);
  // The texture that draws the item (DrawItem::run is set).
  const RunTexture& of(const DrawItem& item) const {
    return m_runs[static_cast<std::size_t>(item.run)];
  }
  // Whether the texture's members fall on the same pixels drawn for `item`,
  // moved by whole ones.
  bool matches(const RunTexture& run, const DrawItem& item) const;
  // The textures held and their pixels.
  void sumUp(std::size_t& textures, std::size_t& pixels) const;

  std::size_t rasterised = 0;  // this frame: runs drawn anew into their texture
  std::size_t extended = 0;    // this frame: runs that had members added

 private:
  bool bringUpToDate(RunTexture& run, const DrawItem& item, const SDL_Rect& view);
  // Whether the run's texture still holds its first members as they are, to
  // be copied moved by (run.dx, run.dy), which it sets; `kept` is what of the
  // texture a raster drawn anew in the same view may keep.
  bool stillHolds(RunTexture& run, const DrawItem& item, const SDL_Rect& view,
                  SDL_Rect& kept) const;
  // Draws the members it does not hold into the texture (`same`: it holds the
  // first ones), or the whole run anew when they do not fit in it; false when
  // the run is to be drawn as shapes.
  bool addMembers(RunTexture& run, const DrawItem& item, const SDL_Rect& view, bool same,
                  const SDL_Rect& kept);
  // `kept`: what the run's texture held, in this frame's pixels, when it is
  // drawn anew in the same view; empty otherwise.
  bool rasterise(RunTexture& run, const DrawItem& item, const SDL_Rect& kept);
  // The pixels a run's texture holds, given what its members cover.
  SDL_Rect rasterArea(const SDL_Rect& content, const SDL_Rect& kept) const;
  // `world` places the members in the output's pixels; the texture's pixel
  // (0, 0) is the output's pixel `origin`.
  void drawMembers(const DrawItem& item, std::size_t from, const core::Affine& world,
                   SDL_Point origin);

  ItemPainter& m_r;
  Frame m_frame;
  std::vector<std::size_t> m_runItems;  // scratch of assign()
  RunTexture m_runs[kMaxRuns];
};

}  // namespace sdl2
