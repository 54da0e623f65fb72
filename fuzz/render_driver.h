// Drives the real board scene on the real SDL backend (offscreen video; the
// software renderer unless SDL_RENDER_DRIVER names another) from a byte
// string: touches, drags that draw strokes, lay lines, move balls and pan,
// the buttons (settings panel, magnifier, modes, undo, reset), window resizes
// and time passing, a frame after each step and between the moves of a drag.
// Every presented frame goes through the frame check (frame_check.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Runs one input on a fresh board (the backend is made once a process, with
// the frame check on); returns an empty string when every frame equalled the
// display drawn from scratch, else which frame differed first (the check's own
// line for it is on stderr).
std::string runRenderInput(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
