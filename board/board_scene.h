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
// Its undo histories are `histories` (a book of its own when null), which the
// app keeps across the boards it builds.
std::shared_ptr<Board> registerBoardScene(core::Runtime& rt,
                                          std::shared_ptr<HistoryBook> histories = {});

// The create handler: builds the whole board into `view`.
void createBoard(Board& b, Handle view);

// The per-frame duties, in their fixed order: the backdrop's and the panel
// shade's fit to the screen, then the labels, the ball sizes, the pan limits and the aiming dot's
// box.
void everyFrame(Board& b);

// Sizes the backdrop to cover x from -100 to 570, y from -100 to 360 and the
// whole screen besides (the letterbox bands of any window shape); its gradient
// runs from its top edge to its bottom edge. Run at creation and as the first duty of every frame,
// so that a resized window never shows the screen's own colour beside the board.
void fitBackdrop(Board& b);

// Sizes the panel's shade to cover x from -600 to 600, y from -500 to 500 and
// the whole screen besides, so that the open panel dims every band too. Run
// with fitBackdrop.
void fitPanelShade(Board& b);

}  // namespace board
