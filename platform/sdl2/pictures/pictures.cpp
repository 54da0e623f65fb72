// Pictures over SDL_image, with per-file texture caching and variant choice
// through core::pictureVariant.
#include "pictures.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <utility>

#include "content_area.h"
#include "jpeg_texture.h"
#include "picture_header.h"
#include "sdl2/files/safe_file.h"

namespace sdl2 {

namespace {

int variantIndex(double scale) {
  std::string s = core::variantSuffix(scale);
  return s == "@4x" ? 2 : s == "@2x" ? 1 : 0;
}

// Pixels beyond what a draw shows that a part holds as well: a scaled draw's
// filter reads a pixel past each edge of what it shows.
constexpr int kNeedMargin = 2;

// The pixels a draw with `need` reads of a `width` × `height` picture.
PixelRect wanted(const Pictures::Need& need, int width, int height) {
  const int x0 =
      std::clamp(static_cast<int>(std::floor(need.left * width)) - kNeedMargin, 0, width);
  const int y0 =
      std::clamp(static_cast<int>(std::floor(need.top * height)) - kNeedMargin, 0, height);
  const int x1 =
      std::clamp(static_cast<int>(std::ceil(need.right * width)) + kNeedMargin, 0, width);
  const int y1 =
      std::clamp(static_cast<int>(std::ceil(need.bottom * height)) + kNeedMargin, 0, height);
  if (!(need.right > need.left) || !(need.bottom > need.top) || x1 <= x0 || y1 <= y0) return {};
  return PixelRect{x0, y0, x1 - x0, y1 - y0};
}

bool pixelForPixel(const Pictures::Need& need, int width, int height) {
  return need.wholePixels && need.drawnW == width && need.drawnH == height;
}

}  // namespace

Pictures::Pictures(SDL_Renderer* renderer, std::string root)
    : m_renderer(renderer), m_root(std::move(root)) {}

Pictures::Pending::~Pending() {
  if (worker.joinable()) worker.join();
  if (locked) SDL_UnlockTexture(texture);
  if (texture) SDL_DestroyTexture(texture);
  if (surface) SDL_FreeSurface(surface);
}

Pictures::~Pictures() {
  m_pending.clear();
  for (SDL_Texture* tex : m_retired) SDL_DestroyTexture(tex);
  for (auto& [file, tex] : m_files) {
    if (tex) SDL_DestroyTexture(tex);
  }
  if (m_placeholder) SDL_DestroyTexture(m_placeholder);
}

bool Pictures::exists(const std::string& path) {
  auto it = m_exists.find(path);
  if (it != m_exists.end()) return it->second;
  std::error_code ec;
  bool yes = std::filesystem::is_regular_file(m_root + path, ec);
  m_exists.emplace(path, yes);
  return yes;
}

void Pictures::reportOnce(const std::string& path, const std::string& why) {
  if (!m_reported.insert(path).second) return;
  std::fprintf(stderr, "shotboard: cannot load picture \"%s\" (%s%s): %s\n", path.c_str(),
               m_root.c_str(), path.c_str(), why.c_str());
}

std::optional<core::Size> Pictures::naturalSize(const std::string& path) {
  auto it = m_sizes.find(path);
  if (it != m_sizes.end()) return it->second;
  std::optional<core::Size> size;
  std::string why = "no path";
  if (!path.empty()) {
    // The plain file's size, or where only larger variants are there (as the
    // web build packs them), the nearest one's divided by its factor.
    const std::string file =
        core::pictureVariant(path, 1, [this](const std::string& p) { return exists(p); });
    double factor = 1;
    for (std::size_t i = 0; i < std::size(core::kVariantSuffixes); ++i) {
      if (file == core::variantPath(path, core::kVariantSuffixes[i])) {
        factor = core::kVariantFactors[i];
      }
    }
    // The header gives the size; only a format without a header read here
    // (nor a pixel cap) is decoded for it, within the file cap.
    const FileRead read = readRegularFile(m_root + file, kMaxFileBytes);
    why = read.error;
    if (read.ok) {
      if (auto px = pictureHeaderSize(read.data.data(), read.data.size())) {
        size = core::Size{px->width / factor, px->height / factor};
      } else if (SDL_Surface* s = decode(read.data)) {
        size = core::Size{s->w / factor, s->h / factor};
        SDL_FreeSurface(s);
      } else {
        why = IMG_GetError();
      }
    }
  }
  if (!size) reportOnce(path, why);
  m_sizes.emplace(path, size);
  return size;
}

SDL_Surface* Pictures::decode(const std::vector<std::uint8_t>& data) {
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  return rw ? IMG_Load_RW(rw, 1) : nullptr;
}

std::string Pictures::resolve(const std::string& path, double scale) {
  return core::pictureVariant(path, scale, [this](const std::string& p) { return exists(p); });
}

void Pictures::decodeInPart(const std::string& path) {
  m_inPartPaths.insert(path);
  if (auto it = m_entries.find(path); it != m_entries.end()) it->second.allowed = 1;
}

std::optional<Pictures::Part> Pictures::partFor(const std::vector<std::uint8_t>& data,
                                                const PixelSize& px, const Need& need) {
  const PixelRect want = wanted(need, px.width, px.height);
  // A part near the whole saves little, and the next draw may well show the rest.
  const long long area = static_cast<long long>(px.width) * px.height;
  if (want.w <= 0 || want.h <= 0 || static_cast<long long>(want.w) * want.h * 4 > area * 3) {
    return std::nullopt;
  }
  const std::optional<JpegPart> plan = planJpegPart(data.data(), data.size(), want);
  if (!plan || !plan->exact.contains(want)) return std::nullopt;
  return Part{plan->decoded, plan->exact, px.width, px.height,
              pixelForPixel(need, px.width, px.height)};
}

bool Pictures::serves(const Part& part, const Need& need) {
  if (part.cropped && !pixelForPixel(need, part.width, part.height)) return false;
  return part.exact.contains(wanted(need, part.width, part.height));
}

SDL_Texture* Pictures::load(const std::string& file, const Need* need) {
  auto it = m_files.find(file);
  if (it != m_files.end()) return it->second;
  SDL_Texture* tex = nullptr;
  try {
    if (auto pending = m_pending.find(file); pending != m_pending.end()) {
      const std::unique_ptr<Pending> p = std::move(pending->second);
      m_pending.erase(pending);
      tex = finish(file, *p);
    } else {
      tex = decodeFile(file, need);
    }
  } catch (const std::exception& e) {
    // Nothing a picture can hold may end the app: a failed allocation on the
    // way gives the placeholder like any other bad file.
    m_failures[file] = e.what();
    tex = nullptr;
  }
  if (tex) {
    // Always blended, so that opacity works on pictures without an alpha channel.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
  }
  m_files.emplace(file, tex);
  return tex;
}

std::optional<std::vector<std::uint8_t>> Pictures::readChecked(const std::string& file) {
  FileRead read = readRegularFile(m_root + file, kMaxFileBytes);
  if (!read.ok) {
    m_failures[file] = read.error;
    return std::nullopt;
  }
  // Refused before decoding: a picture larger than the pixel cap or than a
  // texture may be.
  if (auto px = pictureHeaderSize(read.data.data(), read.data.size())) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    const bool tooWide = info.max_texture_width > 0 && px->width > info.max_texture_width;
    const bool tooTall = info.max_texture_height > 0 && px->height > info.max_texture_height;
    if (static_cast<long long>(px->width) * px->height > kMaxPixels || tooWide || tooTall) {
      m_failures[file] = "it is " + std::to_string(px->width) + " x " + std::to_string(px->height) +
                         " pixels, more than a picture may have";
      return std::nullopt;
    }
  }
  return std::move(read.data);
}

SDL_Texture* Pictures::decodeFile(const std::string& file, const Need* need) {
  const std::optional<std::vector<std::uint8_t>> data = readChecked(file);
  if (!data) return nullptr;
  if (need && isJpeg(data->data(), data->size())) {
    if (const std::optional<PixelSize> px = pictureHeaderSize(data->data(), data->size())) {
      if (const std::optional<Part> part = partFor(*data, *px, *need)) {
        if (SDL_Texture* tex =
                loadJpegPart(m_renderer, data->data(), data->size(), jpegUploadFor(m_renderer),
                             part->decoded, part->cropped)) {
          m_parts[file] = *part;
          return tex;
        }
      }
    }
  }
  if (SDL_Texture* tex = loadJpegTexture(m_renderer, data->data(), data->size())) return tex;
  return decodeOther(file, *data);
}

SDL_Texture* Pictures::decodeOther(const std::string& file, const std::vector<std::uint8_t>& data) {
  SDL_Surface* s = decode(data);
  if (!s) {
    m_failures[file] = IMG_GetError();
    return nullptr;
  }
  SDL_Texture* tex = textureOf(s);
  SDL_FreeSurface(s);
  if (!tex) m_failures[file] = SDL_GetError();
  return tex;
}

void Pictures::prefetch(const std::string& path, double scale, const Need* need) {
#if SHOTBOARD_NO_THREADS
  (void)path;
  (void)scale;
  (void)need;
#else
  if (path.empty()) return;
  try {
    prefetchFile(resolve(path, scale), m_inPartPaths.count(path) ? need : nullptr);
  } catch (const std::exception&) {
    // Only a head start is lost: the picture is decoded when first drawn.
  }
#endif
}

#if !SHOTBOARD_NO_THREADS
void Pictures::prefetchFile(const std::string& file, const Need* need) {
  if (m_files.count(file) || m_pending.count(file)) return;
  std::optional<std::vector<std::uint8_t>> data = readChecked(file);
  if (!data) {
    m_failures.erase(file);  // texture() reads it again and says why
    return;
  }
  const std::optional<PixelSize> px = pictureHeaderSize(data->data(), data->size());
  if (!px) return;  // decoded when first drawn
  if (!isJpeg(data->data(), data->size())) {
    auto p = std::make_unique<Pending>();
    p->data = std::move(*data);
    Pending& pending = *m_pending.emplace(file, std::move(p)).first->second;
    try {
      pending.worker = std::thread([&pending] {
        SDL_Surface* s = decode(pending.data);
        if (s && (s->format->palette || SDL_HasColorKey(s))) {
          // As SDL converts such a surface when a texture is made from it.
          SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
          SDL_FreeSurface(s);
          s = argb;
        }
        pending.surface = s;
        // SDL keeps an error text per thread (set when a decode fails), which
        // it frees at the end of its own threads only.
        SDL_TLSCleanup();
      });
    } catch (const std::system_error&) {
      m_pending.erase(file);
    }
    return;
  }
  auto p = std::make_unique<Pending>();
  if (need) p->part = partFor(*data, *px, *need);
  p->data = std::move(*data);
  p->width = px->width;
  p->height = px->height;
  // In part: the texture is of the part's size, or of the whole size with
  // the worker writing only the part.
  const PixelRect part = p->part ? p->part->decoded : PixelRect{0, 0, p->width, p->height};
  const bool cropped = p->part && p->part->cropped;
  p->texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                 cropped ? part.w : p->width, cropped ? part.h : p->height);
  if (!p->texture) return;
  const SDL_Rect area{cropped ? 0 : part.x, cropped ? 0 : part.y, part.w, part.h};
  p->locked = SDL_LockTexture(p->texture, &area, &p->pixels, &p->pitch) == 0;
  if (!p->locked) return;
  Pending& pending = *m_pending.emplace(file, std::move(p)).first->second;
  try {
    pending.worker = std::thread([&pending, part] {
      pending.decoded = pending.part
                            ? decodeJpegPart(pending.data.data(), pending.data.size(), part,
                                             pending.pixels, pending.pitch)
                            : decodeJpeg(pending.data.data(), pending.data.size(), pending.pixels,
                                         pending.pitch, pending.width, pending.height);
    });
  } catch (const std::system_error&) {
    m_pending.erase(file);  // no thread to be had: the picture is decoded when first drawn
  }
}
#endif

SDL_Texture* Pictures::finish(const std::string& file, Pending& p) {
  p.worker.join();
  if (!p.texture) {
    // Not a JPEG: the texture of what SDL_image decoded, or, when it gave
    // nothing, the decode on this thread says why.
    if (!p.surface) return decodeOther(file, p.data);
    SDL_Texture* tex = textureOf(p.surface);
    if (!tex) m_failures[file] = SDL_GetError();
    return tex;
  }
  SDL_UnlockTexture(p.texture);
  p.locked = false;
  if (p.decoded) {
    if (p.part) m_parts[file] = *p.part;
    return std::exchange(p.texture, nullptr);
  }
  // As a decode on this thread goes on when libjpeg gives up: SDL_image's turn.
  return decodeOther(file, p.data);
}

namespace {

// Whether every pixel of a 32-bit surface with an alpha channel is opaque.
bool opaqueThroughout(const SDL_Surface* s) {
  const Uint32 mask = s->format->Amask;
  if (s->format->BytesPerPixel != 4 || mask == 0) return false;
  for (int y = 0; y < s->h; ++y) {
    const Uint32* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    Uint32 all = mask;
    for (int x = 0; x < s->w; ++x) all &= row[x];
    if (all != mask) return false;
  }
  return true;
}

}  // namespace

SDL_Texture* Pictures::textureOf(SDL_Surface* s) {
  // Pixels of packed formats are converted straight into the texture: one pass,
  // where making a texture from the surface converts into a copy first (for a
  // large JPEG, several milliseconds at start). Palettes and colour keys (GIFs)
  // take SDL's own way.
  if (!s->format->palette && !SDL_HasColorKey(s)) {
    // A picture with an alpha channel that is opaque throughout is kept without
    // one: the renderer then copies it plainly and knows what it covers.
    const Uint32 format = s->format->Amask && !opaqueThroughout(s) ? SDL_PIXELFORMAT_ARGB8888
                                                                   : SDL_PIXELFORMAT_RGB888;
    SDL_Texture* tex =
        SDL_CreateTexture(m_renderer, format, SDL_TEXTUREACCESS_STREAMING, s->w, s->h);
    void* pixels = nullptr;
    int pitch = 0;
    if (tex && SDL_LockTexture(tex, nullptr, &pixels, &pitch) == 0) {
      const int rc = SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, format,
                                       pixels, pitch);
      SDL_UnlockTexture(tex);
      if (rc == 0) return tex;
    }
    if (tex) SDL_DestroyTexture(tex);
  }
  return SDL_CreateTextureFromSurface(m_renderer, s);
}

SDL_Texture* Pictures::placeholder() {
  if (m_placeholder) return m_placeholder;
  // A 4 × 4 checker of magenta and grey, stretched over the picture's box.
  Uint32 pixels[16];
  for (int i = 0; i < 16; ++i) pixels[i] = ((i / 4 + i % 4) % 2) ? 0xFFFF00FFu : 0xFF808080u;
  m_placeholder =
      SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 4, 4);
  if (m_placeholder) {
    SDL_UpdateTexture(m_placeholder, nullptr, pixels, 4 * sizeof(Uint32));
    SDL_SetTextureBlendMode(m_placeholder, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(m_placeholder, SDL_ScaleModeNearest);
  }
  return m_placeholder;
}

Pictures::Drawn Pictures::texture(const std::string& path, double scale, const Need* need) {
  Entry& e = m_entries[path];
  if (e.allowed < 0) e.allowed = m_inPartPaths.count(path) ? 1 : 0;
  if (!e.allowed) need = nullptr;
  int v = variantIndex(scale);
  if (e.tried[v] && e.inPart[v] && need) {
    auto held = m_parts.find(e.files[v]);
    if (held != m_parts.end() && !serves(held->second, *need)) {
      // The draw shows more than the part held: the whole picture from now on.
      // The old texture stays valid until the end (a renderer may still know it).
      const std::string file = e.files[v];
      m_parts.erase(held);
      auto it = m_files.find(file);
      if (it != m_files.end()) {
        if (it->second) m_retired.push_back(it->second);
        m_files.erase(it);
      }
      ++m_redecodes;
      for (std::size_t i = 0; i < e.tried.size(); ++i) {
        if (e.tried[i] && e.files[i] == file) e.tried[i] = false;
      }
      need = nullptr;
    }
  }
  if (!e.tried[v]) {
    e.tried[v] = true;
    std::string file = resolve(path, scale);
    e.files[v] = file;
    e.scales[v] = scale;
    SDL_Texture* tex = path.empty() ? nullptr : load(file, need);
    e.inPart[v] = tex && m_parts.count(file) > 0;
    if (e.inPart[v] && need && !serves(m_parts[file], *need)) {
      // Decoded ahead for another need than this draw's.
      m_parts.erase(file);
      m_retired.push_back(tex);
      m_files.erase(file);
      ++m_redecodes;
      tex = load(file);
      e.inPart[v] = false;
    }
    if (!tex && file != path && !path.empty()) tex = load(path);  // a broken variant
    if (!tex) {
      auto why = m_failures.find(path.empty() ? std::string() : path);
      reportOnce(path, path.empty()              ? "no path"
                       : why != m_failures.end() ? why->second
                                                 : "it cannot be read");
    }
    e.textures[v] = tex;
  }
  if (!e.textures[v]) return {placeholder(), true};
  Drawn drawn{e.textures[v], false};
  if (e.inPart[v]) {
    auto held = m_parts.find(e.files[v]);
    if (held != m_parts.end()) {
      const PixelRect& d = held->second.decoded;
      drawn.cropped = held->second.cropped;
      drawn.part = SDL_Rect{d.x, d.y, d.w, d.h};
      drawn.width = held->second.width;
      drawn.height = held->second.height;
    }
  }
  return drawn;
}

bool Pictures::refresh() {
  for (auto it = m_exists.begin(); it != m_exists.end();) {
    it = it->second ? std::next(it) : m_exists.erase(it);
  }
  bool changed = false;
  for (auto& [path, e] : m_entries) {
    for (std::size_t v = 0; v < e.tried.size(); ++v) {
      if (!e.tried[v] || path.empty() || resolve(path, e.scales[v]) == e.files[v]) continue;
      e.tried[v] = false;  // the next texture() loads the file now found
      changed = true;
    }
  }
  return changed;
}

}  // namespace sdl2
