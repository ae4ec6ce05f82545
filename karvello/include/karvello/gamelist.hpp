// The right-hand side of the main screen: the search field, the game list
// with its scroll bar, and the keys of the list and the field.
#pragma once

#include "karvello/state.hpp"
#include "textkit/console.hpp"

namespace karvello {

// Paints the search field, the list rows and the scroll bar, then loads the
// selected game's text and paints its header.
void DrawList(Browser& b);

// The list after a change of the selection or the index, whoever has the
// keys: selection limited, field searched or mirrored, the selected game
// among the rows, everything painted, the game counter in the status line.
void RefreshList(Browser& b);

// One key while the list has the keys; may clear the key. A key that
// matches no row of the table only refreshes the field, the list and the
// status line.
void ListKey(Browser& b, textkit::Key& key);
// The list side refreshed with nothing to act on: field, list, status line
// and the field's cursor (also the list's first drawing at start).
void RefreshListSide(Browser& b);

// The scroll thumb's offset in eighths of a row, 0..120.
int ThumbEighths(int listTop, int indexCount);

// Cells of the search field, which the filter field takes the place of.
inline constexpr int kSearchFieldWidth = 21;

// The list geometry of the layout.
int ListRows(const Browser& b);  // 14 or 12
int ListPage(const Browser& b);  // PgUp/PgDn step: 13 or 12
// The text pane shows PageRows + 1 lines.
int PageRows(const Browser& b);   // 22 or 16
int SearchRow(const Browser& b);  // 13 or 4
// Whether a screen cell lies on the list rows (the scroll bar included).
bool OverList(const Browser& b, int row, int col);

}  // namespace karvello
