// Positioned coloured output that never moves the cursor and never scrolls.
#pragma once

#include <string_view>

#include "textkit/console.hpp"

namespace textkit {

// Writes text at (row, col) in fg on bg on page con.printPage. The caller keeps
// the text within the row (col + length - 1 <= 80).
void PrintAt(Console& con, int row, int col, int fg, int bg, std::string_view text);
inline void PrintAt(Console& con, int row, int col, ColourPair c, std::string_view text) {
  PrintAt(con, row, col, c.fg, c.bg, text);
}

// Sets the page for all following PrintAt calls.
void SetPrintPage(Console& con, int page);

}  // namespace textkit
