// Sharing a sketch as a link, where the app runs in a page: Share Link makes
// the app's own address with the sketch in its fragment (board/sketch_link.h)
// and offers it with the share sheet where the browser has one, else puts it
// on the clipboard and says so in a short alert. A sketch too large for a
// link, or a browser that refuses, gets "Cannot Share" with the reason; a
// share sheet the user dismisses gets nothing.
#pragma once

#include <string>

#include "board/board.h"
#include "runtime.h"

namespace board {

// Shares `document` as a link; callable from any screen with any sketch's
// document. Nothing where there is no page (see PageService::available).
void shareLink(core::Runtime& rt, const std::string& document);

// The panel's Share Link: the board's own sketch.
void shareBoardLink(Board& b);

// The panel's Open Picture: the page's file chooser, whose picture opens as
// a dropped one does.
void choosePictureToOpen(Board& b);

}  // namespace board
