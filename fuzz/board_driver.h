// Drives the real board scene on the null backend from a byte string: touches
// of any identity and phase at any position (far off screen, huge and
// non-finite too), button presses, time steps, note edits, failing saves. After
// every step it checks the board's invariants and reports the first broken one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Runs one input; returns an empty string when every invariant held, else a
// description of the first one broken.
// After the sequence the board's sketch document is written, read back and put
// on a fresh board, where the invariants must hold and the document must come
// out byte for byte the same.
std::string runBoardInput(const std::uint8_t* data, std::size_t size);

// Runs one sketch document (any bytes) through the reader. One that is refused
// must come with a reason; one that is read goes onto a board, where the
// invariants must hold, and that board's document must round-trip exactly.
std::string runSketchInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
