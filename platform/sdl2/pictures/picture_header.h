// The pixel size of a PNG, JPEG or GIF read from its header alone, so that a
// picture's size is known without decoding it (a small file can hold a picture
// of billions of pixels).
//
// Limits: PNG, JPEG (baseline, progressive and the other frame types) and GIF;
// other formats are not recognised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace sdl2 {

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// The size the header of `data` gives; nullopt when the format is not one of
// the above or its header is cut short or gives a zero size.
std::optional<PixelSize> pictureHeaderSize(const std::uint8_t* data, std::size_t size);

}  // namespace sdl2
