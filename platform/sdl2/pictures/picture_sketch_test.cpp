/*
 * Saves small pictures through the photo library, edits their bytes and hands them to
 * PictureSketchReader::fromBytes. Picture splits a saved PNG into its signature and whole chunks,
 * so that a test can insert or move one and join the rest unchanged; the helpers before it build a
 * new chunk with a valid CRC. One test expects the sketch back from each arrangement, the other
 * expects the right reason when there is none.
 */
#include "picture_sketch.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sdl2/desktop/photo_library.h"

namespace {

namespace fs = std::filesystem;
using sdl2::PictureSketchReader;

// CRC-32 as PNG uses it, taken bit by bit from the lowest. 0u - (c & 1u) is all ones when the low
// bit is set and 0 otherwise, so the polynomial is applied without a branch.
std::uint32_t crc32Of(const std::string& bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return c ^ 0xffffffffu;
}

std::string be32(std::uint32_t v) {
  std::string out;
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
  return out;
}

std::string chunk(const std::string& type, const std::string& data) {
  // The CRC covers type and data but not the length. The reader treats a wrong CRC as damage, so a
  // made-up chunk needs a right one.
  return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32Of(type + data));
}

// A picture as the photo library saves it, as its signature and its chunks.
struct Picture {
  std::string signature;
  std::vector<std::string> chunks;  // whole, length and CRC included

  static Picture saved(const std::string& sketch) {
    char tmpl[] = "/tmp/shotboard-picture-XXXXXX";
    // EXPECT and not ASSERT, as gtest's fatal checks need a function that returns void.
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    const core::CaptureResult r = sdl2::PhotoLibrary::savePng(
        std::vector<std::uint8_t>(4 * 4 * 3, 90), 4, 4, tmpl, 0, sketch);
    EXPECT_TRUE(r.ok) << r.error;
    std::ifstream in(r.path, std::ios::binary);
    const std::string png{std::istreambuf_iterator<char>(in), {}};
    fs::remove_all(tmpl);
    Picture p;
    p.signature = png.substr(0, 8);
    for (std::size_t at = 8; at + 12 <= png.size();) {
      const std::size_t length = static_cast<unsigned char>(png[at]) << 24 |
                                 static_cast<unsigned char>(png[at + 1]) << 16 |
                                 static_cast<unsigned char>(png[at + 2]) << 8 |
                                 static_cast<unsigned char>(png[at + 3]);
      p.chunks.push_back(png.substr(at, length + 12));
      at += length + 12;
    }
    return p;
  }
  std::size_t find(const std::string& type) const {
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      if (chunks[i].compare(4, 4, type) == 0) return i;
    }
    ADD_FAILURE() << "no " << type;
    return 0;
  }
  std::string bytes() const {
    std::string out = signature;
    for (const std::string& c : chunks) out += c;
    return out;
  }
};

const std::string kSketch = R"({"format":"shotboard-sketch","version":1})";

TEST(PictureSketch, TheSketchChunkIsFoundWhereverOtherProgramsMoveIt) {
  const Picture saved = Picture::saved(kSketch);
  {
    const core::PictureSketch read = PictureSketchReader::fromBytes(saved.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.document, kSketch);
  }
  {
    // A plain text of the same keyword before it: the photo library's own chunk counts.
    Picture p = saved;
    // Position 1 is right behind IHDR, so the plain text comes ahead of the library's chunk and
    // taking the first match would give "junk".
    p.chunks.insert(p.chunks.begin() + 1,
                    chunk("tEXt", std::string(sdl2::PhotoLibrary::kSketchKeyword) + '\0' + "junk"));
    const core::PictureSketch read = PictureSketchReader::fromBytes(p.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.document, kSketch);
  }
  {
    // Moved behind the pixels.
    Picture p = saved;
    const std::size_t text = p.find("iTXt");
    const std::string moved = p.chunks[text];
    // Erased before IEND is looked up, because the erase moves the later chunks down by one.
    p.chunks.erase(p.chunks.begin() + static_cast<std::ptrdiff_t>(text));
    p.chunks.insert(p.chunks.begin() + static_cast<std::ptrdiff_t>(p.find("IEND")), moved);
    ASSERT_GT(p.find("iTXt"), p.find("IDAT"));
    const core::PictureSketch read = PictureSketchReader::fromBytes(p.bytes());
    ASSERT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.document, kSketch);
  }
}

TEST(PictureSketch, EachFileThatGivesNoSketchGetsItsOwnReason) {
  // Its first 40 bytes, used below, are the signature (8), IHDR (25) and 7 bytes of the next
  // chunk, one too few for that chunk's length and type.
  const std::string whole = Picture::saved(kSketch).bytes();
  const Picture plain = Picture::saved("");
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;  // how the message starts
  } cases[] = {
      {"an empty file", "", "The file is empty."},
      {"the first bytes of a picture", whole.substr(0, 5), "The picture is cut short"},
      {"text", "hello, this is no picture", "It is not a PNG picture."},
      {"a picture cut short in a chunk", whole.substr(0, 40),
       "The picture is damaged (the file ends too early)"},
      {"a picture without the chunk", plain.bytes(), "The picture carries no sketch"},
  };
  for (const Case& c : cases) {
    const core::PictureSketch read = PictureSketchReader::fromBytes(c.bytes);
    EXPECT_FALSE(read.ok) << c.what;
    // With position 0, rfind can match only at the start, so the reason is compared as a prefix
    // and any detail after it is left free.
    EXPECT_EQ(read.error.rfind(c.reason, 0), 0u) << c.what << ": " << read.error;
  }
}

}  // namespace
