// Reading the sketch a saved picture carries; see picture_sketch.h.
#include "picture_sketch.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <utility>
#include <vector>

#include "sdl2/desktop/photo_library.h"
#include "sdl2/files/safe_file.h"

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
  // The photo library writes an iTXt chunk: one of those comes before a plain
  // text of the same keyword that something else may have put in.
  int found = -1;
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(texts[i].key, PhotoLibrary::kSketchKeyword) != 0) continue;
    const bool international = texts[i].compression >= PNG_ITXT_COMPRESSION_NONE;
    if (found < 0 || (international && texts[found].compression < PNG_ITXT_COMPRESSION_NONE)) {
      found = i;
    }
  }
  if (found >= 0) {
    const png_text& t = texts[found];
    const std::size_t length =
        t.compression >= PNG_ITXT_COMPRESSION_NONE ? t.itxt_length : t.text_length;
    out->document.assign(t.text ? t.text : "", length);
    out->ok = true;
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

std::uint32_t be32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// A picture whose sketch chunk another program moved behind the pixels, with
// that chunk put back before them, where the reader above finds it without
// decoding the pixels; empty when there is no such chunk (or the chunks
// cannot be walked: the reader then says what is wrong).
std::string withLateSketchFirst(std::string_view png) {
  const std::string_view keyword = PhotoLibrary::kSketchKeyword;
  std::size_t at = 8, firstIdat = 0;
  std::vector<std::pair<std::size_t, std::size_t>> late;  // offset and size of each chunk
  while (png.size() - at >= 12) {
    const std::size_t length = be32(png, at);
    if (length > png.size() - at - 12) return {};
    const std::string_view type = png.substr(at + 4, 4);
    const std::string_view data = png.substr(at + 8, length);
    if (type == "IDAT" && firstIdat == 0) firstIdat = at;
    if (firstIdat != 0 && (type == "iTXt" || type == "zTXt" || type == "tEXt") &&
        data.size() > keyword.size() && data.substr(0, keyword.size()) == keyword &&
        data[keyword.size()] == '\0') {
      late.emplace_back(at, length + 12);
    }
    if (type == "IEND") break;
    at += length + 12;
  }
  if (late.empty()) return {};
  std::string out;
  out.reserve(png.size());
  out.append(png.substr(0, firstIdat));
  for (const auto& [from, size] : late) out.append(png.substr(from, size));
  std::size_t from = firstIdat;
  for (const auto& [skip, size] : late) {
    out.append(png.substr(from, skip - from));
    from = skip + size;
  }
  out.append(png.substr(from));
  return out;
}

}  // namespace

core::PictureSketch PictureSketchReader::fromBytes(std::string_view png) {
  core::PictureSketch result;
  static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  if (png.empty()) {
    result.error = "The file is empty.";
    return result;
  }
  if (png.size() < 8 && kSignature.substr(0, png.size()) == png) {
    result.error = "The picture is cut short: it ends within its first 8 bytes.";
    return result;
  }
  if (png.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(png.data()), 0, 8) != 0) {
    result.error = "It is not a PNG picture.";
    return result;
  }
  std::string reordered;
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
  if (!result.ok && reordered.empty()) {
    reordered = withLateSketchFirst(png);
    if (!reordered.empty()) return fromBytes(reordered);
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
        file.errorNumber != ENOMEM && file.errorNumber != EAGAIN) {
      result.error = "It cannot be read: " + file.error + ".";  // the system's own words
    }
    return result;
  }
  return fromBytes(
      std::string_view(reinterpret_cast<const char*>(file.data.data()), file.data.size()));
}

}  // namespace sdl2
