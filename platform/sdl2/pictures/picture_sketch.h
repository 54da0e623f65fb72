// Reading the sketch that a saved picture carries: the compressed iTXt chunk
// with the keyword "shotboard-sketch" that the photo library writes before the
// pixels. The pixels themselves are never decoded.
//
// Limits: the file is read whole, up to kMaxFileBytes; the chunk's text may
// unpack to at most kMaxSketchBytes (a small file cannot unpack into a huge one).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "services.h"

// libpng's own structures, as png.h names them.
struct png_struct_def;
struct png_info_def;

namespace sdl2 {

// Puts `sketch`, when not empty, into a picture being written (before
// png_write_info) as the compressed iTXt chunk that the reader below finds.
// libpng copies the text, so it need not outlive the call.
void addSketchChunk(png_struct_def* png, png_info_def* info, const std::string& sketch);

class PictureSketchReader : public core::PictureSketchReader {
 public:
  static constexpr std::size_t kMaxFileBytes = 256u << 20;
  // A little more than the largest document the sketch's limits allow (a test
  // holds the two together), so that a picture that unpacks to more stops
  // unpacking there.
  static constexpr std::size_t kMaxSketchBytes = 2u << 20;

  // The document in the picture at `path`, or why there is none, in one
  // sentence for the user.
  core::PictureSketch read(const std::string& path) override;

  // The same for a picture already in memory.
  static core::PictureSketch fromBytes(std::string_view png);
};

}  // namespace sdl2
