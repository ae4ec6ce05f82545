// sheight: the number of text rows the display shows.
#pragma once

#include "textkit/console.hpp"

namespace vantrel {

// Rows now shown; before any mode is set, the terminal's own rows.
int ScreenHeight(textkit::Console& con);

// The nearest row count a text mode can have (25, 43 or 50), for giving the
// user back the display found at start.
int SelectableRows(int rows);

// The full screen in the rows found at start, for the boxes drawn before
// the editor screen (file choice, backup); nothing when it is on already.
void EnsureStartScreen(textkit::Console& con, int startRows);

}  // namespace vantrel
