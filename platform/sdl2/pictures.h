// Pictures over SDL_image: the natural size of an asset and the texture to draw
// it with at a scale, choosing the @2x or @4x file where the scale asks for it
// and the file exists. Textures are cached per file for the program's life (the
// app's pictures are a fixed set).
//
// Files are read only when they are regular files of at most kMaxFileBytes,
// without blocking (see safe_file.h); a picture's size is read from its header,
// and one of more than kMaxPixels pixels (or larger than a texture of the
// renderer may be) is refused before it is decoded.
//
// Limits: a missing, odd, oversized or undecodable file is reported once on
// stderr and drawn as a magenta and grey checker of the picture's size; nothing
// is retried later, except that refresh() looks again for variants that were
// missing (files that arrive after the start, as on the web).
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "services.h"

namespace sdl2 {

class Pictures : public core::PictureService {
 public:
  // `root` is the asset folder, ending with '/'. The renderer makes the textures.
  Pictures(SDL_Renderer* renderer, std::string root);
  ~Pictures() override;
  Pictures(const Pictures&) = delete;
  Pictures& operator=(const Pictures&) = delete;

  // The pixel size of the plain file; nullopt (and one stderr line) when missing.
  std::optional<core::Size> naturalSize(const std::string& path) override;

  // The asset path read for `path` at `scale` device pixels per content unit.
  std::string resolve(const std::string& path, double scale);

  // The texture for `path` at `scale`; the checker placeholder when the file
  // cannot be read (`placeholder` then says so). Null only if the renderer
  // cannot make textures at all.
  struct Drawn {
    SDL_Texture* texture = nullptr;
    bool placeholder = false;
  };
  Drawn texture(const std::string& path, double scale);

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
  };
  bool exists(const std::string& path);
  SDL_Texture* load(const std::string& file);
  // The texture of `file`, or null with the reason in m_failures; may throw
  // std::bad_alloc, which load() catches.
  SDL_Texture* decodeFile(const std::string& file);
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
};

}  // namespace sdl2
