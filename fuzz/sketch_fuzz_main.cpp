// libFuzzer entry for the sketch reader: a refused document without a reason, or
// a read one that breaks the board or does not round-trip, aborts so that the
// fuzzer keeps the input.
//
// Inputs go up to the document's size limit (a -max_len of a little more is
// put in when none is given). Besides libFuzzer's own byte mutations, the
// mutator below parses the input as JSON and changes it as a document: it
// grows strokes, shot lines and the note to their limits and one past them,
// adds strokes with their stack entries, nests and repeats values in fields
// the format does not know, puts edge values in leaves, drops, repeats and
// reorders members, and writes the document out again, so that large valid
// documents, and ones just over a limit, are reached. Use it with
// fuzz/sketch.dict.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "board/sketch_document.h"
#include "board/sketch_samples.h"
#include "board_driver.h"

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t max);

namespace {

using Json = nlohmann::ordered_json;
using Rng = std::mt19937_64;
using namespace board;  // the limits

std::size_t below(Rng& rng, std::size_t n) {
  return n == 0 ? 0 : static_cast<std::size_t>(rng() % n);
}

// A count up to `limit` + 1: mostly small, now and then spread over the
// limit's orders of magnitude, and once in a while the limit itself or one
// more, so that most runs stay quick and the limits are still reached.
std::size_t countUpTo(Rng& rng, std::size_t limit) {
  const std::size_t r = below(rng, 64);
  if (r == 0) return limit;
  if (r == 1) return limit + 1;
  const double top =
      std::log(static_cast<double>(r < 4 ? limit : std::min<std::size_t>(limit, 64)) + 1);
  return static_cast<std::size_t>(std::exp(std::uniform_real_distribution<>(0, top)(rng)));
}

// Halves the longest list of the document's big parts, so that a large
// document can become a smaller one again.
void shrink(Json& doc) {
  Json* longest = nullptr;
  auto consider = [&longest](Json& v) {
    if (v.is_array() && (!longest || v.size() > longest->size())) longest = &v;
  };
  for (auto& [k, v] : doc.items()) {
    consider(v);
    if (k == "strokes" && v.is_array()) {
      for (Json& s : v) {
        if (s.is_object() && s.contains("points")) consider(s["points"]);
      }
    }
  }
  if (longest && longest->size() > 1) {
    longest->get_ref<Json::array_t&>().resize(longest->size() / 2 & ~std::size_t{1});
  }
}

double coordinate(Rng& rng) {
  static const double edges[] = {0,
                                 -0.0,
                                 1e-300,
                                 -1e-300,
                                 319.5,
                                 320,
                                 511.999,
                                 kMaxCoordinate,
                                 -kMaxCoordinate,
                                 kMaxCoordinate * 1.0000001,
                                 1e300,
                                 0.1,
                                 123.456789012345678};
  if (below(rng, 10) == 0) return edges[below(rng, std::size(edges))];
  return std::uniform_real_distribution<>(-20, 540)(rng);
}

Json edgeValue(Rng& rng) {
  switch (below(rng, 12)) {
    case 0:
      return nullptr;
    case 1:
      return below(rng, 2) == 0;
    case 2:
      return Json::array();
    case 3:
      return Json::object();
    case 4:
      return coordinate(rng);
    case 5:
      return static_cast<std::int64_t>(rng());
    case 6:
      return static_cast<std::uint64_t>(rng());
    case 7:
      return "ball:" + std::to_string(below(rng, 40));
    case 8:
      return "stroke:" + std::to_string(below(rng, 4));
    case 9:
      return std::string(below(rng, 2) ? "label:a" : "target");
    case 10:
      return std::string(below(rng, 2) ? "tray" : "table");
    default:
      return static_cast<double>(below(rng, 3));
  }
}

Json points(Rng& rng, std::size_t n) {
  Json list = Json::array();
  double x = coordinate(rng), y = coordinate(rng);
  for (std::size_t i = 0; i < n; ++i) {
    x = std::clamp(x + std::uniform_real_distribution<>(-3, 3)(rng), -kMaxCoordinate,
                   kMaxCoordinate);
    y = std::clamp(y + std::uniform_real_distribution<>(-3, 3)(rng), -kMaxCoordinate,
                   kMaxCoordinate);
    list.push_back(x);
    list.push_back(y);
  }
  return list;
}

Json stroke(Rng& rng, std::size_t n) {
  Json s = Json::object();
  s["points"] = points(rng, n);
  s["color"] = Json::array({0.1, 0.2, 0.3, 1.0});
  s["width"] = 1 + static_cast<double>(below(rng, 12));
  return s;
}

Json& listAt(Json& doc, const char* key) {
  Json& v = doc[key];
  if (!v.is_array()) v = Json::array();
  return v;
}

// A random value somewhere in the document, found by walking down from the top.
Json* someValue(Json& doc, Rng& rng) {
  Json* at = &doc;
  while ((at->is_object() || at->is_array()) && !at->empty() && below(rng, 5) != 0) {
    const std::size_t i = below(rng, at->size());
    if (at->is_array()) {
      at = &(*at)[i];
    } else {
      auto it = at->begin();
      std::advance(it, static_cast<std::ptrdiff_t>(i));
      at = &it.value();
    }
  }
  return at;
}

void mutate(Json& doc, Rng& rng) {
  // Both lists first: adding a member moves the others, so references to
  // members are taken only once none is added.
  listAt(doc, "strokes");
  listAt(doc, "stack");
  switch (below(rng, 14)) {
    case 0: {  // a stroke grows, as far as its limit or one past it
      Json& strokes = doc["strokes"];
      if (strokes.empty() || !strokes.back().is_object()) {
        strokes.push_back(stroke(rng, 1));
        doc["stack"].push_back("stroke:" + std::to_string(strokes.size() - 1));
      }
      Json& last = strokes.back()["points"];
      const Json more = points(rng, countUpTo(rng, kMaxPointsPerStroke));
      if (!last.is_array()) last = Json::array();
      last.insert(last.end(), more.begin(), more.end());
      break;
    }
    case 1: {  // strokes are added, named at the top of the stack
      Json& strokes = doc["strokes"];
      Json& stack = doc["stack"];
      const std::size_t n = countUpTo(rng, kMaxStrokes);
      const std::size_t each = 1 + below(rng, below(rng, 16) ? 20 : 2000);
      for (std::size_t i = 0; i < n; ++i) {
        strokes.push_back(stroke(rng, each));
        stack.push_back("stroke:" + std::to_string(strokes.size() - 1));
      }
      break;
    }
    case 2: {  // shot lines are added
      Json& lines = listAt(doc, "shotLines");
      const std::size_t n = countUpTo(rng, kMaxShotLines);
      for (std::size_t i = 0; i < n; ++i) {
        lines.push_back({{"from", {coordinate(rng), coordinate(rng)}},
                         {"to", {coordinate(rng), coordinate(rng)}}});
      }
      break;
    }
    case 3: {  // the note, up to its limit, with any characters
      static const char* const pieces[] = {
          "a", " ", "\n", "\t", "\"", "\\", "\x01", "\xc3\xa9", "\xe2\x80\x94", "\xf0\x9f\x8e\xb1"};
      std::string note;
      const std::size_t n = countUpTo(rng, kMaxNoteBytes);
      while (note.size() < n) note += pieces[below(rng, std::size(pieces))];
      if (below(rng, 2)) note.resize(n);  // may cut a character: the writer replaces it
      doc["note"] = note;
      break;
    }
    case 4:  // a field the format does not know, nested deep
    {
      Json deep = Json::array();
      for (std::size_t d = countUpTo(rng, kMaxNestingDepth); d > 1; --d) deep = Json::array({deep});
      doc["deep" + std::to_string(below(rng, 3))] = std::move(deep);
      break;
    }
    case 5: {  // or holding many empty values
      Json many = Json::array();
      const std::size_t n = countUpTo(rng, kMaxJsonValues);
      const bool objects = below(rng, 2);
      for (std::size_t i = 0; i < n; ++i) many.push_back(objects ? Json::object() : Json::array());
      doc["many"] = std::move(many);
      break;
    }
    case 6:  // a leaf takes an edge value
      *someValue(doc, rng) = edgeValue(rng);
      break;
    case 7: {  // a member or an element goes
      Json* at = someValue(doc, rng);
      if (at->is_array() && !at->empty()) {
        at->erase(below(rng, at->size()));
      } else if (at->is_object() && !at->empty()) {
        auto it = at->begin();
        std::advance(it, static_cast<std::ptrdiff_t>(below(rng, at->size())));
        at->erase(it);
      }
      break;
    }
    case 8: {  // an element is repeated
      Json* at = someValue(doc, rng);
      if (at->is_array() && !at->empty()) {
        const Json copy = (*at)[below(rng, at->size())];
        for (std::size_t n = countUpTo(rng, 64); n > 0; --n) at->push_back(copy);
      }
      break;
    }
    case 9: {  // the top's members in another order
      if (!doc.is_object() || doc.empty()) break;
      std::vector<std::pair<std::string, Json>> members;
      for (auto& [k, v] : doc.items()) members.emplace_back(k, std::move(v));
      std::shuffle(members.begin(), members.end(), rng);
      doc = Json::object();
      for (auto& [k, v] : members) doc[k] = std::move(v);
      break;
    }
    case 10: {  // two stack entries change places
      Json& stack = listAt(doc, "stack");
      if (stack.size() >= 2)
        std::swap(stack[below(rng, stack.size())], stack[below(rng, stack.size())]);
      break;
    }
    case 11: {  // a ball moves onto the table or back to the tray, its place with it
      Json& balls = listAt(doc, "balls");
      if (balls.empty() || !balls[0].is_object()) break;
      Json& ball = balls[below(rng, balls.size())];
      if (!ball.is_object()) break;
      const double y = below(rng, 2) ? 60 + coordinate(rng) / 4 : 290;
      ball["x"] = std::abs(coordinate(rng));
      ball["y"] = y;
      ball["place"] = y >= 280 ? "tray" : "table";
      break;
    }
    case 12:  // the header
      switch (below(rng, 3)) {
        case 0:
          doc["version"] = edgeValue(rng);
          break;
        case 1:
          doc["table"] = below(rng, 2) ? "green" : "blue";
          break;
        default:
          doc["format"] = below(rng, 8) ? "shotboard-sketch" : "other";
          break;
      }
      break;
    default:  // the last stroke goes, with its stack entry
    {
      Json& strokes = doc["strokes"];
      Json& stack = doc["stack"];
      if (strokes.empty()) break;
      strokes.erase(strokes.size() - 1);
      const std::string name = "stroke:" + std::to_string(strokes.size());
      for (std::size_t i = 0; i < stack.size(); ++i) {
        if (stack[i] == name) {
          stack.erase(i);
          break;
        }
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Inputs up to the document's size limit and a little over it, unless told.
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return 0;
  }
  static std::vector<char*> args;
  static std::string maxLen = "-max_len=" + std::to_string(board::kMaxDocumentBytes + 4096);
  args.assign(*argv, *argv + *argc);
  args.insert(args.begin() + 1, maxLen.data());
  args.push_back(nullptr);
  *argv = args.data();
  *argc = static_cast<int>(args.size() - 1);
  return 0;
}

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  Rng rng(seed);
  if (below(rng, 3) == 0) return LLVMFuzzerMutate(data, size, maxSize);
  static const Json base = Json::parse(board::samples::base());
  std::string out;
  try {
    Json doc = Json::parse(data, data + size, nullptr, false);
    for (std::size_t n = 1 + below(rng, 3); n > 0; --n) {
      if (doc.is_discarded() || !doc.is_object()) doc = base;
      if (size > (1u << 20) && below(rng, 2)) {
        shrink(doc);
      } else {
        mutate(doc, rng);
      }
    }
    out = doc.dump(-1, ' ', false, Json::error_handler_t::replace);
  } catch (const Json::exception&) {
    return LLVMFuzzerMutate(data, size, maxSize);
  }
  if (out.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, out.data(), out.size());
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string broken = fuzz::runSketchInput(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "sketch reader broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
