// Drawing into textures. TargetClip: the render target and the clip set for it. SDL drops the clip
// when the target changes; here a clip belongs to the target it was set for: drawing into another
// one (a cache's texture, a scratch layer) is not limited by it, and switching back sets it again.
// TargetSwitch is the one way the renderer and its caches draw into a texture and come back.
// ScratchLayer: a texture kept at least the output's size, drawn into and composited within a
// frame. Opaque targets: the caches' textures that are copied whole onto the target.
#pragma once

#include <SDL.h>

#include "sdl_colour.h"

namespace sdl2 {

class TargetClip {
 public:
  explicit TargetClip(SDL_Renderer* renderer) : m_sdl(renderer) {}

  // Drawing into the current target limited to `clip` (its pixels), or not
  // limited (nullptr).
  void set(const SDL_Rect* clip) {
    m_on = clip != nullptr;
    if (clip) m_clip = *clip;
    m_target = SDL_GetRenderTarget(m_sdl);
    SDL_RenderSetClipRect(m_sdl, clip);
  }
  // The clip of the current target, or null when it has none.
  const SDL_Rect* active() const {
    return m_on && SDL_GetRenderTarget(m_sdl) == m_target ? &m_clip : nullptr;
  }
  // Makes `target` the render target again after drawing elsewhere, with the
  // clip set for it and the BLEND draw mode that untextured geometry needs.
  void returnTo(SDL_Texture* target) {
    SDL_SetRenderTarget(m_sdl, target);
    if (m_on && target == m_target) SDL_RenderSetClipRect(m_sdl, &m_clip);
    SDL_SetRenderDrawBlendMode(m_sdl, SDL_BLENDMODE_BLEND);
  }

 private:
  SDL_Renderer* m_sdl;
  bool m_on = false;
  SDL_Rect m_clip{};
  SDL_Texture* m_target = nullptr;  // the target m_clip was set for
};

// Draws into `texture` from construction on; back() (or the end of its scope)
// makes the target that was current before current again, with its clip.
class TargetSwitch {
 public:
  TargetSwitch(SDL_Renderer* renderer, TargetClip& clip, SDL_Texture* texture)
      : m_clip(clip), m_previous(SDL_GetRenderTarget(renderer)) {
    m_ok = texture && SDL_SetRenderTarget(renderer, texture) == 0;
  }
  ~TargetSwitch() { back(); }
  TargetSwitch(const TargetSwitch&) = delete;
  TargetSwitch& operator=(const TargetSwitch&) = delete;

  // Whether the texture became the target (false: no texture, or SDL refused).
  bool ok() const { return m_ok; }
  // Back to the previous target now; later calls do nothing.
  void back() {
    if (m_done) return;
    m_done = true;
    m_clip.returnTo(m_previous);
  }

 private:
  TargetClip& m_clip;
  SDL_Texture* m_previous;
  bool m_ok = false;
  bool m_done = false;
};

// A scratch texture with alpha, grown to the size asked for and kept.
struct ScratchLayer {
  SDL_Texture* texture = nullptr;
  int w = 0;
  int h = 0;

  ScratchLayer() = default;
  ~ScratchLayer() {
    if (texture) SDL_DestroyTexture(texture);
  }
  ScratchLayer(const ScratchLayer&) = delete;
  ScratchLayer& operator=(const ScratchLayer&) = delete;

  // At least `width` × `height` (anew when smaller); false when SDL has none.
  bool ensure(SDL_Renderer* renderer, int width, int height) {
    if (!texture || w < width || h < height) {
      if (texture) SDL_DestroyTexture(texture);
      texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                  width, height);
      w = texture ? width : 0;
      h = texture ? height : 0;
      if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    return texture != nullptr;
  }
};

// An opaque texture (the composite, the base) that is copied whole onto the
// current target: in the target's own format when that has no alpha (the
// frame texture in the window's format), so that the copy moves whole rows
// without converting each pixel. Null when SDL has none.
inline SDL_Texture* makeOpaqueTarget(SDL_Renderer* r, int w, int h) {
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  if (SDL_Texture* target = SDL_GetRenderTarget(r)) {
    Uint32 f = 0;
    if (SDL_QueryTexture(target, &f, nullptr, nullptr, nullptr) == 0 &&
        !SDL_ISPIXELFORMAT_ALPHA(f) && !SDL_ISPIXELFORMAT_INDEXED(f) && SDL_BYTESPERPIXEL(f) == 4) {
      format = f;
    }
  }
  SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (t) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  return t;
}

// Fills the whole current target with `colour` at full opacity, then leaves
// the BLEND draw mode that untextured geometry needs.
inline void clearOpaque(SDL_Renderer* r, const SDL_Color& colour) {
  SDL_SetRenderDrawColor(r, colour.r, colour.g, colour.b, 255);
  SDL_RenderClear(r);
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

// The same from a core colour, written over what the target held.
inline void clearOpaque(SDL_Renderer* r, const core::Color& background) {
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
  clearOpaque(r, toSdl(background));
}

}  // namespace sdl2
