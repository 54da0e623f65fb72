// Settings panel, toolbar and modes: the panel's shade and six buttons, the table
// thumbnails, the toolbar, the magnifier and the zoom hint; the mode actions and
// the refresh that derives every control's visibility from the panel flag and
// the zoom level.
#pragma once

#include "board/board.h"

namespace board {

// Builders, in the order the board's creation calls them.
void buildZoomHint(Board& b);   // hidden, on the stage
void buildMagnifier(Board& b);  // on the stage
void buildPanel(Board& b);      // panelShade, table1 and table2 on the stage, the six buttons
void buildToolbar(Board& b);    // settings, comment, save, in toolbarLayer

// Flips the panel between shown and hidden; the panel layer follows at once.
void showSettings(Board& b);

// Set the mode flags, then close the panel (they are pressed with it open).
void onMoveBalls(Board& b);
void onDraw(Board& b);
void onDrawLines(Board& b);

// Show one table picture by lowering the other to the bottom of tableLayer.
void pickTableA(Board& b);  // "images/pool-table.png" shows
void pickTableB(Board& b);  // "images/pool-table-2.png" shows

// Every 100 ms: the panel rule, the zoom rule (forcing the mode flags off while
// zoomed), then the note rule, in that order.
void refreshControls(Board& b);

}  // namespace board
