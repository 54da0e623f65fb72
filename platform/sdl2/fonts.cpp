// Text measuring and rasterising over SDL_ttf; see fonts.h.
#include "fonts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sdl2 {

namespace {

std::vector<std::uint8_t> readWhole(const std::string& file) {
  std::vector<std::uint8_t> data;
  SDL_RWops* rw = SDL_RWFromFile(file.c_str(), "rb");
  if (!rw) {
    std::fprintf(stderr, "shotboard: cannot read font %s: %s\n", file.c_str(), SDL_GetError());
    return data;
  }
  Sint64 size = SDL_RWsize(rw);
  if (size > 0) {
    data.resize(static_cast<std::size_t>(size));
    if (SDL_RWread(rw, data.data(), 1, data.size()) != data.size()) data.clear();
  }
  SDL_RWclose(rw);
  return data;
}

std::string rasterKey(const std::string& text, core::FontFace face, int px, int wrap) {
  std::string key = std::to_string(static_cast<int>(face)) + ':' + std::to_string(px) + ':' +
                    std::to_string(wrap) + ':';
  key += text;
  return key;
}

int faceIndex(core::FontFace face) {
  return face == core::FontFace::Bold ? 1 : 0;
}

}  // namespace

Fonts::Fonts(SDL_Renderer* renderer, const std::string& regularFile, const std::string& boldFile)
    : m_renderer(renderer) {
  m_data[0] = readWhole(regularFile);
  m_data[1] = readWhole(boldFile);
}

Fonts::~Fonts() {
  for (auto& [key, entry] : m_rasters) {
    if (entry.raster.texture) SDL_DestroyTexture(entry.raster.texture);
  }
  for (auto& [key, font] : m_fonts) TTF_CloseFont(font);
}

TTF_Font* Fonts::open(core::FontFace face, int pixelSize) {
  const std::vector<std::uint8_t>& data = m_data[faceIndex(face)];
  if (data.empty() || pixelSize <= 0) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
  if (f) {
    // Fractional advances keep a text's width proportional to its size, so the
    // measure at the reference size matches what is drawn at any size.
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT_SUBPIXEL);
    TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  }
  return f;
}

TTF_Font* Fonts::font(core::FontFace face, int pixelSize) {
  auto key = std::make_pair(faceIndex(face), pixelSize);
  auto it = m_fonts.find(key);
  if (it != m_fonts.end()) return it->second;
  // Sizes come and go with zooms and window resizes; a handful stays open.
  if (m_fonts.size() >= 16) {
    for (auto& [k, f] : m_fonts) TTF_CloseFont(f);
    m_fonts.clear();
  }
  TTF_Font* f = open(face, pixelSize);
  if (f) m_fonts.emplace(key, f);
  return f;
}

TTF_Font* Fonts::openRegular(int pixelSize) {
  return open(core::FontFace::Regular, pixelSize);
}

SDL_Surface* Fonts::render(const std::string& text, core::FontFace face, int pixelSize) {
  TTF_Font* f = font(face, pixelSize);
  if (!f || text.empty()) return nullptr;
  // Lines are already broken: the renderer only breaks at newlines (0) and
  // centres each line.
  return TTF_RenderUTF8_Blended_Wrapped(f, text.c_str(), SDL_Color{255, 255, 255, 255}, 0);
}

namespace {

int referencePixels(double size) {
  return std::max(1, static_cast<int>(std::lround(size * Fonts::kReferenceScale)));
}

std::string styleKey(const core::TextStyle& style) {
  return rasterKey(style.text, style.font, static_cast<int>(std::lround(style.size * 1000)),
                   static_cast<int>(std::lround(style.wrapWidth * 1000)));
}

// The lines of a laid-out text, as the wrapped renderer breaks them.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  for (;;) {
    std::size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return lines;
}

// The tallest raster made, in pixels: taller texts are rasterised in part.
constexpr int kMaxRasterHeight = 8192;

void trimTrailingSpaces(std::string& s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
}

}  // namespace

std::string Fonts::layout(const core::TextStyle& style) {
  if (!(style.wrapWidth > 0) || !(style.size > 0)) return style.text;
  const int px = referencePixels(style.size);
  TTF_Font* f = font(style.font, px);
  if (!f) return style.text;
  const std::string key = styleKey(style);
  if (auto it = m_layouts.find(key); it != m_layouts.end()) return it->second;

  const double limit = style.wrapWidth * px / style.size;
  auto fits = [f, limit](const std::string& s) {
    int w = 0;
    return s.empty() || (TTF_SizeUTF8(f, s.c_str(), &w, nullptr) == 0 && w <= limit);
  };
  std::string out;
  auto emit = [&out](std::string line) {
    trimTrailingSpaces(line);
    if (!out.empty()) out += '\n';
    out += line;
  };
  // Emits the longest leading runs of `word` that fit, one a line, and returns
  // the rest (which fits); each line takes at least one character.
  auto breakWord = [&](std::string word) {
    while (!fits(word)) {
      std::size_t cut = 0, next = 0;
      do {
        cut = next;
        next = cut + 1;
        while (next < word.size() && (static_cast<unsigned char>(word[next]) & 0xC0) == 0x80)
          ++next;
      } while (next <= word.size() && fits(word.substr(0, next)));
      if (cut == 0) cut = next;
      emit(word.substr(0, cut));
      word.erase(0, cut);
    }
    return word;
  };

  std::size_t pos = 0;
  while (true) {
    const std::size_t nl = style.text.find('\n', pos);
    const std::string para =
        style.text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    std::string line;
    bool started = false;
    for (std::size_t i = 0; i <= para.size();) {
      std::size_t sp = para.find(' ', i);
      if (sp == std::string::npos) sp = para.size();
      const std::string word = para.substr(i, sp - i);
      const std::string candidate = started ? line + ' ' + word : word;
      if (fits(candidate)) {
        line = candidate;
      } else {
        if (started && !line.empty()) emit(line);
        line = breakWord(word);
      }
      started = true;
      i = sp + 1;
    }
    emit(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  if (m_layouts.size() > 4096) m_layouts.clear();
  m_layouts.emplace(key, out);
  return out;
}

core::Size Fonts::measure(const core::TextStyle& style) {
  if (!(style.size > 0)) return {};
  std::string key = styleKey(style);
  auto it = m_measured.find(key);
  if (it != m_measured.end()) return it->second;

  const int px = referencePixels(style.size);
  const double scale = px / style.size;
  core::Size size;
  if (TTF_Font* f = font(style.font, px)) {
    // Measured line by line, as the raster lays them out (each line one line
    // skip high), without rasterising: a note of thousands of lines must not
    // cost a surface of its whole height.
    const std::vector<std::string> lines = splitLines(layout(style));
    int widest = 0;
    for (const std::string& line : lines) {
      int w = 0;
      if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, nullptr) == 0) {
        widest = std::max(widest, w);
      }
    }
    const int lineCount = style.text.empty() ? 1 : static_cast<int>(lines.size());
    size = {widest / scale, static_cast<double>(lineCount) * TTF_FontLineSkip(f) / scale};
  } else {
    // No font: a rough size so that layout still works.
    int lines = 1, longest = 0, run = 0;
    for (char c : style.text) {
      if (c == '\n') {
        ++lines;
        run = 0;
      } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
        longest = std::max(longest, ++run);
      }
    }
    size = {0.6 * style.size * longest, 1.2 * style.size * lines};
  }
  if (style.wrapWidth > 0) size.width = std::min(size.width, style.wrapWidth);
  if (m_measured.size() > 4096) m_measured.clear();
  m_measured.emplace(std::move(key), size);
  return size;
}

Fonts::Raster Fonts::raster(const core::TextStyle& style, int pixelSize) {
  return raster(style.text, style.font, style.size, style.wrapWidth, pixelSize);
}

Fonts::Raster Fonts::raster(std::string_view text, core::FontFace face, double size,
                            double wrapWidth, int pixelSize) {
  const RasterKeyView view{static_cast<int>(face), pixelSize,
                           static_cast<int>(std::lround(wrapWidth * 1000)), text};
  auto it = m_rasters.find(view);
  if (it != m_rasters.end()) {
    it->second.lastUsed = m_frame;
    return it->second.raster;
  }
  const core::TextStyle style{std::string(text), face, size, wrapWidth};
  Raster r;
  std::string laidOut = layout(style);
  // A text taller than a texture can be (a note of thousands of lines) is
  // rasterised in part: the middle lines, which is where a centred text meets
  // the screen.
  if (TTF_Font* f = font(style.font, pixelSize)) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    int tallest = kMaxRasterHeight;
    if (info.max_texture_height > 0) tallest = std::min(tallest, info.max_texture_height);
    const int skip = std::max(1, TTF_FontLineSkip(f));
    const std::vector<std::string> lines = splitLines(laidOut);
    const std::size_t fit = std::max(1, tallest / skip);
    if (lines.size() > fit) {
      const std::size_t first = (lines.size() - fit) / 2;
      laidOut.clear();
      for (std::size_t i = first; i < first + fit; ++i) {
        if (i > first) laidOut += '\n';
        laidOut += lines[i];
      }
      r.top = static_cast<double>(first) / lines.size();
      r.bottom = static_cast<double>(first + fit) / lines.size();
    }
  }
  if (SDL_Surface* s = render(laidOut, style.font, pixelSize)) {
    r.texture = SDL_CreateTextureFromSurface(m_renderer, s);
    r.width = s->w;
    r.height = s->h;
    SDL_FreeSurface(s);
    if (r.texture) {
      SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
      SDL_SetTextureScaleMode(r.texture, SDL_ScaleModeLinear);
    }
  }
  // Failures are kept too (as empty rasters) so that they are not retried each frame.
  m_rasters.emplace(RasterKey{view.face, view.pixelSize, view.wrap, style.text},
                    CachedRaster{r, m_frame});
  return r;
}

void Fonts::endFrame() {
  ++m_frame;
  auto drop = [this](auto pred) {
    for (auto it = m_rasters.begin(); it != m_rasters.end();) {
      if (pred(it->second)) {
        if (it->second.raster.texture) SDL_DestroyTexture(it->second.raster.texture);
        it = m_rasters.erase(it);
      } else {
        ++it;
      }
    }
  };
  if (m_frame % 60 == 0) {
    drop([this](const CachedRaster& c) { return c.lastUsed + kKeepFrames < m_frame; });
  }
  if (m_rasters.size() > kMaxRasters) {
    // Keep the most recently used three quarters.
    std::vector<std::uint64_t> ages;
    for (auto& [k, c] : m_rasters) ages.push_back(c.lastUsed);
    std::size_t keep = kMaxRasters * 3 / 4;
    std::nth_element(ages.begin(), ages.end() - keep, ages.end());
    std::uint64_t cut = *(ages.end() - keep);
    drop([cut](const CachedRaster& c) { return c.lastUsed < cut; });
  }
}

}  // namespace sdl2
