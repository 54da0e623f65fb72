// The table alone as a picture (Export Picture and thumbnails) on the real
// desktop backend: sketches made on two content areas (the window shapes of
// 1024 × 640 and 1600 × 600) are drawn off the screen and checked by their
// pixels: the picture's size, the table free of the toolbar, the tray and the
// note, the note in the caption band below, and the sketch chunk that opens the
// same sketch again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "board/ball_drag.h"
#include "board/board_scene.h"
#include "board/panel.h"
#include "board/shot_lines.h"
#include "board/sketch_document.h"
#include "board/table_picture.h"
#include "null_services.h"
#include "sdl2/backend.h"
#include "sdl2/pictures/picture_sketch.h"
#include "sdl2/test_support.h"

namespace {

namespace fs = std::filesystem;

struct Area {
  const char* name;
  int width, height;
};
const Area kAreas[] = {{"512x320", 512, 320}, {"570x320", 570, 320}};

// A board on the null backend of `area`, as the user opens it.
struct NullBoard {
  nullsvc::Backend backend;
  core::Runtime rt{backend.services};
  std::shared_ptr<board::Board> board;
  explicit NullBoard(const Area& area) {
    rt.content.longSide = area.width;
    rt.content.shortSide = area.height;
    board = board::registerBoardScene(rt);
    rt.scenes.gotoScene(board::kSceneName);
    rt.advance(100);
  }
  board::Board& b() { return *board; }
  core::Point at(board::Handle h) { return {rt.display.get(h)->x, rt.display.get(h)->y}; }
  void drag(core::Point from, core::Point to) {
    rt.touch(core::Phase::Began, from.x, from.y);
    rt.touch(core::Phase::Moved, (from.x + to.x) / 2, (from.y + to.y) / 2);
    rt.touch(core::Phase::Moved, to.x, to.y);
    rt.touch(core::Phase::Ended, to.x, to.y);
    rt.advance(core::Runtime::kFrameMs);
  }
  // A mode chosen as the user does: the panel opened, the mode's button.
  void mode(void (*action)(board::Board&)) {
    board::showSettings(b());
    action(b());
  }
};

struct Case {
  const char* name;
  std::function<void(NullBoard&)> make;
  std::string note;
  bool inset;  // the spin mark is moved off its start
};

const Case kCases[] = {
    {"empty", [](NullBoard&) {}, "", false},
    {"the 8 and a cut line, with a note",
     [](NullBoard& o) {
       const double cx = o.b().cx, cy = o.b().cy;
       o.drag(o.at(o.b().eightballs), {cx + 44, cy - 10});
       o.drag(o.at(o.b().cueballs), {cx - 60, cy + 20});
       o.mode(board::onDrawLines);
       o.drag({cx - 60, cy + 20}, {cx + 30, cy - 8});
       o.mode(board::onMoveBalls);
     },
     "Stun, then draw back", false},
    {"green table, follow marked, a long note",
     [](NullBoard& o) {
       const double cx = o.b().cx, cy = o.b().cy;
       board::pickTableA(o.b());
       o.drag(o.at(o.b().threeballs), {cx - 150, cy - 90});
       o.drag(o.at(o.b().aimingDot), {cx + 182, cy + 126});
       o.mode(board::onDraw);
       o.drag({cx - 100, cy - 50}, {cx + 100, cy + 60});
       o.mode(board::onMoveBalls);
     },
     "Position play: the 3 off the rail, then follow through to the side cushion and back up "
     "the table for the 4.\nSecond line: keep the cue level.",
     true},
};

struct Rgb {
  int r, g, b;
};
Rgb pixel(const core::DrawnPicture& p, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 3;
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}
// Pixels in [x0, x1) × [y0, y1) further than one level apart in any channel.
int differing(const core::DrawnPicture& a, const core::DrawnPicture& b, int x0, int y0, int x1,
              int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const Rgb p = pixel(a, x, y), q = pixel(b, x, y);
      if (std::abs(p.r - q.r) > 1 || std::abs(p.g - q.g) > 1 || std::abs(p.b - q.b) > 1) ++n;
    }
  }
  return n;
}
int darkPixels(const core::DrawnPicture& p, int y0, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = pixel(p, x, y);
      if (c.r + c.g + c.b < 200) ++n;
    }
  }
  return n;
}

class TablePicture : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    home = sdl2::testing::useHeadlessHome("table-picture");
    ASSERT_FALSE(home.empty());
    sdl2::App app{[](const core::DeviceService&) {
                    core::ContentArea a;
                    a.longSide = 512;
                    a.shortSide = 320;
                    return a;
                  },
                  {},
                  {}};
    backend = new sdl2::Backend(sdl2::Options{}, app);
    ASSERT_TRUE(backend->ok());
  }
  static void TearDownTestSuite() {
    delete backend;
    backend = nullptr;
    std::error_code ec;
    fs::remove_all(home, ec);
  }

  // A runtime over the backend's services on `area`, as a window of that
  // shape would have.
  std::unique_ptr<core::Runtime> runtimeOn(const Area& area) {
    auto rt = std::make_unique<core::Runtime>(backend->runtime().services);
    rt->content.longSide = area.width;
    rt->content.shortSide = area.height;
    return rt;
  }

  static inline fs::path home;
  static inline sdl2::Backend* backend = nullptr;
};

std::string documentOf(const Case& c, const Area& area, const std::string& note) {
  NullBoard o(area);
  c.make(o);
  o.backend.noteBox.setText(note);
  return board::writeSketch(o.b());
}

board::Sketch read(const std::string& doc) {
  std::string error;
  std::optional<board::Sketch> s = board::readSketch(doc, error);
  EXPECT_TRUE(s) << error;
  return s ? *s : board::Sketch{};
}

TEST_F(TablePicture, ShowsTheTableAloneWithTheNoteBelowAndOpensAgain) {
  for (const Area& area : kAreas) {
    const std::unique_ptr<core::Runtime> rt = runtimeOn(area);
    // The bare table: its picture alone, drawn into a display of its own.
    core::Display bareTable;
    const board::Handle table =
        bareTable.newPicture(board::Handle{}, "images/pool-table-2.png", 500, 260);
    const double cx = area.width / 2.0, cy = area.height / 2.0;
    bareTable.get(table)->x = cx;
    bareTable.get(table)->y = cy;
    const core::DrawnPicture blue = rt->services.drawing.draw(
        bareTable, {cx - 250, cy - 130, cx + 250, cy + 130}, board::kExportWidth, core::kWhite);
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(area.name) + ": " + c.name);
      const std::string doc = documentOf(c, area, c.note);
      const board::Sketch sketch = read(doc);
      const board::TablePictureLayout layout = board::tablePictureLayout(*rt, sketch);
      const core::DrawnPicture p = board::drawTablePicture(*rt, sketch);

      // Its size: 2,000 pixels across the table, the band below it in proportion.
      ASSERT_EQ(p.width, board::kExportWidth);
      const int tableHeight = board::kExportWidth * 260 / 500;
      EXPECT_EQ(p.height, static_cast<int>(std::lround(board::kExportWidth * layout.height / 500)));
      EXPECT_EQ(layout.inset, c.inset);
      EXPECT_EQ(layout.bandHeight > 0, !c.note.empty() || c.inset);

      // The table without its note: the same pixels as the sketch with none.
      const core::DrawnPicture bare = board::drawTablePicture(*rt, read(documentOf(c, area, "")));
      EXPECT_EQ(differing(p, bare, 0, 0, p.width, tableHeight), 0) << "the note lies on the table";
      // The note is in the band, dark text on white.
      if (!c.note.empty()) {
        EXPECT_GT(darkPixels(p, tableHeight, p.height), 500) << "no caption under the table";
        EXPECT_EQ(layout.caption, c.note);
      }

      // Where the settings button stands over the left rail, and the tray row
      // along the bottom rail, the picture shows the bare table (these sketches
      // put no ball there).
      if (!sketch.greenTable) {
        const int s = board::kExportWidth / 500;  // pixels a unit
        EXPECT_EQ(differing(p, blue, 0, (130 - 20) * s, 35 * s, (130 + 20) * s), 0)
            << "the settings button is in the picture";
        EXPECT_EQ(differing(p, blue, 0, (260 - 16) * s, p.width, tableHeight), 0)
            << "tray balls are in the picture";
      }

      // The picture carries the document; opened, it gives the same bytes.
      const std::string png = rt->services.drawing.encodePng(p, doc);
      if (const char* dir = std::getenv("SHOTBOARD_TABLE_PICTURE_DIR")) {
        std::string name = std::string(area.name) + "-" + c.name;
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '-';
        std::ofstream(fs::path(dir) / (name + ".png"), std::ios::binary) << png;
      }
      const core::PictureSketch carried = sdl2::PictureSketchReader::fromBytes(png);
      ASSERT_TRUE(carried.ok) << carried.error;
      EXPECT_EQ(carried.document, doc);
      NullBoard reopened(area);
      board::applySketch(reopened.b(), read(carried.document));
      reopened.rt.advance(300);
      EXPECT_EQ(board::writeSketch(reopened.b()), doc);
    }
  }
}

TEST_F(TablePicture, ExportGoesToThePicturesFolderAndThumbnailsAreTheTableAlone) {
  const std::unique_ptr<core::Runtime> rt = runtimeOn(kAreas[1]);
  const std::string doc = documentOf(kCases[2], kAreas[1], kCases[2].note);
  core::CaptureResult result;
  bool answered = false;
  board::exportPicture(*rt, doc, [&](const core::CaptureResult& r) {
    result = r;
    answered = true;
  });
  for (int i = 0; i < 5000 && !answered; ++i) {
    backend->frame(i * core::Runtime::kFrameMs);
    if (!answered) SDL_Delay(1);
  }
  ASSERT_TRUE(answered);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.width, board::kExportWidth);
  EXPECT_EQ(fs::path(result.path).parent_path().filename(), "Shotboard");
  sdl2::PictureSketchReader reader;
  const core::PictureSketch carried = reader.read(result.path);
  ASSERT_TRUE(carried.ok) << carried.error;
  EXPECT_EQ(carried.document, doc);
  // For a person to look at.
  if (const char* out = std::getenv("SHOTBOARD_TABLE_PICTURE_OUT")) {
    fs::copy_file(result.path, out, fs::copy_options::overwrite_existing);
  }

  // A thumbnail is the table alone at its width.
  const core::DrawnPicture thumb = board::drawTablePicture(*rt, read(doc), {200, false});
  EXPECT_EQ(thumb.width, 200);
  EXPECT_EQ(thumb.height, 104);

  // A document that cannot be read is refused with the reader's reason.
  answered = false;
  board::exportPicture(*rt, "{", [&](const core::CaptureResult& r) {
    result = r;
    answered = true;
  });
  EXPECT_TRUE(answered);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("damaged"), std::string::npos) << result.error;
}

}  // namespace
