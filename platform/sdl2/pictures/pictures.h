// Pictures over SDL_image: the natural size of an asset and the texture to draw
// it with at a scale, choosing the @2x or @4x file where the scale asks for it
// and the file exists (else the nearest variant there). Textures are cached per file for the
// program's life (the app's pictures are a fixed set).
//
// Files are read only when they are regular files of at most kMaxFileBytes,
// without blocking (see safe_file.h); a picture's size is read from its header,
// and one of more than kMaxPixels pixels (or larger than a texture of the
// renderer may be) is refused before it is decoded.
//
// prefetch() starts decoding a picture on a thread of its own, so that the
// first frame that shows it finds it done; the texture is made beforehand on
// the caller's thread, the worker only writes its pixels, and the first
// texture() for the picture (or the destructor) joins the worker. A picture that
// fails there is reported exactly as one decoded when first drawn.
//
// A picture named with decodeInPart() (the first screen's large picture) may be
// decoded only in the part that a draw shows, when that is well short of the
// whole: the draw says what it shows (a Need), and a later draw that shows
// more decodes the picture again, whole. Its texture then holds either that
// part alone (for a draw pixel for pixel at whole pixels, where a copy of the
// part lands exactly as the whole would) or the whole picture's size with only
// that part's pixels made (for any other draw: the renderer samples the same
// texels it would in the whole picture).
//
// Limits: a missing, odd, oversized or undecodable file is reported once on
// stderr and drawn as a magenta and grey checker of the picture's size; nothing
// is retried later, except that refresh() looks again for variants that were
// missing (files that arrive after the start, as on the web).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "jpeg_texture.h"
#include "picture_header.h"
#include "services.h"

namespace sdl2 {

class Pictures : public core::PictureService {
 public:
  // `root` is the asset folder, ending with '/'. The renderer makes the textures.
  Pictures(SDL_Renderer* renderer, std::string root);
  ~Pictures() override;
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;

  // The pixel size of the plain file, or where it is missing, of the nearest
  // variant there divided by its factor; nullopt (and one stderr line) when
  // none is there.
  std::optional<core::Size> naturalSize(const std::string& path) override;

  // The asset path read for `path` at `scale` device pixels per content unit.
  std::string resolve(const std::string& path, double scale);

  // The texture for `path` at `scale`; the checker placeholder when the file
  // cannot be read (`placeholder` then says so). Null only if the renderer
  // cannot make textures at all.
  //
  // Held in part, `part` is the part of the `width` × `height` picture (in
  // its pixels) whose pixels the texture holds (else `width` is 0); `cropped`:
  // the texture holds that part alone, and the caller draws it where that
  // part lies.
  struct Drawn {
    SDL_Texture* texture = nullptr;
    bool placeholder = false;
    bool cropped = false;
    SDL_Rect part{};
    int width = 0, height = 0;
  };
  // What one draw of a picture shows: the part of it that lands on the output,
  // in fractions of its width and height, and the size it is drawn at in
  // device pixels, with whether its top left lies on whole pixels.
  struct Need {
    double left = 0, top = 0, right = 1, bottom = 1;
    double drawnW = 0, drawnH = 0;
    bool wholePixels = false;
  };
  // With a `need`, a picture held in part that does not show all of it is
  // decoded again, whole; without one, the texture is given as it is held.
  Drawn texture(const std::string& path, double scale, const Need* need = nullptr);

  // Lets `path` be decoded in part (see above).
  void decodeInPart(const std::string& path);

  // Starts decoding the file that texture(path, scale) would read, on a thread;
  // the first texture() that needs it waits for it. Does nothing for a file
  // already read or started, one that cannot be read or is refused for its
  // size (texture() then reports it as always), or in a build without threads.
  // With a `need`, a picture allowed to be decoded in part is decoded as a
  // first draw with that need would be.
  void prefetch(const std::string& path, double scale, const Need* need = nullptr);

  // How many times a picture was decoded again, whole, because a draw showed
  // more than the part held (for tests).
  int redecodes() const { return m_redecodes; }

  const std::string& root() const { return m_root; }

  // Looks again for the files found missing so far: a picture drawn from a
  // smaller variant (or from the plain file) because its own variant was not
  // there is drawn from that variant from now on, once it exists. Returns
  // whether any picture now resolves to another file; the caller then draws
  // anew (textures handed out before stay valid).
  bool refresh();

  static constexpr std::size_t kMaxFileBytes = 64u << 20;
  static constexpr long long kMaxPixels = 8192LL * 8192;

 private:
  struct Entry {
    std::array<bool, 3> tried{};  // per variant: plain, @2x, @4x
    std::array<SDL_Texture*, 3> textures{};
    std::array<std::string, 3> files;  // per variant: the file resolved for it
    std::array<double, 3> scales{};    // per variant: the scale it was asked at
    std::array<bool, 3> inPart{};      // per variant: its file is held in part
    int allowed = -1;                  // decodeInPart() named it; -1: not looked up yet
  };
  // A file decoded in part: what its texture holds, and of what.
  struct Part {
    PixelRect decoded;  // the pixels made, in the picture's pixels
    PixelRect exact;    // those equal to a whole decode's
    int width = 0, height = 0;
    bool cropped = false;  // the texture is of the decoded part's size
  };
  // A JPEG being decoded on a thread into a texture made and locked before the
  // thread starts: the worker calls nothing of SDL's, and nothing else touches
  // the texture until the join. Any other picture is decoded on the thread by
  // SDL_image into a surface (its palette or colour key turned into the
  // ARGB8888 pixels a texture made from it gets), made a texture at the join.
  struct Pending {
    Pending() = default;
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending();  // joins the worker; destroys the texture unless handed out
    std::thread worker;
    std::vector<std::uint8_t> data;
    SDL_Texture* texture = nullptr;
    void* pixels = nullptr;
    int pitch = 0, width = 0, height = 0;
    bool locked = false;
    bool decoded = false;            // the texture holds the picture; written by the worker
    std::optional<Part> part;        // decoded in part
    SDL_Surface* surface = nullptr;  // not a JPEG: what the worker decoded, if anything
  };
  bool exists(const std::string& path);
  SDL_Texture* load(const std::string& file, const Need* need = nullptr);
  // The part a first decode for `need` makes of a picture of `px`; nullopt:
  // the whole.
  static std::optional<Part> partFor(const std::vector<std::uint8_t>& data, const PixelSize& px,
                                     const Need& need);
  // Whether the part held serves a draw with `need`.
  static bool serves(const Part& part, const Need& need);
  // The file's bytes, or nullopt with the reason in m_failures when it cannot be
  // read or is refused for its size before decoding.
  std::optional<std::vector<std::uint8_t>> readChecked(const std::string& file);
  // Joins the worker: its texture, or, when its decode failed, what the other
  // decoders make of the bytes (null with the reason in m_failures).
  SDL_Texture* finish(const std::string& file, Pending& p);
  void prefetchFile(const std::string& file, const Need* need);
  // SDL_image's decode of a file's bytes, as a texture.
  SDL_Texture* decodeOther(const std::string& file, const std::vector<std::uint8_t>& data);
  // The texture of `file`, or null with the reason in m_failures; may throw
  // std::bad_alloc, which load() catches.
  SDL_Texture* decodeFile(const std::string& file, const Need* need);
  static SDL_Surface* decode(const std::vector<std::uint8_t>& data);
  SDL_Texture* textureOf(SDL_Surface* s);
  SDL_Texture* placeholder();
  void reportOnce(const std::string& path, const std::string& why);

  SDL_Renderer* m_renderer;
  std::string m_root;
  std::unordered_map<std::string, Entry> m_entries;
  std::unordered_map<std::string, SDL_Texture*> m_files;  // per file read; null: failed
  std::unordered_map<std::string, bool> m_exists;
  std::unordered_map<std::string, std::optional<core::Size>> m_sizes;
  std::unordered_set<std::string> m_reported;
  std::unordered_map<std::string, std::string> m_failures;  // per file: why it gave no texture
  SDL_Texture* m_placeholder = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Pending>> m_pending;  // per file
  std::unordered_set<std::string> m_inPartPaths;                        // named with decodeInPart()
  std::unordered_map<std::string, Part> m_parts;                        // per file held in part
  std::vector<SDL_Texture*> m_retired;  // held in part before a whole decode; kept to the end
  int m_redecodes = 0;
};

}  // namespace sdl2
