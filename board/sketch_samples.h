// Sketch documents for the reader's tests, benchmarks and fuzzer: a board's own
// document with large parts put in as text, so that documents of millions of
// values are made in a moment, without a board drawing them.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>

#include "board/board_fixture.h"
#include "board/sketch_document.h"

namespace board::samples {

// An empty board's document.
inline std::string base() {
  return aSketch(300, "");
}

// A coordinate as the writer puts one out: the shortest text that reads back.
inline void appendNumber(std::string& out, double v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
  // The writer marks a whole-numbered double with ".0".
  if (std::string_view(buf, r.ptr).find_first_of(".e") == std::string_view::npos) out += ".0";
}

// `doc` with `strokes` strokes of `points` points each (a wavy line over the
// table, each point apart from the last), named at the top of the stack.
inline std::string withStrokes(std::string doc, std::size_t strokes, std::size_t points) {
  std::string list = "\"strokes\":[";
  std::string stack;
  list.reserve(strokes * (points * 40 + 80) + 16);
  for (std::size_t s = 0; s < strokes; ++s) {
    if (s) list += ',';
    list += "{\"points\":[";
    for (std::size_t k = 0; k < points; ++k) {
      if (k) list += ',';
      appendNumber(list, 60 + 0.0731 * static_cast<double>((k * 7 + s) % 5000));
      list += ',';
      appendNumber(list, 60 + 0.1173 * static_cast<double>((k * 13 + s * 3) % 1700));
    }
    list += "],\"color\":[0.2,0.4,0.6,1.0],\"width\":4.0}";
    stack += ",\"stroke:" + std::to_string(s) + "\"";
  }
  list += ']';
  doc.replace(doc.find("\"strokes\":[]"), 12, list);
  doc.insert(doc.rfind(']'), stack);
  return doc;
}

// `doc` with `n` shot lines.
inline std::string withShotLines(std::string doc, std::size_t n) {
  std::string list = "\"shotLines\":[";
  list.reserve(n * 90 + 16);
  for (std::size_t i = 0; i < n; ++i) {
    if (i) list += ',';
    list += "{\"from\":[";
    appendNumber(list, 50 + 0.0417 * static_cast<double>(i % 9000));
    list += ',';
    appendNumber(list, 70 + 0.0213 * static_cast<double>(i % 7000));
    list += "],\"to\":[";
    appendNumber(list, 400 - 0.0371 * static_cast<double>(i % 8000));
    list += ',';
    appendNumber(list, 200 - 0.0129 * static_cast<double>(i % 6000));
    list += "]}";
  }
  list += ']';
  doc.replace(doc.find("\"shotLines\":[]"), 14, list);
  return doc;
}

// `doc` with a field the format does not know, holding `value`, at its end.
inline std::string withField(std::string doc, const std::string& name, const std::string& value) {
  doc.insert(doc.rfind('}'), ",\"" + name + "\":" + value);
  return doc;
}

// A list of `n` empty objects.
inline std::string emptyObjects(std::size_t n) {
  std::string list = "[";
  list.reserve(3 * n + 2);
  for (std::size_t i = 0; i < n; ++i) list += i ? ",{}" : "{}";
  return list + "]";
}

// `n` lists, each the only value of the one around it.
inline std::string nestedLists(std::size_t n) {
  return std::string(n, '[') + std::string(n, ']');
}

// A valid document of about `values` JSON values: strokes of up to
// `limits.pointsPerStroke` points (two values a point) and, once the points
// run out, shot lines. Empty when the limits hold fewer.
inline std::string ofValues(std::size_t values, const SketchLimits& limits = {}) {
  std::string doc = base();
  const std::size_t points = std::min(values / 2, limits.strokePoints);
  std::size_t left = points;
  std::size_t strokes = 0;
  while (left > 0 && strokes < limits.strokes) {
    left -= std::min(left, limits.pointsPerStroke);
    ++strokes;
  }
  if (strokes > 0) doc = withStrokes(doc, strokes, (points - left) / strokes);
  const std::size_t lines = (values - 2 * (points - left)) / 7;
  if (lines > limits.shotLines) return {};
  return withShotLines(doc, lines);
}

}  // namespace board::samples
