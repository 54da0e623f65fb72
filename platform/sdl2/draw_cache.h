// The renderer's caches of finished work (see renderer.h for what they are for).
//
// Each frame the display tree is flattened into draw items, in drawing order:
// a visible object that is not a group, or a run — consecutive settled siblings
// of one group, taken as one item. Each item carries its device transform, its
// opacity and a fingerprint of what it draws (a run: of which objects it holds).
//
// Runs: the four runs with the most members are drawn from textures. A run is
// rasterised once with its group's device transform and opacity, over the
// output and what the members reach beyond it up to half the output's size on
// each side; while the transform only moves by whole pixels (a pan) within that
// reach, it is drawn from there; while members are only added at its end, only
// they are drawn into it; any other change rasterises it anew. The texture is
// first cleared to the run's one colour at zero opacity, so that compositing it
// gives what drawing the members one by one gives; a run whose members draw in
// more than one colour (pictures, text, gradients, mixed paints) is drawn member
// by member instead. Textures of runs not drawn for kForgetFrames frames are
// freed.
//
// Base: given the colour the target was cleared to, the items below the lowest
// one that changed since the last frame are kept drawn in one opaque texture of
// the output's size. A frame copies it and draws the items above it; items that
// stayed unchanged for a frame are added to it, and a change below its top
// draws it anew from the background up.
//
// Limits: a pan by a fraction of a pixel, or beyond the reach of a run's
// texture, rasterises it anew; a run's texture is up to four times the output's
// size while the content reaches beyond the output (zoomed in). Fingerprints
// are 64-bit hashes (see scene_signature.h).
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/display.h"

namespace sdl2 {

class Renderer;

class DrawCache {
 public:
  static constexpr std::size_t kMaxRuns = 4;
  static constexpr std::uint64_t kForgetFrames = 120;

  struct Stats {
    std::size_t items = 0;           // draw items of the frame
    std::size_t fromBase = 0;        // of them, shown by copying the base texture
    std::size_t drawn = 0;           // items drawn (onto the target or into the base)
    std::size_t runsRasterised = 0;  // runs drawn anew into their texture
    std::size_t runsExtended = 0;    // runs that had members added to their texture
    std::size_t runTextures = 0;     // run textures held after the frame
    std::size_t covered = 0;         // opaque pictures not drawn: one above covers them
  };
  Stats stats;

  explicit DrawCache(Renderer& renderer) : m_r(renderer) {}
  ~DrawCache();
  DrawCache(const DrawCache&) = delete;
  DrawCache& operator=(const DrawCache&) = delete;

  // Draws the tree under the stage onto the current target; `background`, when
  // given, is what the target was just filled with (the base needs it).
  void draw(const core::Display& display, const core::Affine& toDevice,
            const core::Color* background);

  // Frees every texture and forgets what they held.
  void clear();

 private:
  struct Item {
    const core::Object* object = nullptr;  // the object, or the group holding the run
    std::uint32_t first = 0;               // a run: its first member's index in the group
    std::uint32_t count = 0;               // a run: its members; 0 for an object
    core::Affine world;                    // the object's device transform; a run: its group's
    double alpha = 1;                      // the opacity it is drawn with
    std::uint64_t hash = 0;
    int run = -1;          // the run texture that draws it, or -1
    bool covered = false;  // an opaque picture covers it whole: not drawn
  };
  struct Run {
    SDL_Texture* texture = nullptr;
    int texW = 0;
    int texH = 0;
    bool valid = false;
    bool mixed = false;  // members of several colours: drawn member by member
    core::Handle group;
    std::vector<core::Handle> members;  // as rasterised, with their children's revisions
    std::vector<std::uint64_t> revisions;
    core::Affine world;  // the group's device transform when rasterised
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
  };

  void plan(const core::Object& o, const core::Affine& toDevice, double alpha);
  void assignRuns();
  void skipCovered();
  void drawItem(const Item& item);
  // Brings the run's texture up to date with the item; false when the run is
  // drawn member by member.
  bool prepareRun(Run& run, const Item& item);
  bool runMatches(const Run& run, const Item& item) const;
  bool rasterise(Run& run, const Item& item);
  void drawRun(const Run& run);
  void drawMembers(const Item& item, std::size_t from, const core::Affine& world);
  bool prepareBase(std::uint64_t key, std::size_t stable, const core::Color& background);

  Renderer& m_r;
  SDL_Renderer* m_sdl = nullptr;
  const core::Display* m_display = nullptr;
  int m_outW = 0;
  int m_outH = 0;
  std::uint64_t m_frame = 0;
  std::vector<Item> m_items;
  std::vector<std::uint64_t> m_previous;  // item fingerprints of the last frame
  std::vector<std::size_t> m_runItems;
  struct Cover {
    std::size_t item;
    SDL_FRect rect;
  };
  std::vector<Cover> m_covers;  // scratch of skipCovered()
  Run m_runs[kMaxRuns];

  SDL_Texture* m_base = nullptr;
  int m_baseW = 0;
  int m_baseH = 0;
  std::uint64_t m_baseKey = 0;
  std::vector<std::uint64_t> m_baseItems;  // fingerprints of the items it holds
};

}  // namespace sdl2
