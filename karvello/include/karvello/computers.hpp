// The computer selection dialog (F2): the types 1 to 8 whose games the list
// shows, chosen in the text pane; then the index is built anew, falling back
// to all types when the choice leaves fewer than 14 games.
//
// In the 43-row layout the dialog fills the pane's rows 18 to 40. The 25-row
// pane has only rows 6 to 22, so there the dialog keeps the same columns and
// order with one row for each type instead of two: the prompt in rows 7 and
// 8, the types in rows 10 to 17, the notice about too few games in rows 10
// and 12 and its warning in the pane's last three rows. The standard
// character set has no glyphs of the marks, so that layout marks a chosen
// type with "■" (254) and one not chosen with "·" (250).
#pragma once

#include "karvello/state.hpp"

namespace karvello {

void SelectComputers(Browser& b);

// The dialog's prompt and its named types with their marks, the type at
// item `cursor` (1..8; 0 for none) highlighted. Help page 3 draws the same.
void DrawComputerChoice(Browser& b, int cursor);

}  // namespace karvello
