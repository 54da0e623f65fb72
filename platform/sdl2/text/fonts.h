// Text over SDL_ttf with the app's own DejaVu Sans (regular and bold): the
// measure the display uses for a text's natural size, and white rasters of texts
// that the renderer tints with the text colour and stretches into the text's box.
//
// Sizes are in content units: a font size of 14 is an em of 14 units. Measuring
// happens at a fixed reference of 4 pixels per unit and is divided back, so the
// answer does not depend on the window; drawing rasterises at the screen's own
// pixel size, so glyph metrics agree up to hinting (subpixel positioning keeps
// advances proportional). Wrapped text is broken into lines here, once, at the
// reference size, and every raster draws those same lines, so a text never
// wraps differently on another screen. Rasters are cached per (text, face, pixel
// size, width, wrap width) and dropped when unused for a few seconds. A raster
// may be wider than the face's own shape (a box stretched to another aspect):
// the glyphs are then drawn stretched, at the size they are shown at.
//
// Limits: with a font file missing or unusable, texts measure by a rough rule (0.6 em a
// character, 1.2 em a line) and draw nothing; the problem is reported once.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sdl2/files/safe_file.h"
#include "services.h"

namespace sdl2 {

// A font file read on a thread of its own while the rest of the app starts
// (in a build without threads, when taken); a Fonts takes it with
// readAhead() and uses it as if it had read the file itself.
class FontFileAhead {
 public:
  explicit FontFileAhead(std::string file, std::size_t maxBytes);
  ~FontFileAhead();  // waits for the read
  FontFileAhead(const FontFileAhead&) = delete;
  FontFileAhead& operator=(const FontFileAhead&) = delete;
  const std::string& file() const { return m_file; }
  // What the read gave, once: waits for it.
  FileRead take();

 private:
  std::string m_file;
  std::size_t m_maxBytes;
  FileRead m_read;
  bool m_started = false;
  std::thread m_worker;
};

class Fonts : public core::FontService {
 public:
  // TTF_Init must have been called. Each file is read whole when its face is
  // first needed (a screen without bold text never reads the bold one), and
  // used only when it is a regular file of at most kMaxFontBytes that opens as
  // a font (otherwise one stderr line names it).
  // `regularAhead`: the regular face's file read ahead, used when it names
  // that file.
  Fonts(SDL_Renderer* renderer, const std::string& regularFile, const std::string& boldFile,
        std::unique_ptr<FontFileAhead> regularAhead = nullptr);
  ~Fonts() override;
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  static constexpr double kReferenceScale = 4;
  static constexpr std::size_t kMaxFontBytes = 32u << 20;  // pixels per content unit for measuring

  core::Size measure(const core::TextStyle& style) override;

  struct Raster {
    SDL_Texture* texture = nullptr;  // null: nothing to draw (empty text, no font)
    int width = 0;
    int height = 0;
    // The part of the text's box the raster covers, as fractions of its height:
    // all of it but for texts too tall for one texture.
    double top = 0;
    double bottom = 1;
  };
  // How a raster is made: an em of emHeight / kEmSteps pixels high and
  // emWidth / kEmSteps wide (equal: the face's own shape; wider: the glyphs
  // stretched wide); `top` and `bottom` are the part of the text's height, as
  // fractions, that must be in it; a text taller than `maxHeight` pixels (0: no
  // limit of the caller's) is rasterised in part, the lines that cover that part
  // and a line more each side.
  static constexpr int kEmSteps = 72;
  struct Sizing {
    int emHeight = 0;
    int emWidth = 0;
    double top = 0;
    double bottom = 1;
    int maxHeight = 0;
  };
  // The text in white as `sizing` says, in the lines of layout(), each centred.
  // Valid until the next endFrame(). Finding a raster made before allocates
  // nothing (a text drawn every frame costs a lookup); a part of a tall text is
  // made anew only when the part asked for leaves it.
  Raster raster(const core::TextStyle& style, int pixelSize);
  Raster raster(std::string_view text, core::FontFace face, double size, double wrapWidth,
                int pixelSize);
  Raster raster(std::string_view text, core::FontFace face, double size, double wrapWidth,
                const Sizing& sizing);

  // The text as it is drawn: with a wrap width, broken at spaces into lines that
  // fit it (a word wider than the width is broken between characters), without
  // the spaces at the breaks; otherwise unchanged. Newlines always break.
  std::string layout(const core::TextStyle& style);

  // Ends a frame: rasters unused for kKeepFrames frames are freed, and the oldest
  // go when more than kMaxRasters are held.
  void endFrame();
  static constexpr std::uint64_t kKeepFrames = 300;
  static constexpr std::size_t kMaxRasters = 512;
  std::size_t cachedRasters() const { return m_rasters.size(); }
  // The pixels of the largest raster held (tests: nothing larger than the screen).
  std::size_t largestRaster() const;

  // The face at a pixel size, owned here; null when its file could not be read.
  TTF_Font* font(core::FontFace face, int pixelSize);
  // A fresh font of the regular face for a client that changes its size itself;
  // the caller closes it with TTF_CloseFont. Null when the file is missing.
  TTF_Font* openRegular(int pixelSize);

 private:
  SDL_Surface* render(const std::string& text, core::FontFace face, const Sizing& sizing);
  // The face at one point of `dpiX` × `dpiY` dots an inch (ems of dpi / 72 pixels).
  TTF_Font* open(core::FontFace face, int points, int dpiX = 72, int dpiY = 72);
  TTF_Font* font(core::FontFace face, int points, int dpiX, int dpiY);

  struct CachedRaster {
    Raster raster;
    std::uint64_t lastUsed = 0;
    // A text rasterised in part keeps its lines, and which of them the raster holds.
    std::vector<std::string> lines;
    std::size_t first = 0;
    std::size_t count = 0;
  };
  // Makes (or makes again) the raster of `entry` in part: the lines that cover
  // `sizing`'s part of the text, within `fit` lines.
  void rasterisePart(CachedRaster& entry, core::FontFace face, const Sizing& sizing,
                     std::size_t fit);
  // Rasters are found by a view of their text, so that a lookup copies nothing.
  struct RasterKeyView {
    int face;
    int emHeight;
    int emWidth;
    int wrap;  // the wrap width in thousandths of a unit
    std::string_view text;
    bool operator==(const RasterKeyView&) const = default;
  };
  struct RasterKey {
    int face;
    int emHeight;
    int emWidth;
    int wrap;
    std::string text;
    operator RasterKeyView() const { return {face, emHeight, emWidth, wrap, text}; }
  };
  struct RasterHash {
    using is_transparent = void;
    std::size_t operator()(const RasterKeyView& k) const {
      return std::hash<std::string_view>()(k.text) ^ (static_cast<std::size_t>(k.face) << 1) ^
             (static_cast<std::size_t>(k.emHeight) << 3) ^
             (static_cast<std::size_t>(k.emWidth) << 29) ^ (static_cast<std::size_t>(k.wrap) << 17);
    }
    std::size_t operator()(const RasterKey& k) const { return (*this)(RasterKeyView(k)); }
  };
  struct RasterEqual {
    using is_transparent = void;
    bool operator()(const RasterKeyView& a, const RasterKeyView& b) const { return a == b; }
  };
  SDL_Renderer* m_renderer;
  // The face's bytes, read on first use; empty when the file cannot be used.
  const std::vector<std::uint8_t>& data(core::FontFace face);
  std::string m_files[2];  // regular, bold
  bool m_read[2] = {false, false};
  std::unique_ptr<FontFileAhead> m_ahead[2];
  bool m_opened[2] = {false, false};  // a font of the face opened once
  std::vector<std::uint8_t> m_data[2];
  std::map<std::tuple<int, int, int, int>, TTF_Font*> m_fonts;
  std::unordered_map<RasterKey, CachedRaster, RasterHash, RasterEqual> m_rasters;
  std::unordered_map<std::string, core::Size> m_measured;
  // Advance widths of characters in pixels (with fractions) at one face and
  // size, each measured once.
  struct Advances {
    Advances() { ascii.fill(-1); }
    float of(TTF_Font* f, char32_t cp);
    std::array<float, 128> ascii;
    std::unordered_map<char32_t, float> other;
    float missing = -1;  // the advance of any character the face lacks
  };
  Advances& advances(core::FontFace face, int pixelSize);
  // A wrapped text's lines, joined by newlines, with each line's estimated
  // width in reference pixels.
  struct LaidOut {
    std::string text;
    std::vector<float> widths;
  };
  // Null for a text that is not wrapped (or has no font).
  const LaidOut* laidOut(const core::TextStyle& style);
  // The texts held by the layout and measure caches, in bytes, past which a
  // cache starts afresh: long notes must not pile up copies of themselves.
  static constexpr std::size_t kMaxCachedBytes = 16u << 20;

  std::map<std::pair<int, int>, Advances> m_advances;
  std::unordered_map<std::string, LaidOut> m_layouts;
  std::size_t m_layoutBytes = 0;
  std::size_t m_measuredBytes = 0;
  std::uint64_t m_frame = 0;
};

}  // namespace sdl2
