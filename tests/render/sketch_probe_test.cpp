// The documents a probe of what the app opens gave it, each read as the app
// reads it: refused with a reason that names the limit it passes, or, when the
// limits hold it, read whole and right. (How long each takes is the
// sketch/probe rows of build/sketch-bench.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "board/sketch_document.h"
#include "board/sketch_samples.h"
#include "sdl2/desktop/photo_library.h"
#include "sdl2/pictures/picture_sketch.h"

namespace {

using namespace board;

// The JSON values of the empty board's document: the balls and the stack
// mostly.
constexpr std::size_t kBaseValues = 1 + 3 + 1 + 35 * 7 + 3 + 1 + 1 + 1 + 1 + 40;

// The n-th point of samples::withStrokes' first stroke.
core::Point samplePoint(std::size_t k) {
  return {60 + 0.0731 * static_cast<double>((k * 7) % 5000),
          60 + 0.1173 * static_cast<double>((k * 13) % 1700)};
}

std::string pictureCarrying(const std::string& sketch) {
  char tmpl[] = "/tmp/shotboard-probe-XXXXXX";
  EXPECT_NE(mkdtemp(tmpl), nullptr);
  const core::CaptureResult r =
      sdl2::PhotoLibrary::savePng(std::vector<std::uint8_t>(3, 128), 1, 1, tmpl, 0, sketch);
  EXPECT_TRUE(r.ok) << r.error;
  std::ifstream in(r.path, std::ios::binary);
  std::string png{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::remove_all(tmpl);
  return png;
}

struct Probe {
  const char* what;
  std::function<std::string()> make;
  bool picture;
  // Whether the counts' limits hold the document (its size is checked apart),
  // and what a reading must give.
  bool fits;
  std::function<void(const Sketch&)> check;
  const char* refusal;  // part of the reason when it does not fit
};

void hasStrokeOf(const Sketch& s, std::size_t n) {
  ASSERT_EQ(s.strokes.size(), 1u);
  ASSERT_EQ(s.strokes[0].points.size(), n);
  for (std::size_t k : {std::size_t{0}, n / 2, n - 1}) {
    EXPECT_DOUBLE_EQ(s.strokes[0].points[k].x, samplePoint(k).x) << k;
    EXPECT_DOUBLE_EQ(s.strokes[0].points[k].y, samplePoint(k).y) << k;
  }
  EXPECT_EQ(s.stack.back().kind, StackItem::Kind::Stroke);
}

void isTheEmptyBoard(const Sketch& s) {
  // The 8 ball at (300, 150) on the 512 × 320 area, kept from its centre.
  EXPECT_EQ(s.balls[7].x, 300 - 256);
  EXPECT_EQ(s.balls[7].y, 150 - 160);
  EXPECT_TRUE(s.strokes.empty());
  EXPECT_EQ(s.stack.size(), 40u);
}

constexpr std::size_t kMillion = 1'000'000;
const std::size_t kWhitespace = 31u << 20;

const Probe kProbes[] = {
    {"one stroke of a million points",
     [] { return samples::withStrokes(samples::base(), 1, kMillion); }, false,
     kMillion <= kMaxPointsPerStroke&& kMillion <= kMaxStrokePoints &&
         2 * kMillion + kBaseValues + 9 <= kMaxJsonValues,
     [](const Sketch& s) { hasStrokeOf(s, kMillion); }, "more than"},
    {"ten million empty objects in a list",
     [] {
       return samples::withField(samples::base(), "extra", samples::emptyObjects(10 * kMillion));
     },
     false, 10 * kMillion + kBaseValues + 1 <= kMaxJsonValues, isTheEmptyBoard, "too"},
    {"15 million lists nested",
     [] {
       return samples::withField(samples::base(), "extra", samples::nestedLists(15 * kMillion));
     },
     false, false, isTheEmptyBoard, " deep"},
    {"31 MB of space before the document",
     [] { return std::string(kWhitespace, ' ') + samples::base(); }, false, true, isTheEmptyBoard,
     "too large"},
    {"two hundred thousand empty objects",
     [] { return samples::withField(samples::base(), "extra", samples::emptyObjects(200'000)); },
     false, 200'000 + kBaseValues + 1 <= kMaxJsonValues, isTheEmptyBoard, "too many values"},
    {"a hundred thousand shot lines",
     [] { return samples::withShotLines(samples::base(), 100'000); }, false,
     100'000 <= kMaxShotLines,
     [](const Sketch& s) {
       ASSERT_EQ(s.shotLines.size(), 100'000u);
       EXPECT_DOUBLE_EQ(s.shotLines[99'999].to.y, 200 - 0.0129 * (99'999 % 6000));
     },
     "shot lines"},
    {"a 1 x 1 picture carrying 200,000 points",
     [] { return pictureCarrying(samples::withStrokes(samples::base(), 1, 200'000)); }, true,
     200'000 <= kMaxPointsPerStroke && 200'000 <= kMaxStrokePoints,
     [](const Sketch& s) { hasStrokeOf(s, 200'000); }, "more than"},
};

TEST(SketchProbe, EachCaseIsRefusedWithItsLimitOrReadWhole) {
  for (const Probe& p : kProbes) {
    SCOPED_TRACE(p.what);
    std::string text = p.make();
    std::string error;
    if (p.picture) {
      core::PictureSketch picture = sdl2::PictureSketchReader::fromBytes(text);
      if (!picture.ok) {
        // Unpacked past the most a document may hold: refused before it is read.
        EXPECT_FALSE(p.fits);
        EXPECT_NE(picture.error.find("too large"), std::string::npos) << picture.error;
        continue;
      }
      text = std::move(picture.document);
    }
    // A text longer than any document the writer makes is refused for that first.
    const bool tooLong = text.size() > kMaxDocumentBytes;
    const bool fits = p.fits && !tooLong;
    const std::optional<Sketch> s = readSketch(text, error);
    EXPECT_EQ(s.has_value(), fits) << error;
    if (s) {
      p.check(*s);
    } else {
      EXPECT_NE(error.find(tooLong ? "too large" : p.refusal), std::string::npos) << error;
    }
  }
}

}  // namespace
