// Bad input reaching the backend: undecodable pictures, missing fonts, notes far
// too long for a texture or not valid UTF-8, bursts of saves, and a window
// squeezed to a single pixel. Each must end in a clear outcome, never a crash.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "alert.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/pictures/pictures.h"
#include "sdl2/render/capture.h"
#include "sdl2/render/frame_target.h"
#include "sdl2/render/renderer.h"
#include "sdl2/text/fonts.h"
#include "sdl2/text/note_box.h"
#include "test_support.h"

namespace sdl2 {
namespace {

using testing::EnvVar;
using testing::near;
using testing::TempDir;

class BadInput : public testing::RendererFixture {
 protected:
  // An output of w × h pixels at 2 pixels a unit, as on the desktop, drawing
  // with the given font files.
  void open(int w, int h, const std::string& regular, const std::string& bold,
            std::unique_ptr<FontFileAhead> regularAhead = nullptr) {
    RendererFixture::open(
        w, h, w / 2.0, h / 2.0,
        {.regular = regular, .bold = bold, .regularAhead = std::move(regularAhead)});
  }
  void openWithFonts(int w, int h) { RendererFixture::open(w, h, w / 2.0, h / 2.0); }
};

TEST_F(BadInput, UndecodablePictureIsReportedOnceAndShownAsAPlaceholder) {
  std::filesystem::create_directories(assets.path + "images");
  std::ofstream(assets.path + "images/broken.png") << "not a picture at all";
  openWithFonts(200, 200);
  core::Object& p = obj(display->newPicture(display->stage(), "images/broken.png", 40, 40));
  p.x = p.y = 50;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(pictures->naturalSize("images/broken.png"), std::nullopt);
  render();
  render();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("images/broken.png"), std::string::npos) << err;
  // Something visible where the picture should be, the white background elsewhere.
  EXPECT_FALSE(near(out->pixel(100, 100), {255, 255, 255, 255}, 10));
  EXPECT_TRUE(near(out->pixel(190, 190), {255, 255, 255, 255}, 2));
}

// Odd files where a picture should be. Each is reported once, naming the
// picture and why, the picture's place shows the placeholder, and neither
// reading its size nor drawing it blocks or ends the app.
TEST_F(BadInput, OddFilesWherePicturesShouldBeGiveThePlaceholder) {
  struct Row {
    const char* name;
    std::function<void(const std::string& file)> make;
    std::optional<core::Size> size;  // what naturalSize says
    const char* why;                 // in the stderr line
  };
  const Row rows[] = {
      {"a directory", [](const std::string& f) { std::filesystem::create_directory(f); },
       std::nullopt, "is a directory"},
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, std::nullopt,
       "is not a regular file"},
      {"a link to /dev/zero",
       [](const std::string& f) { std::filesystem::create_symlink("/dev/zero", f); }, std::nullopt,
       "is not a regular file"},
      {"a file over 64 MB",
       [](const std::string& f) {
         std::ofstream{f};
         ASSERT_EQ(truncate(f.c_str(), (64 << 20) + 1), 0);
       },
       std::nullopt, "is larger than 64 MB"},
      // A header of 20000 x 20000 pixels: its size is read, its pixels refused.
      {"a PNG of 20000 x 20000 pixels",
       [](const std::string& f) {
         const unsigned char header[] = {0x89, 'P',  'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                         13,   'I',  'H', 'D', 'R',  0,    0,    0x4E, 0x20, 0, 0,
                                         0x4E, 0x20, 8,   2,   0,    0,    0,    0,    0,    0, 0};
         std::ofstream(f, std::ios::binary)
             .write(reinterpret_cast<const char*>(header), sizeof header);
       },
       core::Size{20000, 20000}, "20000 x 20000 pixels, more than a picture may have"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    std::filesystem::create_directories(dir.path + "images");
    row.make(dir.path + "images/pool-table.png");
    RendererFixture::open(200, 200, 100, 100, {.pictures = dir.path});
    core::Object& p = obj(display->newPicture(display->stage(), "images/pool-table.png", 100, 100));
    p.x = p.y = 50;
    ::testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    const std::optional<core::Size> size = pictures->naturalSize("images/pool-table.png");
    render();
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    render();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::printf("  %-32s size and first frame: %6.1f ms\n", row.name, ms);
    EXPECT_EQ(size.has_value(), row.size.has_value());
    if (size && row.size) {
      EXPECT_EQ(size->width, row.size->width);
      EXPECT_EQ(size->height, row.size->height);
    }
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("\"images/pool-table.png\""), std::string::npos) << err;
    EXPECT_NE(err.find(row.why), std::string::npos) << err;
    EXPECT_TRUE(pictures->texture("images/pool-table.png", 2).placeholder);
    EXPECT_FALSE(near(out->pixel(60, 60), {255, 255, 255, 255}, 10));  // the checker
    TearDown();
  }
}

// Odd files where a font should be: one stderr line names each file and why;
// texts still measure by the rough rule and draw nothing.
TEST_F(BadInput, OddFilesWhereFontsShouldBeAreReportedAndTextStillMeasures) {
  struct Row {
    const char* name;
    std::function<void(const std::string& file)> make;
    const char* why;
  };
  const Row rows[] = {
      {"a directory", [](const std::string& f) { std::filesystem::create_directory(f); },
       "is a directory"},
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); },
       "is not a regular file"},
      {"a file over 32 MB",
       [](const std::string& f) {
         std::ofstream{f};
         ASSERT_EQ(truncate(f.c_str(), (32 << 20) + 1), 0);
       },
       "is larger than 32 MB"},
      {"garbage", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); },
       "it is not a font"},
      {"an empty file", [](const std::string& f) { std::ofstream{f}; }, "it is not a font"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    row.make(dir.path + "Bold.ttf");
    ::testing::internal::CaptureStderr();
    open(200, 100, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf", dir.path + "Bold.ttf");
    core::Handle bold =
        display->newText(display->stage(), {"Create New", core::FontFace::Bold, 18, 0}, 50, 15);
    core::Handle regular =
        display->newText(display->stage(), {"Shot 1", core::FontFace::Regular, 12, 0}, 50, 40);
    obj(regular).textColor() = {0, 0, 0, 1};
    render();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(dir.path + "Bold.ttf"), std::string::npos) << err;
    EXPECT_NE(err.find(row.why), std::string::npos) << err;
    EXPECT_GT(obj(bold).width(), 0);  // the layout can still place it
    EXPECT_TRUE(near(out->pixel(50, 25), {255, 255, 255, 255}, 2));  // and nothing is drawn
    int dark = 0;                                                    // the regular face still draws
    for (int y = 70; y < 90; ++y) {
      for (int x = 70; x < 130; ++x) dark += out->pixel(x, y).r < 128;
    }
    EXPECT_GT(dark, 5);
    TearDown();
  }
}

TEST_F(BadInput, MissingFontsAreReportedAndTextStillMeasures) {
  ::testing::internal::CaptureStderr();
  open(200, 100, assets.path + "fonts/none.ttf", assets.path + "fonts/none-bold.ttf");
  core::Handle t =
      display->newText(display->stage(), {"Create New", core::FontFace::Bold, 36, 0}, 50, 25);
  render();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("none-bold.ttf"), std::string::npos) << err;
  EXPECT_GT(obj(t).width(), 0);                                     // the layout can still place it
  EXPECT_TRUE(near(out->pixel(100, 50), {255, 255, 255, 255}, 2));  // and nothing is drawn
}

// A face's file is read when a text first needs it: a screen without bold text
// never touches the bold file (here a missing one, which would be reported).
TEST_F(BadInput, AFontFileIsReadOnlyOnceItsFaceIsNeeded) {
  ::testing::internal::CaptureStderr();
  open(200, 100, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf",
       assets.path + "fonts/none-bold.ttf");
  core::Handle regular =
      display->newText(display->stage(), {"Shot 1", core::FontFace::Regular, 12, 0}, 50, 40);
  obj(regular).textColor() = {0, 0, 0, 1};
  render();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  display->newText(display->stage(), {"Create New", core::FontFace::Bold, 18, 0}, 50, 15);
  render();
  render();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("none-bold.ttf"), std::string::npos) << err;
}

// The regular face's file read ahead on a thread gives what reading it when
// a text first needs it gives: the same measure, pixels and report, for a
// font and for odd files. One read ahead for another file is not used.
TEST_F(BadInput, AFontReadAheadGivesWhatAReadWhenNeededGives) {
  struct Row {
    const char* name;
    std::function<void(const std::string& file)> make;
    const char* why;  // in the one stderr line, if any
  };
  const std::string font = SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf";
  const Row rows[] = {
      {"the font", [&](const std::string& f) { std::filesystem::copy_file(font, f); }, nullptr},
      {"a missing file", [](const std::string&) {}, "No such file"},
      {"a directory", [](const std::string& f) { std::filesystem::create_directory(f); },
       "is a directory"},
      {"garbage", [](const std::string& f) { std::ofstream(f) << std::string(5000, 'x'); },
       "it is not a font"},
  };
  struct Outcome {
    std::string err;
    double width = 0;
    int dark = 0;
  };
  auto drawn = [&](const std::string& file, std::unique_ptr<FontFileAhead> ahead) {
    ::testing::internal::CaptureStderr();
    open(200, 100, file, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans-Bold.ttf", std::move(ahead));
    core::Handle t =
        display->newText(display->stage(), {"Shot 1", core::FontFace::Regular, 12, 0}, 50, 40);
    obj(t).textColor() = {0, 0, 0, 1};
    render();
    Outcome o;
    o.width = obj(t).width();
    for (int y = 70; y < 90; ++y) {
      for (int x = 70; x < 130; ++x) o.dark += out->pixel(x, y).r < 128;
    }
    TearDown();
    o.err = ::testing::internal::GetCapturedStderr();
    return o;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string file = dir.path + "Regular.ttf";
    row.make(file);
    const Outcome later = drawn(file, nullptr);
    const Outcome ahead = drawn(file, std::make_unique<FontFileAhead>(file, Fonts::kMaxFontBytes));
    const Outcome other =
        drawn(file, std::make_unique<FontFileAhead>(font + "-other", Fonts::kMaxFontBytes));
    for (const Outcome* o : {&ahead, &other}) {
      EXPECT_EQ(o->err, later.err);
      EXPECT_EQ(o->width, later.width);
      EXPECT_EQ(o->dark, later.dark);
    }
    if (row.why) {
      EXPECT_EQ(std::count(later.err.begin(), later.err.end(), '\n'), 1) << later.err;
      EXPECT_NE(later.err.find(row.why), std::string::npos) << later.err;
      EXPECT_EQ(later.dark, 0);
    } else {
      EXPECT_EQ(later.err, "");
      EXPECT_GT(later.dark, 5);
    }
  }
}

TEST_F(BadInput, AHugeNoteShowsWhatCanBeShown) {
  openWithFonts(1024, 640);
  std::string note;
  while (note.size() < 100000) note += "bank the eight ";
  core::TextStyle style{note, core::FontFace::Regular, 24, 320};
  core::Handle t = display->newText(display->stage(), style, 256, 160);
  obj(t).textColor() = {0, 0, 0, 1};
  EXPECT_LE(obj(t).width(), 320);
  EXPECT_GT(obj(t).height(), 100000.0 / 30 * 24);  // thousands of lines
  render();
  // The lines over the middle of the screen are drawn: dark pixels near the centre.
  int dark = 0;
  for (int y = 300; y < 340; ++y) {
    for (int x = 200; x < 824; ++x) dark += out->pixel(x, y).r < 128;
  }
  EXPECT_GT(dark, 50);
}

// Notes far longer than a line, with and without places to break: every line
// fits the wrap width as the font really measures it, every line but a
// paragraph's last is full (the next character would not have fitted), and
// no character is lost or moved (only the spaces at breaks go).
TEST_F(BadInput, LongNotesAreBrokenIntoFullLinesThatFit) {
  openWithFonts(400, 200);
  std::string unbroken, sentence, mixed;
  while (unbroken.size() < 300000) unbroken += "abcdefghijklmnopqrstuvwxyz0123456789";
  while (sentence.size() < 300000) sentence += "bank the eight into the corner ";
  for (int i = 0; i < 200; ++i) {
    mixed += "Bande \xc3\xa9t\xc3\xa9 ";
    mixed += std::string(static_cast<std::size_t>(i % 7) * 9, 'W') + "  \xe2\x82\xac";
    if (i % 50 == 0) mixed += "\n\n";
  }
  for (const std::string* text : {&unbroken, &sentence, &mixed}) {
    const core::TextStyle style{*text, core::FontFace::Regular, 24, 320};
    const std::string laid = fonts->layout(style);
    TTF_Font* f = fonts->font(style.font, 24 * static_cast<int>(Fonts::kReferenceScale));
    ASSERT_NE(f, nullptr);
    const double limit = 320 * Fonts::kReferenceScale;
    auto width = [f](const std::string& s) {
      int w = 0;
      if (!s.empty()) TTF_SizeUTF8(f, s.c_str(), &w, nullptr);
      return w;
    };
    std::vector<std::string> lines;
    for (std::size_t pos = 0;;) {
      const std::size_t nl = laid.find('\n', pos);
      lines.push_back(laid.substr(pos, nl == std::string::npos ? nl : nl - pos));
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    ASSERT_GT(lines.size(), text == &mixed ? 50u : 5000u);
    std::size_t at = 0;  // where the next line starts in the text
    for (std::size_t k = 0; k < lines.size(); ++k) {
      const std::string& line = lines[k];
      SCOPED_TRACE("line " + std::to_string(k) + ": " + line);
      EXPECT_LE(width(line), limit + 4);
      ASSERT_EQ(text->compare(at, line.size(), line), 0);
      at += line.size();
      if (at < text->size() && (*text)[at] == '\n') {
        ++at;
        continue;
      }
      if (k + 1 == lines.size()) break;
      // A break: the spaces there go; what follows would not have fitted.
      const std::size_t next = text->find_first_not_of(' ', at);
      ASSERT_NE(next, std::string::npos);
      std::size_t len = 1;
      while (next + len < text->size() &&
             (static_cast<unsigned char>((*text)[next + len]) & 0xC0) == 0x80) {
        ++len;
      }
      // Within a word, its next character; at spaces, the spaces and the next word.
      const std::size_t end = at == next ? next + len : text->find_first_of(" \n", next);
      const std::string grown = line + text->substr(at, end - at);
      EXPECT_GT(width(grown), limit - 4);
      at = next;
    }
    EXPECT_EQ(text->find_first_not_of(' ', at), std::string::npos);  // the rest: spaces at the end
  }
}

// A note of 300,000 characters, with and without spaces, through every place a
// note goes: the label on the board (laid out, drawn, then changed by one
// character as by a keystroke and drawn again) and the note box being typed
// in. The times of those frames are printed; the layout's own are held to
// their goal in the benchmarks (text/layout/300000/...).
TEST_F(BadInput, AThreeHundredThousandCharacterNoteIsLaidOutDrawnAndEdited) {
  openWithFonts(1024, 640);
  SDL_Window* window = SDL_CreateWindow("note", 0, 0, 1024, 640, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  TTF_Font* noteFont = fonts->openRegular(28);
  ASSERT_NE(noteFont, nullptr);
  auto since = [](std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  };
  for (const bool spaces : {true, false}) {
    SCOPED_TRACE(spaces ? "with spaces" : "without spaces");
    std::string note;
    const std::string unit =
        spaces ? "bank the eight into the corner " : "abcdefghijklmnopqrstuvwxyz";
    while (note.size() < 300000) note += unit;
    note.resize(300000);

    auto t0 = std::chrono::steady_clock::now();
    core::Handle label =
        display->newText(display->stage(), {note, core::FontFace::Regular, 24, 320}, 256, 160);
    obj(label).textColor() = {0, 0, 0, 1};
    render();
    const double first = since(t0);
    note[150000] = note[150000] == 'q' ? 'x' : 'q';
    t0 = std::chrono::steady_clock::now();
    display->setText(label, note);
    render();
    const double changed = since(t0);
    EXPECT_LE(obj(label).width(), 320);
    EXPECT_GT(obj(label).height(), 300000.0 / 60 * 24);  // thousands of lines
    int dark = 0;
    for (int y = 300; y < 340; ++y) {
      for (int x = 200; x < 824; ++x) dark += out->pixel(x, y).r < 128;
    }
    EXPECT_GT(dark, 50);
    display->remove(label);

    NoteBox editor(window);
    editor.create(256, 160, 400, 200);
    editor.setText(note);
    editor.setFocus(true);
    editor.render(out->renderer, box, noteFont);
    double slowest = 0;
    for (const char* typed : {"a", " ", "b", "c"}) {
      SDL_Event e{};
      e.type = SDL_TEXTINPUT;
      std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
      t0 = std::chrono::steady_clock::now();
      EXPECT_TRUE(editor.handleEvent(e, box, 1));
      editor.render(out->renderer, box, noteFont);
      slowest = std::max(slowest, since(t0));
    }
    EXPECT_EQ(editor.text().size(), note.size() + 4);
    editor.releaseTextures();
    std::printf(
        "  300000 characters %-14s label: first frame %6.1f ms, changed %6.1f ms; "
        "note box: slowest keystroke %6.1f ms\n",
        spaces ? "with spaces" : "without spaces", first, changed, slowest);
  }
  TTF_CloseFont(noteFont);
  SDL_DestroyWindow(window);
}

TEST_F(BadInput, InvalidUtf8NoteIsDrawnWithoutCrashing) {
  openWithFonts(400, 200);
  core::TextStyle style{"ok \xff\xfe broken \xc3 end \xe2\x82", core::FontFace::Regular, 24, 320};
  core::Handle t = display->newText(display->stage(), style, 100, 50);
  obj(t).textColor() = {0, 0, 0, 1};
  render();
  EXPECT_GT(obj(t).width(), 0);
  int dark = 0;
  for (int y = 60; y < 140; ++y) {
    for (int x = 0; x < 400; ++x) dark += out->pixel(x, y).r < 128;
  }
  EXPECT_GT(dark, 20);  // the valid parts show
}

TEST_F(BadInput, ABurstOfSavesGivesOnePictureEachAllDistinct) {
  TempDir pictures;
  const std::string folder = pictures.path + "Shotboard";
  std::vector<core::CaptureResult> results;
  {
    PhotoLibrary library(folder);
    std::vector<std::uint8_t> rgb(8 * 4 * 3, 200);
    for (int i = 0; i < 12; ++i) {
      library.savePngAsync(rgb, 8, 4, [&](const core::CaptureResult& r) { results.push_back(r); });
    }
    library.waitIdle();
    library.pump();
  }
  ASSERT_EQ(results.size(), 12u);
  std::set<std::string> paths;
  for (const auto& r : results) {
    EXPECT_TRUE(r.ok) << r.error;
    paths.insert(r.path);
  }
  EXPECT_EQ(paths.size(), 12u);
  std::size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    files += e.path().extension() == ".png";
    EXPECT_NE(e.path().extension(), ".tmp");
  }
  EXPECT_EQ(files, 12u);
}

// Saves that cannot be held: while two are still being written a third press
// is refused at once, and a pixel copy that cannot be allocated fails the save
// with the picture's size. Nothing is handed to the saver either way.
TEST_F(BadInput, SavesThatCannotBeHeldFailWithAReason) {
  openWithFonts(64, 32);
  render();
  std::vector<std::function<void(core::CaptureResult)>> writing;  // the saver's pending saves
  bool failAllocation = false;
  Capture capture(
      *frame,
      [&](std::vector<std::uint8_t> rgb, int w, int h, std::string,
          std::function<void(core::CaptureResult)> d) {
        EXPECT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3);
        writing.push_back(std::move(d));
      },
      [&] { return writing.size(); },
      [&](std::vector<std::uint8_t>& rgb, std::size_t bytes) {
        if (failAllocation) throw std::bad_alloc();
        rgb.resize(bytes);
      });
  std::vector<core::CaptureResult> results;
  auto press = [&] { capture.captureToLibrary({}, [&](const auto& r) { results.push_back(r); }); };
  press();
  press();
  EXPECT_EQ(writing.size(), 2u);
  EXPECT_TRUE(results.empty());
  press();  // a third while two are written
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].ok);
  EXPECT_EQ(results[0].error, "Still saving the previous pictures.");
  EXPECT_EQ(writing.size(), 2u);
  core::CaptureResult ok;
  ok.ok = true;
  writing.front()(ok);
  writing.erase(writing.begin());
  failAllocation = true;
  press();
  ASSERT_EQ(results.size(), 3u);
  EXPECT_FALSE(results[2].ok);
  EXPECT_EQ(results[2].error, "There is not enough memory for a picture of 64 × 32.");
  EXPECT_EQ(writing.size(), 1u);
  failAllocation = false;
  press();  // room again
  EXPECT_EQ(writing.size(), 2u);
}

// A file size limit: the write fails like a full disk ("File too large")
// instead of ending the process with SIGXFSZ, and no temporary file is left.
// Run in a child process, which the limit and the signal cannot outlive.
TEST_F(BadInput, AWritePastTheFileSizeLimitFailsTheSaveAndTheAppLives) {
  TempDir pictures;
  const std::string folder = pictures.path + "Shotboard";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);  // as the app starts
    rlimit small{100 * 1024, 100 * 1024};
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) _exit(10);
    std::optional<core::CaptureResult> result;
    {
      PhotoLibrary library(folder);
      std::vector<std::uint8_t> rgb(512 * 512 * 3);
      std::uint32_t x = 1;
      for (auto& b : rgb) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 16);
      library.savePngAsync(rgb, 512, 512, [&](const core::CaptureResult& r) { result = r; });
      library.waitIdle();
      library.pump();
    }
    if (!result || result->ok) _exit(11);
    if (result->error.find("File too large") == std::string::npos) _exit(12);
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      (void)e;
      _exit(13);  // something was left
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// What a save cut off by a crash leaves: the library's own temporary files an
// hour old or more are removed when it starts; fresh ones (a save of another
// instance under way) and other files stay.
TEST_F(BadInput, StaleTemporaryFilesAreRemovedAtStart) {
  TempDir pictures;
  const std::string folder = pictures.path + "Shotboard/";
  std::filesystem::create_directories(folder);
  const std::time_t now = std::time(nullptr);
  auto make = [&](const std::string& name, std::time_t age) {
    std::ofstream(folder + name) << "partial";
    const timespec times[2] = {{now - age, 0}, {now - age, 0}};
    utimensat(AT_FDCWD, (folder + name).c_str(), times, 0);
  };
  make(".shotboard-Ab12Cd.tmp", 2 * 3600);          // stale: goes
  make(".shotboard-zzzzzz.tmp", 3600 + 5);          // stale: goes
  make(".shotboard-fresh1.tmp", 60);                // under way: stays
  make(".shotboard-toolong1.tmp", 2 * 3600);        // not the pattern
  make("notes.tmp", 2 * 3600);                      // not the app's
  make("shotboard-20240101-120000.png", 2 * 3600);  // a picture
  std::filesystem::create_directory(folder + ".shotboard-dir123.tmp");
  {
    PhotoLibrary library(folder.substr(0, folder.size() - 1));
    library.waitIdle();
  }
  std::set<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    left.insert(e.path().filename().string());
  }
  EXPECT_EQ(left,
            (std::set<std::string>{".shotboard-fresh1.tmp", ".shotboard-toolong1.tmp", "notes.tmp",
                                   "shotboard-20240101-120000.png", ".shotboard-dir123.tmp"}));
}

// Where the pictures would go: a user-dirs file that is no file is ignored with
// a line (the start never waits on it), and a HOME that is empty or relative
// is refused for saving with the reason, not used relative to the working folder.
TEST_F(BadInput, OddUserDirsFilesAndHomesDoNotHoldUpTheStartOrMisplacePictures) {
  TempDir home;
  const std::string h = home.path.substr(0, home.path.size() - 1);
  EnvVar homeVar("HOME", h.c_str());
  EnvVar config("XDG_CONFIG_HOME", (h + "/config").c_str());
  std::filesystem::create_directories(h + "/config");
  const std::string file = h + "/config/user-dirs.dirs";
  struct Row {
    const char* name;
    std::function<void()> make;
    const char* why;  // in the stderr line
  };
  const Row rows[] = {
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(file.c_str(), 0600), 0); }, "is not a regular file"},
      {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", file); },
       "is not a regular file"},
      {"a link to /dev/urandom", [&] { std::filesystem::create_symlink("/dev/urandom", file); },
       "is not a regular file"},
      {"a file over 64 KB",
       [&] { std::ofstream(file) << std::string(70000, '#') << "\nXDG_PICTURES_DIR=\"/srv/x\"\n"; },
       "is larger than 64 KB"},
      {"a directory", [&] { std::filesystem::create_directory(file); }, "is a directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(file);
    row.make();
    ::testing::internal::CaptureStderr();
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(PhotoLibrary::picturesFolder(), h + "/Pictures/Shotboard");
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const std::string err = ::testing::internal::GetCapturedStderr();
    std::printf("  %-32s pictures folder found in %6.2f ms\n", row.name, ms);
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(file + ": " + row.why), std::string::npos) << err;
  }
  std::filesystem::remove_all(file);

  for (const char* bad : {"", "relative/home"}) {
    SCOPED_TRACE(bad);
    EnvVar badHome("HOME", bad);
    EnvVar noConfig("XDG_CONFIG_HOME", nullptr);
    std::string why;
    EXPECT_EQ(PhotoLibrary::picturesFolder(why), "");
    EXPECT_EQ(why, *bad ? "HOME is not an absolute path (\"relative/home\")" : "HOME is empty");
    std::optional<core::CaptureResult> result;
    {
      PhotoLibrary library;
      library.savePngAsync(std::vector<std::uint8_t>(12, 0), 2, 2,
                           [&](const core::CaptureResult& r) { result = r; });
      library.waitIdle();
      library.pump();
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->ok);
    EXPECT_EQ(result->error, "Could not save the picture: " + why + ".");
    EXPECT_FALSE(std::filesystem::exists("relative"));
  }
}

// Folders that cannot be made: a link that loops is named as such, and a path
// too long for the system leaves none of the folders made on the way.
TEST_F(BadInput, APicturesFolderThatCannotBeMadeLeavesNothingAndSaysWhy) {
  TempDir root;
  std::filesystem::create_symlink(root.path + "loop", root.path + "loop");
  const std::string looped = root.path + "loop/Shotboard";
  core::CaptureResult r = PhotoLibrary::savePng(std::vector<std::uint8_t>(12, 0), 2, 2, looped);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error,
            "Could not create the folder " + looped + ": Too many levels of symbolic links");

  std::string deep = root.path + "made";
  while (deep.size() < 12 * 1024) deep += "/" + std::string(200, 'd');
  r = PhotoLibrary::savePng(std::vector<std::uint8_t>(12, 0), 2, 2, deep);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("File name too long"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(root.path + "made"));

  // The alert that says so is cut to a sane length and drawn within a frame.
  openWithFonts(1024, 640);
  AlertSheet sheet(out->renderer, *pictures, *fonts, 512, 320);
  sheet.show("Save Failed", "The picture could not be saved. " + r.error, {"OK"});
  ASSERT_NE(sheet.current(), nullptr);
  const std::string& shown = sheet.current()->message;
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }),
            300);
  EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
  Viewport vp{1024, 640, 1024, 640, box};
  const auto t0 = std::chrono::steady_clock::now();
  render();
  sheet.render(vp);
  std::printf(
      "  a 12 KB path's alert: frame %6.1f ms\n",
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  const core::Point okAt{sheet.buttonBox(0)->x + 4, sheet.buttonBox(0)->y + 4};
  EXPECT_FALSE(near(out->pixel(static_cast<int>(okAt.x * 2), static_cast<int>(okAt.y * 2)),
                    {255, 255, 255, 255}, 1));  // the sheet is drawn over the board
}

TEST_F(BadInput, AWindowSqueezedToOnePixelAndBackKeepsDrawing) {
  SDL_Window* window = SDL_CreateWindow("t", 0, 0, 1024, 640, SDL_WINDOW_RESIZABLE);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
  ASSERT_NE(r, nullptr) << SDL_GetError();
  {
    Pictures pics(r, assets.path);
    Fonts f(r, SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans.ttf",
            SHOTBOARD_SOURCE_ASSETS "fonts/DejaVuSans-Bold.ttf");
    FrameTarget target(r);
    Renderer draw(r, pics, f);
    core::Display d([&f](const core::TextStyle& s) { return f.measure(s); });
    core::Handle rect = d.newRectByCorner(d.stage(), 0, 0, 512, 320);
    d.get(rect)->fill() = {0, 0, 1, 1};
    d.newText(d.stage(), {"zoom is used to position balls", core::FontFace::Bold, 12, 0}, 256, 300);
    for (int size : {1, 2, 1024}) {
      SDL_SetWindowSize(window, size, size == 1024 ? 640 : size);
      int w = 0, h = 0;
      SDL_GetRendererOutputSize(r, &w, &h);
      ASSERT_TRUE(target.begin(core::kWhite)) << size;
      draw.draw(d, core::letterbox(512, 320, w, h));
      target.finish();
      std::vector<std::uint8_t> rgb;
      int rw = 0, rh = 0;
      ASSERT_TRUE(target.readRgb(rgb, rw, rh)) << size;
      EXPECT_EQ(rw, w);
      EXPECT_EQ(rh, h);
      if (size != 1024) continue;
      // The layout comes back: the middle of the content is the rectangle's blue.
      std::size_t mid = (static_cast<std::size_t>(rh / 2) * rw + rw / 2) * 3;
      EXPECT_LT(rgb[mid], 40) << size;
      EXPECT_GT(rgb[mid + 2], 200) << size;
    }
  }
  SDL_DestroyRenderer(r);
  SDL_DestroyWindow(window);
}

}  // namespace
}  // namespace sdl2
