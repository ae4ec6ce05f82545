// The help pages (F1): page 1 for the game list, 2 for the text pane, 3 for
// the computer dialog, in a box over a copy of the main screen. The picture
// is composed on display page 1 while page 0 stays on view, so closing the
// help shows page 0 again untouched, with nothing to repaint.
#pragma once

#include <string_view>

#include "karvello/state.hpp"

namespace karvello {

// Shows help page 1, 2 or 3 until a key is pressed; the key is discarded.
void ShowHelp(Browser& b, int page);

// The shaded box of the 43-row layout.
void DrawHelpPanel(Browser& b, int row1, int col1, int row2, int col2, int bg);

// The number of the last line (1..20) of a page that is not blank; 0 for none.
int LastHelpLine(std::string_view page);

}  // namespace karvello
