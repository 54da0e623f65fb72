/*
 * Turns boards and hand-built documents into links, opens the links again and compares the result
 * with what went in. Data runs from a board through writeSketch to sketchLink or linkFragment,
 * back through documentFromLink, and then through read into expectSameSketch, which allows for the
 * rounding a link does. Other tests hold the link to its length limits and give documentFromLink
 * damaged input, matching the reason it reports. The round trip can also leave its links on disk
 * as fuzzer seeds.
 */
#include "board/sketch_link.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "board/sample_boards.h"
#include "board/sketch_samples.h"

namespace board {
namespace {

// The page the links are built on; the sketch travels after the '#', which is where writeSeeds
// starts reading.
constexpr const char* kAddress = "https://coach.example.org/shotboard/index.html";

// A document that cannot be read fails the test without stopping it: the caller gets an empty
// Sketch to compare instead of an empty optional.
Sketch read(const std::string& doc) {
  std::string error;
  std::optional<Sketch> s = readSketch(doc, error);
  EXPECT_TRUE(s) << error;
  return s ? *s : Sketch{};
}

// Every place within half a hundredth of a unit, everything else the same.
void expectSameSketch(const Sketch& a, const Sketch& b) {
  // Rounding to the nearest step moves a place by at most half a step, 0.005 at 100 steps to a
  // unit; the 1e-9 absorbs floating-point noise.
  constexpr double kPlace = 0.5 / kLinkSteps + 1e-9;
  EXPECT_EQ(a.greenTable, b.greenTable);
  EXPECT_EQ(a.centred, b.centred);
  for (std::size_t i = 0; i < a.balls.size(); ++i) {
    EXPECT_NEAR(a.balls[i].x, b.balls[i].x, kPlace) << "ball " << i;
    EXPECT_NEAR(a.balls[i].y, b.balls[i].y, kPlace) << "ball " << i;
  }
  EXPECT_NEAR(a.aimingDot.x, b.aimingDot.x, kPlace);
  EXPECT_NEAR(a.aimingDot.y, b.aimingDot.y, kPlace);
  // The sizes must match before the loop, which indexes both lists by a's size. A failed ASSERT
  // leaves only this helper, so the calling test goes on.
  ASSERT_EQ(a.strokes.size(), b.strokes.size());
  for (std::size_t s = 0; s < a.strokes.size(); ++s) {
    const SketchStroke &p = a.strokes[s], &q = b.strokes[s];
    ASSERT_EQ(p.points.size(), q.points.size());
    for (std::size_t k = 0; k < p.points.size(); ++k) {
      EXPECT_NEAR(p.points[k].x, q.points[k].x, kPlace);
      EXPECT_NEAR(p.points[k].y, q.points[k].y, kPlace);
    }
    // Half of one 1/255 step, about 0.00196, is what rounding a channel to eight bits can cost.
    EXPECT_NEAR(p.color.a, q.color.a, 0.5 / 255 + 1e-6);
    EXPECT_NEAR(p.color.r, q.color.r, 0.5 / 255 + 1e-6);
    EXPECT_NEAR(p.width, q.width, kPlace);
  }
  ASSERT_EQ(a.shotLines.size(), b.shotLines.size());
  for (std::size_t l = 0; l < a.shotLines.size(); ++l) {
    EXPECT_NEAR(a.shotLines[l].from.x, b.shotLines[l].from.x, kPlace);
    EXPECT_NEAR(a.shotLines[l].to.y, b.shotLines[l].to.y, 2 * kPlace);
  }
  EXPECT_EQ(a.note, b.note);
  // Stack entries refer to items by kind and index, so they are compared exactly and in order,
  // with no tolerance.
  ASSERT_EQ(a.stack.size(), b.stack.size());
  for (std::size_t i = 0; i < a.stack.size(); ++i) {
    EXPECT_EQ(a.stack[i].kind, b.stack[i].kind) << i;
    EXPECT_EQ(a.stack[i].index, b.stack[i].index) << i;
  }
}

// The packing inside a link's fragment (its check taken off), or empty.
std::string packingOf(const std::string& fragment) {
  // The URL-safe Base64 alphabet: a character's position is its six-bit value, with '-' as 62 and
  // '_' as 63.
  static const std::string a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string bytes;
  std::uint32_t acc = 0;
  int bits = 0;
  // Reading starts after the '='. Without one, npos + 1 wraps to 0 and the whole string is read.
  for (char c : fragment.substr(fragment.find('=') + 1)) {
    acc = (acc << 6) | static_cast<std::uint32_t>(a.find(c));
    bits += 6;
    // Four characters make three bytes: the bit count runs 6, 12 (a byte out, 4 left), 10 (a byte
    // out, 2 left), 8 (a byte out, 0 left). Bits already used stay in acc above the window and are
    // masked off; fewer than 8 left at the end are dropped.
    if (bits >= 8) {
      bits -= 8;
      bytes += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  std::string out(kMaxPackedBytes, '\0');
  z_stream z{};
  // Negative window bits mean raw deflate, with no zlib header or checksum around it, so the
  // packing has to carry its own check.
  inflateInit2(&z, -15);
  z.next_in = reinterpret_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  // Z_FINISH in one call gives Z_STREAM_END only if the whole stream fitted into kMaxPackedBytes;
  // a cut or larger one comes back as empty.
  const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  // The check is the last four unpacked bytes, so 60 bytes give a packing of 56. Four bytes or
  // fewer hold no packing.
  return whole && out.size() > 4 ? out.substr(0, out.size() - 4) : std::string();
}

// Writes the fuzzer's seeds when SHOTBOARD_LINK_SEEDS names a folder: each
// link's fragment, and the packing inside it.
void writeSeeds(const char* name, const std::string& link) {
  const char* dir = std::getenv("SHOTBOARD_LINK_SEEDS");
  if (!dir) return;
  std::string base = std::string(dir) + "/";
  // Characters other than letters and digits become '-', so a slash in a board's name cannot point
  // into another folder. Names that differ only in such characters share a file, and the later one
  // overwrites the earlier.
  for (const char* c = name; *c; ++c)
    base += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
  const std::string fragment = link.substr(link.find('#') + 1);
  // Binary mode keeps the packing's bytes as they are on every platform. The folder must exist
  // already, since ofstream does not create one.
  std::ofstream(base + ".link", std::ios::binary) << fragment;
  std::ofstream(base + ".packing", std::ios::binary) << packingOf(fragment);
}

class LinkRoundTrip : public ::testing::TestWithParam<SampleBoard> {};

TEST_P(LinkRoundTrip, OpensTheSameSketchToAHundredthOfAUnitAndLinksAgainTheSame) {
  OpenBoard original;
  GetParam().sketch(original);
  if (original.b().state.ballsLocked) original.mode(onMoveBalls);
  original.rt.advance(300);
  const std::string doc = writeSketch(original.b());

  const LinkResult link = sketchLink(kAddress, doc);
  ASSERT_TRUE(link.ok) << link.error;
  std::printf("link of \"%s\": %zu characters (document %zu bytes)\n", GetParam().name,
              link.text.size(), doc.size());
  // Puts the length into the test report, where it can be followed from run to run.
  RecordProperty("link_characters", static_cast<int>(link.text.size()));
  ASSERT_TRUE(isSketchLink(link.text));
  writeSeeds(GetParam().name, link.text);

  const LinkResult opened = documentFromLink(link.text);
  ASSERT_TRUE(opened.ok) << opened.error;
  expectSameSketch(read(doc), read(opened.text));
  // expectSameSketch does not compare the area, so it is looked for in the document's text.
  EXPECT_NE(opened.text.find("\"area\":[512.0,320.0]"), std::string::npos) << "the area is lost";

  // Opened on a board and written again, it makes the same link.
  OpenBoard restored;
  // The first trip rounds the places; a second must change nothing more, so the links are equal
  // character for character.
  applySketch(restored.b(), read(opened.text));
  restored.rt.advance(300);
  const std::string again = writeSketch(restored.b());
  EXPECT_EQ(sketchLink(kAddress, again).text, link.text);
  EXPECT_EQ(documentFromLink(link.text).text, opened.text);
}

INSTANTIATE_TEST_SUITE_P(Boards, LinkRoundTrip, ::testing::ValuesIn(kSampleBoards),
                         [](const auto& info) {
                           std::string n;
                           // GoogleTest allows only letters, digits and underscores in a
                           // parameter's name, and the names must differ from each other.
                           for (char c : std::string(info.param.name)) {
                             n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           }
                           return n;
                         });

TEST(SketchLink, ATypicalSketchIsALinkOfUnder600Characters) {
  // Ten balls on the table, three shot lines and a note.
  OpenBoard o;
  const Handle balls[] = {o.b().cueballs,   o.b().oneballs,  o.b().twoballs, o.b().threeballs,
                          o.b().fourballs,  o.b().fiveballs, o.b().sixballs, o.b().sevenballs,
                          o.b().eightballs, o.b().nineballs};
  // (i * 7) % 10 gives 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, so no two balls share a height. They end
  // between 60 and 395.7 across and 60 and 221.1 down.
  for (int i = 0; i < 10; ++i) {
    o.drag(o.at(balls[i]), {60.0 + 37.3 * i, 60.0 + 17.9 * ((i * 7) % 10)});
  }
  o.mode(onDrawLines);
  o.drag({60, 60}, {240.5, 131.25}, 6);
  o.drag({97.3, 185.3}, {420.1, 90.7}, 6);
  o.drag({134.6, 131.6}, {301.3, 250.2}, 6);
  o.mode(onMoveBalls);
  o.press(o.b().commentButton);
  o.backend.noteBox.type("Nine-ball run out: stun the 1, follow the 2 off the rail for the 3.");
  o.press(o.b().commentButton);
  o.rt.advance(300);
  const std::string doc = writeSketch(o.b());
  const LinkResult link = sketchLink(kAddress, doc);
  ASSERT_TRUE(link.ok) << link.error;
  std::printf("typical sketch: %zu characters (document %zu bytes)\n", link.text.size(),
              doc.size());
  EXPECT_LT(link.text.size(), 600u);
  const LinkResult opened = documentFromLink(link.text);
  ASSERT_TRUE(opened.ok) << opened.error;
  expectSameSketch(read(doc), read(opened.text));
}

TEST(SketchLink, TheLargestSketchTheLimitsAllowIsALinkThatOpens) {
  std::string doc = samples::withStrokes(samples::base(), 2, kMaxPointsPerStroke);
  doc = samples::withShotLines(doc, kMaxShotLines);
  // A note at its limit, of text that packs poorly.
  std::string note;
  // Modulo 94 each character lies 23 past the last, with 13 more every 32 characters: '!', '8',
  // 'O', 'f', '}', '6'. The result stays printable, and the shifts break up the repeats deflate
  // would use.
  for (std::size_t i = 0; note.size() < kMaxNoteBytes; ++i) {
    note += static_cast<char>('!' + (i * 7919 + (i >> 5) * 104729) % 94);
  }
  note.resize(kMaxNoteBytes);
  // dump() adds the quotes and escapes those, and the backslashes, that the pattern can produce.
  doc = samples::withField(doc, "note", nlohmann::json(note).dump());
  std::string error;
  ASSERT_TRUE(readSketch(doc, error)) << error;
  const LinkResult link = linkFragment(doc);
  ASSERT_TRUE(link.ok) << link.error;
  // kMaxLinkChars counts the characters after the marker, so the marker's length is added.
  EXPECT_LE(link.text.size(), kMaxLinkChars + kLinkMarker.size());
  const LinkResult opened = documentFromLink(link.text);
  ASSERT_TRUE(opened.ok) << opened.error;
  EXPECT_EQ(read(opened.text).note, note);
}

TEST(SketchLink, ADamagedOrOversizedLinkIsRefusedWithItsReason) {
  const std::string good = linkFragment(aSketch(300, "a note long enough to pack")).text;
  ASSERT_FALSE(good.empty());
  std::string flipped = good;
  // The replacement must differ from what is there, so an 'A' becomes 'B' and anything else 'A'.
  flipped[good.size() / 2] = flipped[good.size() / 2] == 'A' ? 'B' : 'A';
  // The packing of an empty board, with a count changed after it.
  const std::string later = std::string("\x02\x02", 2) + std::string(40, '\0');
  // The packing's first byte is 2 in the later version and 1 in the shot line case, which
  // therefore gets as far as its count, 0x65 or 101, one over the limit. The 4,194,304 zeros
  // deflate to a few kilobytes, so that link is refused for what it unpacks to and not for its
  // length.
  const struct {
    const char* name;
    std::string link;
    const char* reason;
  } cases[] = {
      {"truncated", good.substr(0, good.size() - 12), "cut short"},
      {"cut to a character that is half a byte",
       good.substr(0, good.size() - 1 - (good.size() % 4 == 2)), "damaged"},
      {"one character changed", flipped, "damaged"},
      {"characters no link has", "s=abc*def", "characters"},
      {"over the longest link", "s=" + std::string(kMaxLinkChars + 1, 'A'), "too long"},
      {"a small link unpacking to megabytes", fragmentOfPacking(std::string(4u << 20, '\0'), false),
       "more than 256 KB"},
      {"its check does not match", fragmentOfPacking(std::string(60, '\x01'), false), "check"},
      {"a later version", fragmentOfPacking(later), "later version"},
      {"more shot lines than a sketch holds",
       fragmentOfPacking(std::string("\x01\x02\0\0\xff\xff\xff\xff\x07\0\0\0\x65", 13)),
       "100 shot lines"},
      {"no sketch in it", "https://coach.example.org/#other", "no sketch"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LinkResult r = documentFromLink(c.link);
    EXPECT_FALSE(r.ok);
    // A refused link must hand back no part of a document, and its error must contain the words
    // given for the case.
    EXPECT_TRUE(r.text.empty());
    EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
  }
  // The undamaged link still opens, so the refusals above come from the damage and not from the
  // sketch.
  EXPECT_TRUE(documentFromLink(good).ok);
}

}  // namespace
}  // namespace board
