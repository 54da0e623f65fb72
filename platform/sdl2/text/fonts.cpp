// Text measuring and rasterising over SDL_ttf; see fonts.h.
#include "fonts.h"

#include "sdl2/files/safe_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <utility>

namespace sdl2 {

namespace {

// The font file's bytes, or nothing (and one stderr line naming it) when it is
// not a regular file of at most kMaxFontBytes or is empty. Whether the bytes
// are a font shows when the face is first opened (Fonts::open).
std::vector<std::uint8_t> fontBytes(const std::string& file, FileRead read) {
  if (!read.ok) {
    std::fprintf(stderr, "shotboard: cannot read font %s: %s\n", file.c_str(), read.error.c_str());
    return {};
  }
  if (read.data.empty()) {
    std::fprintf(stderr, "shotboard: cannot use font %s: it is not a font (the file is empty)\n",
                 file.c_str());
  }
  return std::move(read.data);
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

FontFileAhead::FontFileAhead(std::string file, std::size_t maxBytes)
    : m_file(std::move(file)), m_maxBytes(maxBytes) {
#if !SHOTBOARD_NO_THREADS
  try {
    m_worker = std::thread([this] { m_read = readRegularFile(m_file, m_maxBytes); });
    m_started = true;
  } catch (const std::system_error&) {
    // No thread to be had: read when taken.
  }
#endif
}

FontFileAhead::~FontFileAhead() {
  if (m_worker.joinable()) m_worker.join();
}

FileRead FontFileAhead::take() {
  if (m_worker.joinable()) m_worker.join();
  if (!m_started) m_read = readRegularFile(m_file, m_maxBytes);
  m_started = true;
  return std::move(m_read);
}

Fonts::Fonts(SDL_Renderer* renderer, const std::string& regularFile, const std::string& boldFile,
             std::unique_ptr<FontFileAhead> regularAhead)
    : m_renderer(renderer), m_files{regularFile, boldFile} {
  if (regularAhead && regularAhead->file() == regularFile) m_ahead[0] = std::move(regularAhead);
}

const std::vector<std::uint8_t>& Fonts::data(core::FontFace face) {
  const int i = faceIndex(face);
  if (!m_read[i]) {
    m_read[i] = true;
    FileRead read = m_ahead[i] ? m_ahead[i]->take() : readRegularFile(m_files[i], kMaxFontBytes);
    m_ahead[i].reset();
    m_data[i] = fontBytes(m_files[i], std::move(read));
  }
  return m_data[i];
}

Fonts::~Fonts() {
  for (auto& [key, entry] : m_rasters) {
    if (entry.raster.texture) SDL_DestroyTexture(entry.raster.texture);
  }
  for (auto& [key, font] : m_fonts) TTF_CloseFont(font);
}

TTF_Font* Fonts::open(core::FontFace face, int points, int dpiX, int dpiY) {
  if (points <= 0 || dpiX <= 0 || dpiY <= 0) return nullptr;
  const std::vector<std::uint8_t>& data = this->data(face);
  if (data.empty()) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(data.data(), static_cast<int>(data.size()));
  // A point is a pixel at 72 dots an inch; finer resolutions give ems of any
  // fraction of a pixel, and a wider horizontal one draws the glyphs stretched
  // wide, hinted at that width.
  TTF_Font* f = rw ? TTF_OpenFontDPIRW(rw, 1, points, static_cast<unsigned>(dpiX),
                                       static_cast<unsigned>(dpiY))
                   : nullptr;
  const int i = faceIndex(face);
  if (!f) {
    // Bytes that never opened as a font are dropped, reported once: every later
    // text of this face measures by the rough rule and draws nothing. (A face
    // that opened before failed only at this size.)
    if (!m_opened[i]) {
      std::fprintf(stderr, "shotboard: cannot use font %s: it is not a font (%s)\n",
                   m_files[i].c_str(), TTF_GetError());
      m_data[i].clear();
      m_data[i].shrink_to_fit();
    }
    return nullptr;
  }
  m_opened[i] = true;
  // Fractional advances keep a text's width proportional to its size, so the
  // measure at the reference size matches what is drawn at any size.
  TTF_SetFontHinting(f, TTF_HINTING_LIGHT_SUBPIXEL);
  TTF_SetFontWrappedAlign(f, TTF_WRAPPED_ALIGN_CENTER);
  return f;
}

TTF_Font* Fonts::font(core::FontFace face, int pixelSize) {
  return font(face, pixelSize, 72, 72);
}

TTF_Font* Fonts::font(core::FontFace face, int points, int dpiX, int dpiY) {
  auto key = std::make_tuple(faceIndex(face), points, dpiX, dpiY);
  auto it = m_fonts.find(key);
  if (it != m_fonts.end()) return it->second;
  // Sizes come and go with zooms and window resizes; a handful stays open.
  if (m_fonts.size() >= 16) {
    for (auto& [k, f] : m_fonts) TTF_CloseFont(f);
    m_fonts.clear();
  }
  TTF_Font* f = open(face, points, dpiX, dpiY);
  if (f) m_fonts.emplace(key, f);
  return f;
}

TTF_Font* Fonts::openRegular(int pixelSize) {
  return open(core::FontFace::Regular, pixelSize);
}

SDL_Surface* Fonts::render(const std::string& text, core::FontFace face, const Sizing& sizing) {
  TTF_Font* f = font(face, 1, sizing.emWidth, sizing.emHeight);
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
// The most bytes of text drawn into one raster (a few thousand glyphs).
constexpr std::size_t kMaxRasterBytes = 4000;
constexpr std::size_t kMaxRasterLines = 128;

}  // namespace

namespace {

// The character at text[i] and its length in bytes. A byte that begins no
// valid character (a stray continuation, a cut-short or overlong sequence)
// stands for U+FFFD on its own, so that a break never falls inside a valid one.
char32_t decodeUtf8(std::string_view text, std::size_t i, std::size_t& length) {
  const auto byte = [&](std::size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  const unsigned b0 = byte(0);
  length = 1;
  if (b0 < 0x80) return b0;
  const std::size_t n = b0 >= 0xC2 && b0 < 0xE0   ? 2
                        : b0 >= 0xE0 && b0 < 0xF0 ? 3
                        : b0 >= 0xF0 && b0 < 0xF5 ? 4
                                                  : 0;
  if (n == 0) return 0xFFFD;
  char32_t cp = b0 & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(k) & 0x3F);
  }
  const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return 0xFFFD;
  length = n;
  return cp;
}

std::string encodeUtf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

float Fonts::Advances::of(TTF_Font* f, char32_t cp) {
  if (cp < ascii.size() && ascii[cp] >= 0) return ascii[cp];
  if (cp >= ascii.size()) {
    if (auto it = other.find(cp); it != other.end()) return it->second;
  }
  // Characters the face lacks all draw as its missing-glyph box.
  const bool provided = TTF_GlyphIsProvided32(f, cp) != 0;
  if (!provided && missing >= 0) return missing;
  // The shaper places glyphs at fractional advances: the advance is the growth
  // of a run of the character from one copy to seventeen, which leaves out the
  // glyph's overhangs at the ends of the run.
  const std::string one = encodeUtf8(provided ? cp : 0xFFFF);
  std::string many;
  for (int i = 0; i < 17; ++i) many += one;
  int w1 = 0, w17 = 0;
  float adv = static_cast<float>(TTF_FontHeight(f)) / 2;
  if (TTF_SizeUTF8(f, one.c_str(), &w1, nullptr) == 0 &&
      TTF_SizeUTF8(f, many.c_str(), &w17, nullptr) == 0) {
    // At least a pixel: a run of marks that take no room (combining accents)
    // must still fill a line at some point.
    adv = std::max(1.0f, static_cast<float>(w17 - w1) / 16);
  }
  if (!provided) {
    missing = adv;
  } else if (cp < ascii.size()) {
    ascii[cp] = adv;
  } else {
    other.emplace(cp, adv);
  }
  return adv;
}

Fonts::Advances& Fonts::advances(core::FontFace face, int pixelSize) {
  auto key = std::make_pair(faceIndex(face), pixelSize);
  auto it = m_advances.find(key);
  if (it != m_advances.end()) return it->second;
  if (m_advances.size() >= 16) m_advances.clear();
  return m_advances[key];
}

const Fonts::LaidOut* Fonts::laidOut(const core::TextStyle& style) {
  if (!(style.wrapWidth > 0) || !(style.size > 0)) return nullptr;
  const int px = referencePixels(style.size);
  TTF_Font* f = font(style.font, px);
  if (!f) return nullptr;
  std::string key = styleKey(style);
  if (auto it = m_layouts.find(key); it != m_layouts.end()) return &it->second;

  // One pass over the text, each character's advance looked up once: widths
  // are sums of advances, so breaking a word of any length costs its length.
  Advances& adv = advances(style.font, px);
  const double limit = style.wrapWidth * px / style.size;
  const std::string_view text = style.text;
  LaidOut out;
  out.text.reserve(text.size() + text.size() / 16);
  auto emit = [&out, text](std::size_t begin, std::size_t end, double width) {
    if (!out.widths.empty()) out.text += '\n';
    out.text.append(text, begin, end - begin);
    out.widths.push_back(static_cast<float>(width));
  };
  std::size_t pos = 0;
  for (;;) {
    std::size_t paraEnd = text.find('\n', pos);
    if (paraEnd == std::string_view::npos) paraEnd = text.size();
    // The line being filled: [lineStart, contentEnd) holds its words (and the
    // spaces between them, and any that open the paragraph), contentWidth wide;
    // the spaces after contentEnd are gapWidth wide and vanish at a break.
    std::size_t lineStart = pos, contentEnd = pos;
    double contentWidth = 0, gapWidth = 0;
    bool hasWord = false;
    std::size_t i = pos;
    while (i < paraEnd) {
      if (text[i] == ' ') {
        gapWidth += adv.of(f, ' ');
        ++i;
        continue;
      }
      const std::size_t wordStart = i;
      double wordWidth = 0;
      while (i < paraEnd && text[i] != ' ') {
        std::size_t n = 1;
        wordWidth += adv.of(f, decodeUtf8(text, i, n));
        i += n;
      }
      const std::size_t wordEnd = i;
      if (contentWidth + gapWidth + wordWidth <= limit) {
        contentWidth += gapWidth + wordWidth;
      } else if (wordWidth <= limit) {
        if (hasWord) emit(lineStart, contentEnd, contentWidth);
        lineStart = wordStart;
        contentWidth = wordWidth;
      } else {
        // Wider than a line: the longest runs that fit, one a line, each at
        // least one character; the rest starts the next line.
        if (hasWord) emit(lineStart, contentEnd, contentWidth);
        std::size_t runStart = wordStart;
        double runWidth = 0;
        for (std::size_t k = wordStart; k < wordEnd;) {
          std::size_t n = 1;
          const double w = adv.of(f, decodeUtf8(text, k, n));
          if (runWidth + w > limit && k > runStart) {
            emit(runStart, k, runWidth);
            runStart = k;
            runWidth = 0;
          }
          runWidth += w;
          k += n;
        }
        lineStart = runStart;
        contentWidth = runWidth;
      }
      contentEnd = wordEnd;
      gapWidth = 0;
      hasWord = true;
    }
    emit(lineStart, contentEnd, contentWidth);
    if (paraEnd == text.size()) break;
    pos = paraEnd + 1;
  }

  m_layoutBytes += key.size() + out.text.size();
  if (m_layouts.size() >= 4096 || m_layoutBytes > kMaxCachedBytes) {
    m_layouts.clear();
    m_layoutBytes = key.size() + out.text.size();
  }
  return &m_layouts.emplace(std::move(key), std::move(out)).first->second;
}

std::string Fonts::layout(const core::TextStyle& style) {
  const LaidOut* l = laidOut(style);
  return l ? l->text : style.text;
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
    // cost a surface of its whole height. A wrapped text's widest line is
    // found among the few its layout estimates widest, measured exactly.
    int widest = 0;
    std::size_t lineCount = 1;
    auto exact = [f, &widest](std::string_view line) {
      int w = 0;
      if (line.empty()) return;
      const std::string copy(line);
      if (TTF_SizeUTF8(f, copy.c_str(), &w, nullptr) == 0) widest = std::max(widest, w);
    };
    if (const LaidOut* l = laidOut(style)) {
      lineCount = l->widths.size();
      std::vector<std::pair<float, std::size_t>> order;  // (estimate, line)
      order.reserve(lineCount);
      for (std::size_t k = 0; k < lineCount; ++k) order.emplace_back(l->widths[k], k);
      const std::size_t candidates = std::min<std::size_t>(8, order.size());
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(candidates),
                        order.end(), std::greater<>());
      std::vector<std::size_t> wanted;
      for (std::size_t k = 0; k < candidates; ++k) wanted.push_back(order[k].second);
      std::sort(wanted.begin(), wanted.end());
      // One walk over the laid-out text to the wanted lines.
      std::string_view rest = l->text;
      std::size_t line = 0;
      for (std::size_t w : wanted) {
        for (; line < w; ++line) rest.remove_prefix(rest.find('\n') + 1);
        exact(rest.substr(0, rest.find('\n')));
      }
    } else {
      const std::vector<std::string> lines = splitLines(style.text);
      lineCount = lines.size();
      for (const std::string& line : lines) exact(line);
    }
    if (style.text.empty()) lineCount = 1;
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
  m_measuredBytes += key.size();
  if (m_measured.size() >= 4096 || m_measuredBytes > kMaxCachedBytes) {
    m_measured.clear();
    m_measuredBytes = key.size();
  }
  m_measured.emplace(std::move(key), size);
  return size;
}

Fonts::Raster Fonts::raster(const core::TextStyle& style, int pixelSize) {
  return raster(style.text, style.font, style.size, style.wrapWidth,
                Sizing{pixelSize * kEmSteps, pixelSize * kEmSteps});
}

Fonts::Raster Fonts::raster(std::string_view text, core::FontFace face, double size,
                            double wrapWidth, int pixelSize) {
  return raster(text, face, size, wrapWidth, Sizing{pixelSize * kEmSteps, pixelSize * kEmSteps});
}

namespace {

// The first line of the part of an n-line text that holds `fit` lines around
// the part `sizing` asks for, centred on it so that a small pan still finds it.
std::size_t partFirst(std::size_t n, std::size_t fit, const Fonts::Sizing& sizing) {
  const double top = std::clamp(sizing.top, 0.0, 1.0) * static_cast<double>(n);
  const double bottom = std::clamp(sizing.bottom, 0.0, 1.0) * static_cast<double>(n);
  const double start = std::floor((top + bottom) / 2 - static_cast<double>(fit) / 2);
  return static_cast<std::size_t>(std::clamp(start, 0.0, static_cast<double>(n - fit)));
}

SDL_Texture* textureOf(SDL_Renderer* renderer, SDL_Surface* s, Fonts::Raster& r) {
  r.texture = SDL_CreateTextureFromSurface(renderer, s);
  r.width = s->w;
  r.height = s->h;
  SDL_FreeSurface(s);
  if (r.texture) {
    SDL_SetTextureBlendMode(r.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(r.texture, SDL_ScaleModeLinear);
  }
  return r.texture;
}

}  // namespace

Fonts::Raster Fonts::raster(std::string_view text, core::FontFace face, double size,
                            double wrapWidth, const Sizing& sizing) {
  const RasterKeyView view{static_cast<int>(face), sizing.emHeight, sizing.emWidth,
                           static_cast<int>(std::lround(wrapWidth * 1000)), text};
  // The lines of a text rasterised in part that the caller wants in the raster.
  auto wanted = [&sizing](std::size_t lines) {
    const double n = static_cast<double>(lines);
    const double top = std::clamp(sizing.top, 0.0, 1.0) * n;
    const double bottom = std::clamp(sizing.bottom, 0.0, 1.0) * n;
    const auto first = static_cast<std::size_t>(std::floor(top));
    const auto last = std::max(first + 1, static_cast<std::size_t>(std::ceil(bottom)));
    return std::make_pair(std::min(first, lines - 1), std::min(last, lines));
  };
  auto it = m_rasters.find(view);
  if (it != m_rasters.end()) {
    CachedRaster& entry = it->second;
    entry.lastUsed = m_frame;
    if (!entry.lines.empty()) {
      const auto [first, last] = wanted(entry.lines.size());
      if ((first < entry.first || last > entry.first + entry.count) &&
          partFirst(entry.lines.size(), entry.count, sizing) != entry.first) {
        rasterisePart(entry, face, sizing, entry.count);
      }
    }
    return entry.raster;
  }
  const core::TextStyle style{std::string(text), face, size, wrapWidth};
  CachedRaster entry;
  entry.lastUsed = m_frame;
  std::string laidOut = layout(style);
  // A text taller than the caller wants, or than a texture can be (a note of
  // thousands of lines, a note in the zoomed view), is rasterised in part: the
  // lines that are on the screen.
  std::size_t fit = 0;
  if (TTF_Font* f = font(style.font, 1, sizing.emWidth, sizing.emHeight)) {
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(m_renderer, &info);
    // Twice the output's height covers the text wherever the band crosses the
    // screen; a taller raster would only cost time (tens of milliseconds for
    // every 8192 rows) and memory.
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    int tallest = std::min(kMaxRasterHeight, std::max(2048, 2 * outH));
    if (info.max_texture_height > 0) tallest = std::min(tallest, info.max_texture_height);
    const int skip = std::max(1, TTF_FontLineSkip(f));
    if (sizing.maxHeight > 0) tallest = std::min(tallest, sizing.maxHeight + 2 * skip);
    std::vector<std::string> lines = splitLines(laidOut);
    // SDL_ttf's wrapped rendering takes time quadratic in its lines (about
    // 70 ms for 500), so a part holds at most kMaxRasterLines; and it is
    // bounded in characters too (a tiny size on a wide wrap packs thousands
    // into each line, and each costs its glyph's drawing).
    fit = std::min<std::size_t>(kMaxRasterLines, std::max(1, tallest / skip));
    if (laidOut.size() > kMaxRasterBytes) {
      const std::size_t perLine = std::max<std::size_t>(1, laidOut.size() / lines.size());
      fit = std::min(fit, std::max<std::size_t>(1, kMaxRasterBytes / perLine));
    }
    if (lines.size() > fit) entry.lines = std::move(lines);
  }
  if (!entry.lines.empty()) {
    rasterisePart(entry, face, sizing, fit);
  } else if (SDL_Surface* s = render(laidOut, style.font, sizing)) {
    textureOf(m_renderer, s, entry.raster);
  }
  // Failures are kept too (as empty rasters) so that they are not retried each frame.
  Raster r = entry.raster;
  m_rasters.emplace(RasterKey{view.face, view.emHeight, view.emWidth, view.wrap, style.text},
                    std::move(entry));
  return r;
}

void Fonts::rasterisePart(CachedRaster& entry, core::FontFace face, const Sizing& sizing,
                          std::size_t fit) {
  const std::size_t n = entry.lines.size();
  fit = std::clamp<std::size_t>(fit, 1, n);
  const std::size_t first = partFirst(n, fit, sizing);
  std::string part;
  for (std::size_t i = first; i < first + fit; ++i) {
    if (i > first) part += '\n';
    part += entry.lines[i];
  }
  if (entry.raster.texture) SDL_DestroyTexture(entry.raster.texture);
  entry.raster = Raster{};
  entry.first = first;
  entry.count = fit;
  entry.raster.top = static_cast<double>(first) / static_cast<double>(n);
  entry.raster.bottom = static_cast<double>(first + fit) / static_cast<double>(n);
  if (SDL_Surface* s = render(part, face, sizing)) {
    textureOf(m_renderer, s, entry.raster);
  }
}

std::size_t Fonts::largestRaster() const {
  std::size_t most = 0;
  for (const auto& [key, entry] : m_rasters) {
    most = std::max(most, static_cast<std::size_t>(entry.raster.width) *
                              static_cast<std::size_t>(entry.raster.height));
  }
  return most;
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
