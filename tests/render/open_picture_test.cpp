// Opening a saved picture on the real desktop backend: the sketch a picture
// carries comes back onto a fresh board, whether the picture is dropped on the
// window or named at start; a file that cannot give a sketch gets "Cannot Open"
// with the reason and leaves the board as it was.
#include <SDL.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "board/board_fixture.h"
#include "board/board_scene.h"
#include "board/sketch_document.h"
#include "null_services.h"
#include "sdl2/backend.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/files/sketch_library.h"
#include "sdl2/pictures/picture_sketch.h"
#include "sdl2/test_support.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;

// The desktop reads any document the limits allow: the kept file whole, and
// a picture's chunk with its keyword and header.
static_assert(board::kMaxDocumentBytes <= sdl2::SketchLibrary::kMaxBytes);
static_assert(board::kMaxDocumentBytes + 1024 <= sdl2::PictureSketchReader::kMaxSketchBytes);

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeAll(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// A sketch as a board of its own writes it: the 8 ball on the table.
std::string aSketch(double x8 = 300) {
  return board::aSketch(x8, "opened from a picture");
}

class OpenPicture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    home = sdl2::testing::useHeadlessHome("open-picture");
    ASSERT_FALSE(home.empty());
    session = std::make_shared<startup::Session>();
    sdl2::App app{startup::configure, [](core::Runtime& rt) { session->start(rt); },
                  [](core::Runtime& rt, const std::string& p) { session->open(rt, p); }};
    backend = new sdl2::Backend(sdl2::Options{}, app, {&alerts, &library});
    ASSERT_TRUE(backend->ok());
    backend->start();
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  core::Runtime& rt() { return backend->runtime(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) backend->frame(now += core::Runtime::kFrameMs);
  }
  // A picture saved as the photo library saves one, carrying `sketch`.
  static fs::path picture(const std::string& name, const std::string& sketch) {
    const fs::path folder = home / name;
    std::vector<std::uint8_t> rgb(16 * 8 * 3, 128);
    core::CaptureResult r = sdl2::PhotoLibrary::savePng(rgb, 16, 8, folder.string(), 0, sketch);
    EXPECT_TRUE(r.ok) << r.error;
    return r.path;
  }
  // The board's document, or "" while no board shows.
  std::string shownSketch() {
    if (rt().scenes.current() != board::kSceneName || !session->board()) return "";
    return board::writeSketch(*session->board());
  }
  void drop(const fs::path& file) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup(file.c_str());
    SDL_PushEvent(&e);
    backend->handleEvents();
    settle();
  }
  // Frames until the open read off the event thread has been applied.
  void settle() {
    for (int i = 0; session->opening() && i < 5000; ++i) {
      frames(1);
      if (session->opening()) SDL_Delay(1);
    }
    EXPECT_FALSE(session->opening()) << "no answer within 5 s";
    frames(2);
  }

  static inline fs::path home;
  static inline sdl2::Backend* backend = nullptr;
  static inline std::shared_ptr<startup::Session> session;
  static inline nullsvc::Alerts alerts;
  static inline nullsvc::Library library;
  static inline double now = 0;
};

// Swaps bytes inside the first chunk of `type`, keeping its length and CRC, so
// the chunk no longer matches its CRC.
std::string damageChunk(std::string png, const char* type) {
  const std::size_t at = png.find(type);
  EXPECT_NE(at, std::string::npos);
  png[at + 4 + 30] ^= 0x5a;
  return png;
}

void put32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xff);
}
void putChunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  out += body;
  put32(out, static_cast<std::uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// A 1 × 1 PNG whose sketch chunk is a few hundred kilobytes packed and
// `unpacked` bytes unpacked.
std::string packedBomb(std::size_t unpacked) {
  std::string packed;
  z_stream z{};
  deflateInit(&z, 9);
  const std::string block(1 << 20, 'a');
  std::vector<unsigned char> out(1 << 16);
  for (std::size_t done = 0; done < unpacked; done += block.size()) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.data()));
    z.avail_in = static_cast<uInt>(block.size());
    const int flush = done + block.size() >= unpacked ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      packed.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png = "\x89PNG\r\n\x1a\n";
  putChunk(png, "IHDR", std::string("\0\0\0\1\0\0\0\1\x08\x02\0\0\0", 13));
  putChunk(png, "iTXt", std::string("shotboard-sketch\0\1\0\0\0", 21) + packed);
  const unsigned char pixel[] = {0, 0, 0, 0};
  unsigned char idat[64];
  uLongf idatSize = sizeof idat;
  compress(idat, &idatSize, pixel, sizeof pixel);
  putChunk(png, "IDAT", std::string(reinterpret_cast<char*>(idat), idatSize));
  putChunk(png, "IEND", "");
  return png;
}

TEST_F(OpenPicture, DroppedOrNamedPicturesOpenAndBadFilesSayWhy) {
  // 1. A dropped picture opens on the title screen: a fresh board with its sketch.
  const std::string first = aSketch(300);
  drop(picture("first", first));
  ASSERT_EQ(rt().scenes.current(), board::kSceneName);
  EXPECT_EQ(shownSketch(), first);
  EXPECT_TRUE(alerts.shown.empty());
  frames(12);  // past the autosave delay
  ASSERT_TRUE(library.kept());
  EXPECT_EQ(*library.kept(), first) << "the opened sketch is the one kept";
  const std::string firstId = library.openId();

  // 2. Files that give no sketch: "Cannot Open" with the reason, the board as it was.
  const std::string doc = aSketch(310);
  std::string laterVersion = doc;
  laterVersion.replace(laterVersion.find("\"version\":2"), 11, "\"version\":7");
  std::string nan = doc;
  // The 8 ball at x 310 of the 512 × 320 area, 54 right of its centre.
  nan.replace(nan.find("\"x\":54.0"), 8, "\"x\":NaN");
  std::string far = doc;
  far.replace(far.find("\"x\":54.0"), 8, "\"x\":1e300");
  // Ten million points in one stroke: small once packed, far too large unpacked.
  std::string huge = doc;
  {
    std::string points = "[";
    points.reserve(60'000'000);
    for (int i = 0; i < 10'000'000; ++i) points += i ? ",1,2" : "1,2";
    points += "]";
    huge.replace(huge.find("\"strokes\":[]"), 12,
                 "\"strokes\":[{\"points\":" + points + ",\"color\":[0,0,0,1],\"width\":4}]");
  }
  const std::string withSketch = readAll(picture("whole", doc));
  const std::size_t chunk = withSketch.find("iTXt");
  ASSERT_NE(chunk, std::string::npos);
  writeAll(home / "notes.txt", "not a picture at all\n");
  writeAll(home / "truncated.png", withSketch.substr(0, chunk + 40));
  writeAll(home / "corrupt.png", damageChunk(withSketch, "iTXt"));
  fs::create_directories(home / "folder.png");
  writeAll(home / "bomb.png", packedBomb(300u << 20));

  struct Case {
    const char* what;
    fs::path file;
    const char* reason;
  } cases[] = {
      {"no PNG", home / "notes.txt", "It is not a PNG picture."},
      {"a PNG without the chunk", picture("plain", ""), "carries no sketch"},
      {"a truncated chunk", home / "truncated.png", "The picture is damaged"},
      {"a corrupt chunk", home / "corrupt.png", "The picture is damaged"},
      {"a later version", picture("later", laterVersion), "later version of Shotboard"},
      {"a NaN", picture("nan", nan), "not valid JSON"},
      {"a position 1e300 away", picture("far", far), "out of range"},
      {"10 million points", picture("huge", huge), "too large"},
      {"300 MB packed into a small file", home / "bomb.png", "too large"},
      {"no file but a folder", home / "folder.png", "it is a directory"},
      {"no file at all", home / "missing.png", "No such file"},
  };
  for (const Case& c : cases) {
    alerts.shown.clear();
    const std::string before = shownSketch();
    drop(c.file);
    ASSERT_EQ(alerts.shown.size(), 1u) << c.what;
    EXPECT_EQ(alerts.shown[0].title, "Cannot Open") << c.what;
    if (std::getenv("SHOW_REASONS"))
      std::printf("%s -> %s\n", c.what, alerts.shown[0].message.c_str());
    EXPECT_NE(alerts.shown[0].message.find(c.reason), std::string::npos)
        << c.what << ": " << alerts.shown[0].message;
    EXPECT_EQ(alerts.shown[0].message.rfind(c.file.filename().string() + ": ", 0), 0u)
        << c.what << ": " << alerts.shown[0].message;
    EXPECT_EQ(shownSketch(), before) << c.what << ": the board changed";
  }

  // 3. A picture dropped on a board with work: a fresh board shows its sketch
  // as a new sketch of the library, and the first one stays as it was.
  alerts.shown.clear();
  drop(picture("second", doc));
  EXPECT_TRUE(alerts.shown.empty());
  EXPECT_EQ(shownSketch(), doc);
  frames(12);
  EXPECT_NE(library.openId(), firstId);
  EXPECT_EQ(*library.kept(), doc);
  ASSERT_TRUE(library.find(firstId));
  EXPECT_EQ(library.find(firstId)->document, first);
}

}  // namespace
