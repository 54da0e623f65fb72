// The frame texture that every frame is drawn into before it reaches the window.
#include "frame_target.h"

#include "sdl_colour.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace sdl2 {

// The frame texture's format: on the software renderer the window's own, when
// it has no alpha and the renderer makes textures of it, so that the copy to
// the window moves whole rows instead of converting each pixel (a third of a
// frame's time otherwise). The other renderers copy on the GPU, where any
// format costs the same: ARGB, which every one of them has.
Uint32 FrameTarget::format(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_SOFTWARE)) {
    return SDL_PIXELFORMAT_ARGB8888;
  }
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  const Uint32 format =
      window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
  if (SDL_ISPIXELFORMAT_ALPHA(format) || SDL_ISPIXELFORMAT_INDEXED(format) ||
      SDL_BYTESPERPIXEL(format) != 4) {
    return SDL_PIXELFORMAT_ARGB8888;
  }
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    if (info.texture_formats[i] == format) return format;
  }
  return SDL_PIXELFORMAT_ARGB8888;
}

FrameTarget::FrameTarget(SDL_Renderer* renderer) : m_renderer(renderer) {}

FrameTarget::~FrameTarget() {
  if (m_texture) SDL_DestroyTexture(m_texture);
}

bool FrameTarget::begin(const core::Color& background, bool fill) {
  ++m_begun;
  SDL_SetRenderTarget(m_renderer, nullptr);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(m_renderer, &w, &h);
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (!m_unsupported && (!m_texture || w != m_width || h != m_height)) {
    if (m_texture) SDL_DestroyTexture(m_texture);
    m_texture = SDL_CreateTexture(m_renderer, format(m_renderer), SDL_TEXTUREACCESS_TARGET, w, h);
    m_unsupported = m_texture == nullptr;
    m_finished = false;
  }
  m_width = w;
  m_height = h;
  if (m_texture) SDL_SetRenderTarget(m_renderer, m_texture);
  if (fill || !m_texture) {
    SDL_Color bg = toSdl(background);
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(m_renderer);
  }
  // Untextured geometry blends with the renderer's draw mode.
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  return m_texture != nullptr;
}

void FrameTarget::finish() {
  if (!m_texture) return;
  SDL_SetRenderTarget(m_renderer, nullptr);
  SDL_SetTextureBlendMode(m_texture, SDL_BLENDMODE_NONE);
  SDL_RenderCopy(m_renderer, m_texture, nullptr, nullptr);
  SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
  m_finished = true;
}

bool FrameTarget::readRgb(std::vector<std::uint8_t>& rgb, int& width, int& height) {
  if (!m_texture || !m_finished) return false;
  SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
  if (SDL_SetRenderTarget(m_renderer, m_texture) != 0) return false;
  // A buffer of the right size is reused as it is; a new one that cannot be
  // allocated fails the read.
  try {
    rgb.resize(static_cast<std::size_t>(m_width) * m_height * 3);
  } catch (const std::bad_alloc&) {
    SDL_SetRenderTarget(m_renderer, previous);
    rgb = {};
    return false;
  }
  int rc =
      SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), m_width * 3);
  SDL_SetRenderTarget(m_renderer, previous);
  if (rc != 0) {
    rgb.clear();
    return false;
  }
  width = m_width;
  height = m_height;
  return true;
}

}  // namespace sdl2
