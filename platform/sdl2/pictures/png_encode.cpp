/*
 * Has libpng write a PNG into a vector: the vector is the io pointer, and appendBytes adds each
 * piece to its end. An error inside libpng leaves through failEncoding, which jumps back to the
 * setjmp in encodePng. There the libpng structs are freed and the result is empty.
 */
#include "png_encode.h"

#include <png.h>

#include <csetjmp>

#include "picture_sketch.h"

namespace sdl2 {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Passed because with a null flush function libpng would use its stdio one, which takes the io
// pointer for a FILE.
void noFlush(png_structp) {}
void quietWarning(png_structp, png_const_charp) {}
[[noreturn]] void failEncoding(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

}  // namespace

std::vector<unsigned char> encodePng(const std::vector<std::uint8_t>& rgb, int width, int height,
                                     const std::string& sketch, int level) {
  std::vector<unsigned char> out;
  if (width <= 0 || height <= 0 ||
      rgb.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3) {
    return out;
  }
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failEncoding, quietWarning);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    // By now `out` may hold the first part of a file, so a new empty vector is returned in its
    // place.
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  addSketchChunk(png, info, sketch);
  png_write_info(png, info);
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  for (int y = 0; y < height; ++y) {
    png_write_row(png, const_cast<png_bytep>(rgb.data() + stride * static_cast<std::size_t>(y)));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace sdl2
