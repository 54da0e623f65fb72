// The table alone as a picture, drawn from a sketch: for handouts (Export
// Picture) and for thumbnails. The picture is the table picture's rectangle
// with everything on it that the sketch shows there (the balls on the table,
// strokes, shot lines and the shot geometry) and, for a handout, a caption
// band under it with the note and, when the spin mark is off its start, a
// small copy of the spin marker in the band's right-hand corner. No toolbar,
// tray, panel, hint, note box or guide is in it, and the note is never across
// the table.
//
// The sketch is put on a board of its own, off the screen, on a runtime of its
// own that borrows the app's pictures and fonts and nothing else (it saves,
// plays and asks nothing), and that board is drawn through the platform's
// picture drawing. So a picture shows exactly what opening the sketch shows,
// and the board on screen is never touched.
#pragma once

#include <functional>
#include <string>

#include "board/board.h"
#include "board/sketch_document.h"
#include "services.h"

namespace board {

// A handout's width in pixels: four pixels a unit of the table.
inline constexpr int kExportWidth = 2000;
// The table picture's rectangle, from the content centre.
inline constexpr double kTableHalfWidth = 250;
inline constexpr double kTableHalfHeight = 130;

struct TablePictureOptions {
  int width = kExportWidth;  // in pixels; the height follows the picture's shape
  // The caption band with the note and the spin inset; without it, the table
  // alone (a thumbnail).
  bool caption = true;
};

// The caption band's parts, in units of the table, as drawn.
inline constexpr double kCaptionPadding = 8;
inline constexpr double kCaptionTextSize = 12;
inline constexpr double kSpinInsetSize = 48;
// The tallest the caption's text is made (as tall as the table): a longer note
// is cut at a whole character, with "…" after it.
inline constexpr double kMaxCaptionTextHeight = 2 * kTableHalfHeight;

// Whether the board's spin mark lies off its start place by more than half a
// unit (then its picture shows the inset).
bool spinMarked(const Board& b);

// The table of `sketch` as a picture `options.width` pixels wide, drawn with
// rt's picture drawing on rt's content area (where a version 1 sketch's
// places lie). Width 0 when it cannot be drawn (see PictureDrawService::draw).
core::DrawnPicture drawTablePicture(core::Runtime& rt, const Sketch& sketch,
                                    const TablePictureOptions& options = {});

// The area, in content units from the picture's top left corner, that the
// table covers in a picture of `sketch` (the rest is the caption band), and
// the band's height (0 without one). For tests and layouts.
struct TablePictureLayout {
  double width = 0, height = 0;  // the whole picture, in units
  double bandHeight = 0;
  bool inset = false;
  std::string caption;  // the note as the band shows it (cut when too long)
};
TablePictureLayout tablePictureLayout(core::Runtime& rt, const Sketch& sketch,
                                      const TablePictureOptions& options = {});

// Export Picture: the table picture of `document` at kExportWidth, carrying
// the document (so that it opens again), added to the photo library where
// saved pictures go. `done` runs on the event thread; a document that cannot
// be read, or a picture that cannot be drawn, fails with the reason. Callable
// from any screen with any sketch's document.
void exportPicture(core::Runtime& rt, const std::string& document,
                   std::function<void(const core::CaptureResult&)> done);

// The board's own Export Picture (the panel's button): the board's sketch
// exported, the outcome told in an alert.
void exportBoardPicture(Board& b);

// The outcome of an export in an alert: saved where pictures go, downloaded by
// a browser (with the file's name), or why it failed.
void tellExported(core::AlertService& alerts, const core::CaptureResult& r);

}  // namespace board
