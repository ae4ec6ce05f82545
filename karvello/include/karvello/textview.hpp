// The left-hand side of the main screen: the selected game's header (name,
// author, "OK" mark, computer types) and its cheat text pane with the keys
// of the pane.
#pragma once

#include "karvello/state.hpp"
#include "textkit/console.hpp"

namespace karvello {

void DrawCheatHeader(Browser& b);
// Repaints the pane when topLine, the selection or fullRedraw ask for it.
void DrawText(Browser& b);
// Paints the pane's rows from topLine, whatever was painted before.
void PaintText(Browser& b);
// The first row of the pane: 18 or 6.
int PaneRow(const Browser& b);
// The pane's scroll keys (Up, Down, PgUp, PgDn, Home, End); topLine stays
// within 1..LineCount - PageRows. False for any other key.
bool ScrollText(Browser& b, const textkit::Key& key);
// One key while the pane has the keys (focus 1); otherwise only DrawText.
void TextKey(Browser& b, textkit::Key& key);
// The pane side refreshed with nothing to act on: while it has the keys its
// line counter in the status line, then its text (what kRefreshKey does in TextKey).
void RefreshPaneSide(Browser& b);
// Whether a screen cell lies in the cheat text pane.
bool OverTextPane(const Browser& b, int row, int col);

}  // namespace karvello
