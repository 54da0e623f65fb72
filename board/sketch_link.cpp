/*
 * Turns a sketch document into the fragment of a URL and back. Writing runs from readSketch
 * through pack, addCheck and deflateRaw to base64url; reading undoes these steps in reverse, and
 * ends by putting the JSON it builds through readSketch. The packed bytes carry no field names, so
 * pack and unpack must visit the same fields in the same order. Both also lean on the same codes,
 * rack places, dot start and new-board order: a change to one of these alters what existing links
 * mean. Failures come back as a sentence in the result, and the first one found is the one
 * reported.
 */
#include "board/sketch_link.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "board/ball_set.h"
#include "board/sketch_document.h"
#include "board/sketch_limits.h"

namespace board {

namespace {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<std::uint8_t>;

// Balls, labels, the target and strokes share one run of codes without gaps: balls take 0 to 34
// and the ranges below follow on. The codes are written into links as they stand, so renumbering
// them would restack old links.
constexpr int kBalls = 35;
constexpr int kLabelCode = 35;                        // labels "a" to "d": 35 to 38
constexpr int kTargetCode = 39;                       // the spin target
constexpr int kStrokeCode = 40;                       // stroke N: 40 + N
constexpr double kDotStartX = 180, kDotStartY = 145;  // the spin mark's start, from the centre
constexpr const char* kLetters[4] = {"a", "b", "c", "d"};
// The largest place in hundredths (the document's coordinate limit); a link
// with one beyond is refused before any sum is taken.
constexpr std::int64_t kMaxSteps = static_cast<std::int64_t>(kMaxCoordinate * kLinkSteps);

// The movable things in the order a new board stacks them, bottom to top,
// then the strokes in the order they were drawn.
std::vector<int> newBoardStack(std::size_t strokes) {
  // Together with the loop and the cue ball below, this lists each code under kStrokeCode once: 9
  // here, 30 in the loop and 1 last make 40. A code left out could not be placed by unpack unless
  // a link raised it.
  std::vector<int> order = {
      kLabelCode + 3, kLabelCode + 2, 34, kLabelCode + 1, 33, kLabelCode, 32, 31, kTargetCode};
  for (int n = 0; n < 15; ++n) {
    order.push_back(15 + n);  // the ghost beneath its solid ball
    order.push_back(n);
  }
  order.push_back(30);  // the solid cue ball on top
  for (std::size_t s = 0; s < strokes; ++s) order.push_back(kStrokeCode + static_cast<int>(s));
  return order;
}

// Gives the number a stack entry has in a link; nameOf turns that number into the document's text
// when the link is read.
int codeOf(const StackItem& item) {
  switch (item.kind) {
    case StackItem::Kind::Ball:
      return item.index;
    case StackItem::Kind::Label:
      return kLabelCode + item.index;
    case StackItem::Kind::Target:
      return kTargetCode;
    case StackItem::Kind::Stroke:
      return kStrokeCode + item.index;
  }
  return 0;
}

std::string nameOf(int code) {
  // The ranges are tested from the lowest up, so each test relies on those before it: 36 gives
  // "label:b", 39 "target" and 42 "stroke:2".
  if (code < kBalls) return "ball:" + std::to_string(code);
  if (code < kTargetCode) return std::string("label:") + kLetters[code - kLabelCode];
  if (code == kTargetCode) return "target";
  return "stroke:" + std::to_string(code - kStrokeCode);
}

core::Point rackOffset(int slot) {
  // A ghost shares the place of its solid ball (slots 3 and 18 both give 3), and slots from 30 up
  // share the sixteenth place.
  const int rackIndex = slot >= 30 ? 15 : slot % 15;
  return {-230.0 + rackIndex * kRackStep, 130};
}

// ---- packing ----

void putVarint(Bytes& out, std::uint64_t v) {
  // Seven bits go out at a time, lowest first, with the high bit set while more follow: 300
  // becomes 0xAC 0x02. Zero still takes one byte.
  while (v >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(v));
}
void putSigned(Bytes& out, std::int64_t v) {
  // Zigzag keeps small negative numbers short: 0, -1, 1, -2 become 0, 1, 2, 3. The right shift
  // gives all ones for a negative number, which flips the doubled bits. Unpacker::place undoes it.
  putVarint(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}
std::int64_t steps(double v) {
  // Clamping comes first so that the rounding stays within ±100,000,000, which place() can read
  // back even as the difference of two such values.
  return std::llround(std::clamp(v, -kMaxCoordinate, kMaxCoordinate) * kLinkSteps);
}
std::uint8_t level(double c) {
  // 0.5 becomes 127.5 and rounds to 128, which unpack reads back as 128 / 255.
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

// The area the document says it was made on, or 0 × 0.
std::array<std::uint64_t, 2> areaOf(const std::string& document) {
  std::array<std::uint64_t, 2> area{0, 0};
  // The writer puts it right after the format and the version.
  const std::size_t key = document.find("\"area\":[");
  // Only a match near the front counts as the heading. Without one the area is left unknown, which
  // is no error.
  if (key == std::string::npos || key > 64) return area;
  const char* p = document.data() + key + 8;
  const char* end = document.data() + document.size();
  // Whole numbers (written "512.0"): the digits before any point.
  for (int i = 0; i < 2 && p < end; ++i) {
    std::uint64_t v = 0;
    const auto r = std::from_chars(p, end, v);
    // A bad or oversized number drops both sides. The bound is the one unpack holds the heading
    // to, so an area taken from here is not refused there.
    if (r.ec != std::errc() || v > 100000) return {0, 0};
    area[i] = v;
    // Skips a fraction such as ".0" up to the separator, so that the next round starts at the
    // second number.
    p = r.ptr;
    while (p < end && *p != ',' && *p != ']') ++p;
    ++p;  // past the comma
  }
  return area;
}

// Expects a sketch that readSketch has accepted: the stack codes index a table sized by the number
// of strokes, and the counts are not checked again here.
Bytes pack(const Sketch& s, std::array<std::uint64_t, 2> area) {
  Bytes out;
  out.push_back(kLinkVersion);
  out.push_back(static_cast<std::uint8_t>((s.greenTable ? 1 : 0) | (s.centred ? 2 : 0)));
  putVarint(out, area[0]);
  putVarint(out, area[1]);

  // A place in hundredths on the same side of the tray line as the place itself.
  const double trayLine = s.centred ? kTrayLineBelowCentre : kTrayLine;
  // Rounding could carry a ball across the tray line. With a line at 10.004, say, a ball on it
  // rounds to 1000 steps, or 10.00, and would land on the table; one step more gives 10.01. One
  // step is enough, as rounding moves a place by half a step at most.
  auto ballY = [trayLine](double y) {
    std::int64_t q = steps(y);
    const bool tray = y >= trayLine;
    if (tray && q / kLinkSteps < trayLine) ++q;
    if (!tray && q / kLinkSteps >= trayLine) --q;
    return q;
  };
  std::array<std::uint8_t, 5> racked{};
  std::array<core::Point, kBalls> base{};
  for (int i = 0; i < kBalls; ++i) {
    // Without places from the centre no bit is set and the base stays at 0, 0, so each ball's full
    // place is written.
    if (!s.centred) continue;
    base[i] = rackOffset(i);
    // Compared in whole steps, as the link would hold them: a ball that differs from its rack
    // place by less than the rounding costs one bit and no numbers. Ball 10 sets bit 2 of byte 1.
    if (steps(s.balls[i].x) == steps(base[i].x) && ballY(s.balls[i].y) == steps(base[i].y)) {
      racked[i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
    }
  }
  out.insert(out.end(), racked.begin(), racked.end());
  // A second pass, because the reader needs all five bytes of bits before it can tell which balls
  // have places.
  for (int i = 0; i < kBalls; ++i) {
    if (racked[i / 8] & (1u << (i % 8))) continue;
    // Both sides are rounded before they are subtracted, so unpack gets the exact step back when
    // it adds the same rounded base.
    putSigned(out, steps(s.balls[i].x) - steps(base[i].x));
    putSigned(out, ballY(s.balls[i].y) - steps(base[i].y));
  }
  const core::Point dotStart = s.centred ? core::Point{kDotStartX, kDotStartY} : core::Point{};
  putSigned(out, steps(s.aimingDot.x) - steps(dotStart.x));
  putSigned(out, steps(s.aimingDot.y) - steps(dotStart.y));

  putVarint(out, s.strokes.size());
  for (const SketchStroke& st : s.strokes) {
    putVarint(out, st.points.size());
    for (float c : {st.color.r, st.color.g, st.color.b, st.color.a}) out.push_back(level(c));
    // A width that rounds to nothing is kept at one step, so it does not read back as 0.
    putVarint(out, static_cast<std::uint64_t>(std::max<std::int64_t>(1, steps(st.width))));
    core::Point last{};
    for (const core::Point& p : st.points) {
      // The difference of two rounded places, not a rounded difference, so errors do not add up
      // along a stroke. For x at 0.004, 0.008 and 0.012 the places are 0, 1 and 1 and the steps 0,
      // 1 and 0; rounding each gap would give 0 throughout.
      putSigned(out, steps(p.x) - steps(last.x));
      putSigned(out, steps(p.y) - steps(last.y));
      last = p;
    }
  }

  putVarint(out, s.shotLines.size());
  for (const SketchLine& l : s.shotLines) {
    putSigned(out, steps(l.from.x));
    putSigned(out, steps(l.from.y));
    // The end is stored from the start, which keeps the numbers of a short line small.
    putSigned(out, steps(l.to.x) - steps(l.from.x));
    putSigned(out, steps(l.to.y) - steps(l.from.y));
  }

  putVarint(out, s.note.size());
  out.insert(out.end(), s.note.begin(), s.note.end());

  // The stack as the new board's order with the fewest entries raised above it.
  std::vector<int> stack;
  for (const StackItem& item : s.stack) stack.push_back(codeOf(item));
  const std::vector<int> order = newBoardStack(s.strokes.size());
  std::vector<bool> raised(kStrokeCode + s.strokes.size(), false);
  // Starts with the whole stack kept and gives up its top entry each time the rest does not match.
  // If only ball 5 was brought to the top of a new board, the first try fails where 5 is expected,
  // the second matches without it, and one entry is written.
  std::size_t keep = stack.size();
  for (;; --keep) {
    // stack[0, keep) must be the new board's order without stack[keep, end).
    std::size_t at = 0;
    bool fits = true;
    for (int code : order) {
      if (raised[code]) continue;
      // The first difference settles a try, so a failed one seldom walks the whole order.
      if (at >= keep || stack[at] != code) {
        fits = false;
        break;
      }
      ++at;
    }
    // The length must match too, or entries left over in the stack would be lost. At keep 0 the
    // whole stack is listed, which any order can be rebuilt from.
    if ((fits && at == keep) || keep == 0) break;
    raised[stack[keep - 1]] = true;
  }
  putVarint(out, stack.size() - keep);
  for (std::size_t i = keep; i < stack.size(); ++i) putVarint(out, stack[i]);

  return out;
}

// Appends the check of the bytes so far (their CRC-32, lowest byte first).
void addCheck(Bytes& out) {
  // Taken over the packed bytes before they are deflated, so the reader can test it only after
  // inflating.
  const uLong crc = crc32(0, out.data(), static_cast<uInt>(out.size()));
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
}

// ---- text ----

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(const std::string& bytes) {
  std::string out;
  // The exact length without padding: 1, 2 and 3 bytes give 2, 3 and 4 characters.
  out.reserve((bytes.size() * 4 + 2) / 3);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The casts to an unsigned byte keep a negative char from spreading its sign over the other
    // bits.
    const std::uint32_t v = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) |
                            std::uint8_t(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) out += kAlphabet[(v >> k) & 63];
  }
  // One byte left over gives two characters and two bytes give three; the unused low bits are
  // zero.
  if (const std::size_t rest = bytes.size() - i) {
    std::uint32_t v = std::uint8_t(bytes[i]) << 16;
    if (rest == 2) v |= std::uint8_t(bytes[i + 1]) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    if (rest == 2) out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::optional<std::string> fromBase64url(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // One character over a group of four carries 6 bits, too few for a byte, so no encoder ends that
  // way.
  if (text.size() % 4 == 1) return std::nullopt;
  std::array<int, 256> value;
  value.fill(-1);
  for (int k = 0; k < 64; ++k) value[static_cast<unsigned char>(kAlphabet[k])] = k;
  std::string out;
  out.reserve(text.size() * 3 / 4);
  std::uint32_t acc = 0;
  int bits = 0;
  for (char c : text) {
    const int v = value[static_cast<unsigned char>(c)];
    if (v < 0) return std::nullopt;
    // Old bits run off the top of the unsigned accumulator harmlessly: no more than 12 of its low
    // bits are still in use after a character is added.
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xff);
    }
  }
  return out;
}

std::string deflateRaw(const Bytes& in) {
  z_stream z{};
  // Negative window bits select raw deflate, without zlib's header and checksum; inflateRaw must
  // pass the same value.
  if (deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  // The bound leaves room for the whole result, so one call with Z_FINISH completes it.
  std::string out(deflateBound(&z, in.size()), '\0');
  z.next_in = const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int r = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  // Empty stands for failure. It cannot be mistaken for a result, since even empty input deflates
  // to some bytes.
  return r == Z_STREAM_END ? out : std::string();
}

// What unpacking a link gave: the bytes, or why not.
struct Unpacked {
  Bytes bytes;
  std::string error;
};

Unpacked inflateRaw(const std::string& in) {
  Unpacked u;
  z_stream z{};
  if (inflateInit2(&z, -15) != Z_OK) {
    u.error = "The link could not be unpacked.";
    return u;
  }
  // zlib's field takes a pointer to non-const, but inflate only reads through it.
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  std::uint8_t chunk[16384];
  int r = Z_OK;
  while (r == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    const std::size_t got = sizeof chunk - z.avail_out;
    // Tested before the chunk is appended, so the output kept does not pass the limit however far
    // the input would expand.
    if (u.bytes.size() + got > kMaxPackedBytes) {
      u.error = "The link unpacks to more than " + std::to_string(kMaxPackedBytes >> 10) +
                " KB, more than any sketch holds.";
      break;
    }
    u.bytes.insert(u.bytes.end(), chunk, chunk + got);
    // Without progress and with the input used up, the stream has no end block: the text was cut
    // off. Other failures get the general message below.
    if (r == Z_BUF_ERROR && z.avail_in == 0) {
      u.error = "The link is cut short: the end of its sketch is missing.";
      break;
    }
  }
  if (u.error.empty() && r != Z_STREAM_END) {
    u.error = "The link is damaged: its sketch does not unpack.";
  } else if (u.error.empty() && z.avail_in != 0) {
    u.error = "The link is damaged: it goes on past the end of its sketch.";
  }
  inflateEnd(&z);
  return u;
}

// ---- unpacking ----

class Unpacker {
 public:
  // Borrows the bytes, which must outlive the reader.
  explicit Unpacker(const Bytes& b) : m_p(b.data()), m_end(b.data() + b.size()) {}
  bool ok() const { return m_error.empty(); }
  const std::string& error() const { return m_error; }
  // The first failure is kept and later ones are ignored. After it varint, count and place give 0,
  // so callers may read several fields and test ok() once, as long as loops test it too.
  void fail(std::string why) {
    if (m_error.empty()) m_error = std::move(why);
  }
  bool atEnd() const { return m_p == m_end; }

  std::uint8_t byte() {
    if (m_p == m_end) {
      fail(kShort);
      return 0;
    }
    return *m_p++;
  }
  std::uint64_t varint() {
    std::uint64_t v = 0;
    // Ten bytes at most, enough for 64 bits; a tenth that still asks for more is refused.
    for (int shift = 0; shift < 64; shift += 7) {
      const std::uint8_t b = byte();
      if (!ok()) return 0;
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
    fail("The link is damaged: it holds a number too long to read.");
    return 0;
  }
  // A count no larger than `most`, or `what` says it is over.
  std::size_t count(std::uint64_t most, const std::string& over) {
    const std::uint64_t n = varint();
    if (ok() && n > most) fail(over);
    return ok() ? static_cast<std::size_t>(n) : 0;
  }
  // A place in hundredths, or a step between two, within the document's range.
  std::int64_t place() {
    const std::uint64_t z = varint();
    // Undoes putSigned: 3 halves to 1, and flipping its bits for the odd number gives -2.
    const std::int64_t v = static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
    // Twice the largest place, because a step from one edge to the other is that long. It also
    // keeps the callers' sums far from overflow.
    if (ok() && (v > 2 * kMaxSteps || v < -2 * kMaxSteps)) {
      fail("The link is damaged: a place in it lies out of range.");
    }
    return ok() ? v : 0;
  }
  std::string text(std::size_t n) {
    // Compares lengths rather than moving the pointer first, which could carry it past the end for
    // a large n.
    if (static_cast<std::size_t>(m_end - m_p) < n) {
      fail(kShort);
      return {};
    }
    std::string s(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    return s;
  }

 private:
  static constexpr const char* kShort = "The link is damaged: its sketch ends too soon.";
  const std::uint8_t* m_p;
  const std::uint8_t* m_end;
  std::string m_error;
};

double units(std::int64_t q) {
  return static_cast<double>(q) / kLinkSteps;
}

// The document of a link's packed bytes (their check already matched).
LinkResult unpack(const Bytes& bytes) {
  LinkResult res;
  Unpacker in(bytes);
  const std::uint8_t version = in.byte();
  // A later version is refused before anything else is read, since its fields may be laid out
  // differently.
  if (in.ok() && version > kLinkVersion) {
    res.error = "The link was made by a later version of the app (link version " +
                std::to_string(version) + "); this one reads version " +
                std::to_string(kLinkVersion) + ".";
    return res;
  }
  if (in.ok() && version == 0) in.fail("The link is damaged: it names no version.");
  const std::uint8_t flags = in.byte();
  const bool green = flags & 1, centred = flags & 2;
  // Declarators in one declaration are evaluated left to right, so the width is read first. As
  // arguments of one call the two reads could happen in either order; the pairs of places below
  // rely on this too.
  const std::uint64_t areaW = in.varint(), areaH = in.varint();
  if (in.ok() && (flags > 3 || areaW > 100000 || areaH > 100000)) {
    in.fail("The link is damaged: its sketch's heading is wrong.");
  }

  // The ordered JSON type writes keys as they are added here. The area must stay near the front
  // for areaOf to find it if the sketch is shared again.
  Json doc = Json::object();
  doc["format"] = kSketchFormat;
  doc["version"] = centred ? kSketchVersion : 1;
  // Left out unless both sides are known. As doubles they are written like "512.0".
  if (areaW && areaH) doc["area"] = Json::array({double(areaW), double(areaH)});
  doc["table"] = green ? "green" : "blue";

  std::uint8_t racked[5];
  for (std::uint8_t& r : racked) r = in.byte();
  const BallCatalogue& catalogue = ballCatalogue();
  const double trayLine = centred ? kTrayLineBelowCentre : kTrayLine;
  Json balls = Json::array();
  for (int i = 0; i < kBalls && in.ok(); ++i) {
    const core::Point base = centred ? rackOffset(i) : core::Point{};
    std::int64_t x = steps(base.x), y = steps(base.y);
    // A set bit means the ball sits at its base and has no numbers in the link; reading any would
    // shift all that follows.
    if (!(racked[i / 8] & (1u << (i % 8)))) {
      x += in.place();
      y += in.place();
    }
    Json ball = Json::object();
    // Kind, ghost and letter come from the catalogue by slot and are not in the link, so the
    // catalogue's order is part of the format.
    ball["kind"] = catalogue[i].kind;
    ball["ghost"] = catalogue[i].ghost;
    if (!catalogue[i].letter.empty()) ball["letter"] = catalogue[i].letter;
    ball["x"] = units(x);
    ball["y"] = units(y);
    // Judged on the rounded place against the same line that pack used when it kept the ball on
    // its side.
    ball["place"] = units(y) >= trayLine ? "tray" : "table";
    balls.push_back(std::move(ball));
  }
  doc["balls"] = std::move(balls);
  const core::Point dotStart = centred ? core::Point{kDotStartX, kDotStartY} : core::Point{};
  const std::int64_t dotX = steps(dotStart.x) + in.place(), dotY = steps(dotStart.y) + in.place();
  doc["aimingDot"] = {{"x", units(dotX)}, {"y", units(dotY)}};

  const std::size_t strokes = in.count(
      kMaxStrokes, "The sketch holds more than " + std::to_string(kMaxStrokes) + " strokes.");
  Json strokeList = Json::array();
  std::size_t totalPoints = 0;
  for (std::size_t s = 0; s < strokes && in.ok(); ++s) {
    const std::size_t n =
        in.count(kMaxPointsPerStroke, "strokes[" + std::to_string(s) + "] holds more than " +
                                          std::to_string(kMaxPointsPerStroke) + " points.");
    // Tested before the points are built. A refused count adds 0, so the sum cannot run away.
    totalPoints += n;
    if (in.ok() && totalPoints > kMaxStrokePoints) {
      in.fail("The strokes hold more than " + std::to_string(kMaxStrokePoints) + " points.");
    }
    Json color = Json::array();
    for (int k = 0; k < 4; ++k) color.push_back(in.byte() / 255.0);
    const std::uint64_t width = in.varint();
    Json points = Json::array();
    std::int64_t x = 0, y = 0;
    for (std::size_t k = 0; k < n && in.ok(); ++k) {
      x += in.place();
      y += in.place();
      // Each step may be in range while their sum drifts out, so the running place is tested after
      // every point.
      if (x > kMaxSteps || x < -kMaxSteps || y > kMaxSteps || y < -kMaxSteps) {
        in.fail("The link is damaged: a place in it lies out of range.");
      }
      points.push_back(units(x));
      points.push_back(units(y));
    }
    Json stroke = Json::object();
    stroke["points"] = std::move(points);
    stroke["color"] = std::move(color);
    // The bound is 10,000 units, far above kMaxStrokeWidth; a number beyond it is not converted
    // and becomes 0.
    stroke["width"] = width > 1000000 ? 0.0 : units(static_cast<std::int64_t>(width));
    strokeList.push_back(std::move(stroke));
  }
  doc["strokes"] = std::move(strokeList);

  const std::size_t lines =
      in.count(kMaxShotLines,
               "The sketch holds more than " + std::to_string(kMaxShotLines) + " shot lines.");
  Json lineList = Json::array();
  for (std::size_t l = 0; l < lines && in.ok(); ++l) {
    const std::int64_t fx = in.place(), fy = in.place();
    const std::int64_t tx = fx + in.place(), ty = fy + in.place();
    lineList.push_back({{"from", Json::array({units(fx), units(fy)})},
                        {"to", Json::array({units(tx), units(ty)})}});
  }
  doc["shotLines"] = std::move(lineList);

  const std::size_t noteBytes = in.count(
      kMaxNoteBytes, "The note is longer than " + std::to_string(kMaxNoteBytes) + " bytes.");
  doc["note"] = in.text(noteBytes);

  const std::size_t things = kStrokeCode + strokes;
  // A thing can be raised only once, so there are no more entries than codes.
  const std::size_t raisedCount = in.count(things, "The link is damaged: its stack is wrong.");
  std::vector<bool> raised(things, false);
  std::vector<int> top;
  for (std::size_t k = 0; k < raisedCount && in.ok(); ++k) {
    const std::uint64_t code = in.varint();
    // The range is tested first because the code indexes the table. A repeated code is refused, as
    // it would put one thing in the stack twice.
    if (in.ok() && (code >= things || raised[code])) {
      in.fail("The link is damaged: its stack is wrong.");
      break;
    }
    raised[code] = true;
    top.push_back(static_cast<int>(code));
  }
  Json stack = Json::array();
  if (in.ok()) {
    // What was not raised keeps the new board's order, and the raised entries follow bottom to
    // top. With 5 raised, the stack is that order without "ball:5", then "ball:5".
    for (int code : newBoardStack(strokes)) {
      if (!raised[code]) stack.push_back(nameOf(code));
    }
    for (int code : top) stack.push_back(nameOf(code));
  }
  doc["stack"] = std::move(stack);
  if (in.ok() && !in.atEnd()) in.fail("The link is damaged: it holds more than a sketch.");
  if (!in.ok()) {
    res.error = in.error();
    return res;
  }
  // Written without spaces, which areaOf's search needs. Bytes of the note that are not valid
  // UTF-8 become replacement characters; by default the library would throw on them.
  res.text = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
  // The document's own checks, as for any document opened.
  std::string error;
  if (!readSketch(res.text, error)) {
    res.text.clear();
    res.error = error;
    return res;
  }
  res.ok = true;
  return res;
}

// The fragment's packed text: after "#", and then after the marker.
std::optional<std::string_view> packedText(std::string_view s) {
  // The '#' is optional, so a whole address and a bare fragment both work. The view returned
  // points into the caller's text.
  if (const std::size_t hash = s.find('#'); hash != std::string_view::npos) s = s.substr(hash + 1);
  if (s.substr(0, kLinkMarker.size()) != kLinkMarker) return std::nullopt;
  return s.substr(kLinkMarker.size());
}

}  // namespace

LinkResult linkFragment(const std::string& document) {
  LinkResult res;
  std::optional<Sketch> sketch = readSketch(document, res.error);
  if (!sketch) return res;
  // The area is taken from the document's text and passed to pack beside the sketch.
  Bytes bytes = pack(*sketch, areaOf(document));
  addCheck(bytes);
  const std::string packed = deflateRaw(bytes);
  if (packed.empty()) {
    res.error = "The sketch could not be packed into a link.";
    return res;
  }
  const std::string text = base64url(packed);
  // Measured without the marker, as documentFromLink measures it, so a link made here is not
  // refused there for its length.
  if (text.size() > kMaxLinkChars) {
    res.error = "The sketch is too large to share as a link; share a picture of it instead.";
    return res;
  }
  res.ok = true;
  res.text = std::string(kLinkMarker) + text;
  return res;
}

std::string fragmentOfPacking(std::string_view packing, bool check) {
  Bytes bytes(packing.begin(), packing.end());
  if (check) addCheck(bytes);
  return std::string(kLinkMarker) + base64url(deflateRaw(bytes));
}

LinkResult sketchLink(std::string_view address, const std::string& document) {
  LinkResult res = linkFragment(document);
  if (!res.ok) return res;
  // With no '#' the search gives npos and the whole address is kept.
  address = address.substr(0, address.find('#'));
  res.text = std::string(address) + "#" + res.text;
  return res;
}

bool isSketchLink(std::string_view urlOrFragment) {
  return packedText(urlOrFragment).has_value();
}

LinkResult documentFromLink(std::string_view urlOrFragment) {
  LinkResult res;
  const std::optional<std::string_view> text = packedText(urlOrFragment);
  if (!text) {
    res.error = "The link holds no sketch.";
    return res;
  }
  if (text->size() > kMaxLinkChars) {
    res.error = "The link is too long: a sketch link holds at most " +
                std::to_string(kMaxLinkChars) + " characters.";
    return res;
  }
  const std::optional<std::string> packed = fromBase64url(*text);
  if (!packed) {
    res.error = "The link is damaged: it holds characters that no sketch link has.";
    return res;
  }
  Unpacked u = inflateRaw(*packed);
  if (!u.error.empty()) {
    res.error = u.error;
    return res;
  }
  // Four bytes are the check alone; fewer would make the body's length below wrap round.
  if (u.bytes.size() < 4) {
    res.error = "The link is damaged: its sketch ends too soon.";
    return res;
  }
  const std::size_t body = u.bytes.size() - 4;
  uLong stored = 0;
  // Lowest byte first, as addCheck wrote it.
  for (int k = 0; k < 4; ++k) stored |= static_cast<uLong>(u.bytes[body + k]) << (8 * k);
  if (crc32(0, u.bytes.data(), static_cast<uInt>(body)) != stored) {
    res.error = "The link is damaged: its sketch does not match its check.";
    return res;
  }
  // The check has to come off first, since unpack refuses bytes left after the stack.
  u.bytes.resize(body);
  return unpack(u.bytes);
}

}  // namespace board
