// mprint: coloured text at a position, the cursor left where it was, the
// screen never scrolled, also when the text ends in the bottom-right cell.
#include "textkit/mprint.hpp"

namespace textkit {

void PrintAt(Console& con, int row, int col, int fg, int bg, std::string_view text) {
  const std::uint8_t attr = MakeAttr(fg, bg);
  if (text.empty()) return;
  const int last = col + static_cast<int>(text.size()) - 1;
  if (last == kColumns && (row == 25 || row == 43 || row == 50)) {
    // Two steps, so that writing the bottom-right cell cannot scroll.
    con.WriteAt(row, col, attr, text.substr(0, text.size() - 1), con.printPage);
    const auto [r, c] = con.GetCursor();
    con.Locate(row, kColumns);
    con.WriteCellAtCursor(static_cast<std::uint8_t>(text.back()), attr, con.printPage);
    con.Locate(r, c);
    return;
  }
  con.WriteAt(row, col, attr, text, con.printPage);
}

void SetPrintPage(Console& con, int page) { con.printPage = page; }

}  // namespace textkit
