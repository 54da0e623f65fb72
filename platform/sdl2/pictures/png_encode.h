// PNG files made in memory: pixels packed as a PNG with the sketch chunk that
// every saved picture carries (picture_sketch.h), for pictures that are not
// written to a file here (the browser's offers, thumbnails kept by the app).
//
// Limits: 8-bit RGB, no interlacing; the whole file is held in memory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sdl2 {

// `rgb` (width × height pixels, 3 bytes each, rows top first) as a PNG file,
// carrying `sketch` when not empty, at zlib `level` (0 to 9); empty when the
// size is not positive, `rgb` is too short, or libpng fails.
std::vector<unsigned char> encodePng(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     const std::string& sketch, int level = 6);

}  // namespace sdl2
