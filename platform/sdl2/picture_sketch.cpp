// Reading the sketch a saved picture carries; see picture_sketch.h.
#include "picture_sketch.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

#include "photo_library.h"
#include "safe_file.h"

namespace sdl2 {

void addSketchChunk(png_struct_def* png, png_info_def* info, const std::string& sketch) {
  if (sketch.empty()) return;
  png_text text{};
  text.compression = PNG_ITXT_COMPRESSION_zTXt;
  text.key = const_cast<char*>(PhotoLibrary::kSketchKeyword);
  text.text = const_cast<char*>(sketch.c_str());
  text.itxt_length = sketch.size();
  png_set_text(png, info, &text, 1);
}

namespace {

struct Source {
  std::string_view bytes;
  std::size_t at = 0;
};

void readFromSource(png_structp png, png_bytep out, png_size_t length) {
  auto* src = static_cast<Source*>(png_get_io_ptr(png));
  if (src->bytes.size() - src->at < length) png_error(png, "the file ends too early");
  std::memcpy(out, src->bytes.data() + src->at, length);
  src->at += length;
}

// libpng's messages, kept for the reason given to the user.
struct Messages {
  std::string error;
};

[[noreturn]] void onError(png_structp png, png_const_charp message) {
  auto* m = static_cast<Messages*>(png_get_error_ptr(png));
  m->error = message ? message : "";
  png_longjmp(png, 1);
}
void onWarning(png_structp, png_const_charp) {}

// Finds the chunk. libpng reports errors by longjmp, so this function holds
// nothing that needs destroying; the result goes out through `out`.
bool findSketch(Source* src, Messages* messages, core::PictureSketch* out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, messages, onError, onWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, src, readFromSource);
  // A damaged chunk is an error here, not a warning to skip it by: the user
  // should hear that the sketch is damaged, not that there is none.
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
  png_set_chunk_malloc_max(png, PictureSketchReader::kMaxSketchBytes);
  png_set_user_limits(png, 1u << 16, 1u << 16);
  png_read_info(png, info);
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(texts[i].key, PhotoLibrary::kSketchKeyword) != 0) continue;
    const std::size_t length = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE
                                   ? texts[i].itxt_length
                                   : texts[i].text_length;
    out->document.assign(texts[i].text ? texts[i].text : "", length);
    out->ok = true;
    break;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

core::PictureSketch PictureSketchReader::fromBytes(std::string_view png) {
  core::PictureSketch result;
  if (png.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(png.data()), 0, 8) != 0) {
    result.error = "It is not a PNG picture.";
    return result;
  }
  Source src{png};
  Messages messages;
  if (!findSketch(&src, &messages, &result)) {
    result = {};
    const std::string& why = messages.error;
    // libpng stops unpacking a text at the chunk size limit and calls what it
    // has "truncated"; a file that really ends early is caught by the reader.
    if (why.find("iTXt") != std::string::npos &&
        (why.find("truncated") != std::string::npos || why.find("memory") != std::string::npos)) {
      result.error = "The sketch in the picture is too large or damaged (" + why + ").";
    } else {
      result.error = "The picture is damaged (" + (why.empty() ? "it cannot be decoded" : why) +
                     "), so its sketch cannot be read.";
    }
    return result;
  }
  if (!result.ok) {
    result.error = "The picture carries no sketch: it was not saved by Shotboard.";
  }
  return result;
}

core::PictureSketch PictureSketchReader::read(const std::string& path) {
  FileRead file = readRegularFile(path, kMaxFileBytes);
  if (!file.ok) {
    core::PictureSketch result;
    result.error = "It cannot be read: it " + file.error + ".";
    if (file.errorNumber != EISDIR && file.errorNumber != EINVAL && file.errorNumber != EFBIG &&
        file.errorNumber != ENOMEM) {
      result.error = "It cannot be read: " + file.error + ".";  // the system's own words
    }
    return result;
  }
  return fromBytes(
      std::string_view(reinterpret_cast<const char*>(file.data.data()), file.data.size()));
}

}  // namespace sdl2
