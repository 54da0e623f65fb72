// The board scene "view2": its create and show handlers, the layers, the
// backdrop and table pictures, and the two drivers (the 100 ms refresh and the
// per-frame callback).
#pragma once

#include <memory>

#include "board/board.h"

namespace board {

inline constexpr const char* kSceneName = "view2";

// Registers the scene with the runtime's scene manager. The board is built when
// the scene is first shown; the returned record lives as long as the runtime.
std::shared_ptr<Board> registerBoardScene(core::Runtime& rt);

// The create handler: builds the whole board into `view`.
void createBoard(Board& b, Handle view);

// The per-frame duties, in their fixed order.
void everyFrame(Board& b);

}  // namespace board
