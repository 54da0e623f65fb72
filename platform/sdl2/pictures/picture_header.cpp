// Picture sizes from headers; see picture_header.h.
#include "picture_header.h"

#include <cstring>

namespace sdl2 {

namespace {

std::uint32_t bigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Keeps every size returned from here between 1 and the largest int, so the casts below cannot
// turn a large 32-bit PNG field negative.
std::optional<PixelSize> sized(std::uint32_t w, std::uint32_t h) {
  if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return std::nullopt;
  return PixelSize{static_cast<int>(w), static_cast<int>(h)};
}

// The frame header (SOF) of a JPEG: walk the marker segments from the start.
std::optional<PixelSize> jpegSize(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 2;
  while (i + 4 <= n) {
    if (d[i] != 0xFF) return std::nullopt;
    const std::uint8_t marker = d[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // no length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return std::nullopt;  // image data before any frame
    const std::size_t length = bigEndian(d + i + 2, 2);
    if (length < 2) return std::nullopt;
    // 0xC4, 0xC8 and 0xCC lie inside the SOF range but start no frame.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      // Nine bytes from the marker reach the end of the width: marker 2, length 2, precision 1,
      // height 2, width 2. The height is stored first, hence the swapped offsets below.
      if (i + 9 > n || length < 7) return std::nullopt;
      return sized(bigEndian(d + i + 7, 2), bigEndian(d + i + 5, 2));
    }
    // The length counts its own two bytes but not the marker's: after a segment at 2 with length
    // 6, the next one starts at 10.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> pictureHeaderSize(const std::uint8_t* d, std::size_t n) {
  if (!d) return std::nullopt;
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n >= 24 && std::memcmp(d, kPng, 8) == 0 && std::memcmp(d + 12, "IHDR", 4) == 0) {
    return sized(bigEndian(d + 16, 4), bigEndian(d + 20, 4));
  }
  if (n >= 4 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) return jpegSize(d, n);
  if (n >= 10 && (std::memcmp(d, "GIF87a", 6) == 0 || std::memcmp(d, "GIF89a", 6) == 0)) {
    // GIF stores the low byte first: 0x40, 0x01 gives 64 + 256 = 320.
    return sized(d[6] | (d[7] << 8), d[8] | (d[9] << 8));
  }
  return std::nullopt;
}

}  // namespace sdl2
