// help: the help pages over a copy of the main screen on the hidden page.
#include "karvello/help.hpp"

#include <string>

#include "karvello/colours.hpp"
#include "karvello/computers.hpp"
#include "karvello/database.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/box.hpp"
#include "textkit/mprint.hpp"

namespace karvello {
namespace {

// A page is fixed-width lines with no separators, and f counts from 1. The page must reach at
// least to the start of line f, or substr throws.
std::string_view HelpLine(std::string_view page, int f) {
  return page.substr(static_cast<std::size_t>((f - 1) * dbfile::kHelpWidth),
                     static_cast<std::size_t>(dbfile::kHelpWidth));
}

}  // namespace

// Searches from the end, so blank lines between paragraphs still count; a page of blanks gives 0.
int LastHelpLine(std::string_view page) {
  for (int f = dbfile::kHelpLines; f >= 1; --f)
    if (HelpLine(page, f).find_first_not_of(' ') != std::string_view::npos) return f;
  return 0;
}

void DrawHelpPanel(Browser& b, int row1, int col1, int row2, int col2, int bg) {
  const int w = col2 - col1 - 1;
  const auto glyphs = [w](std::uint8_t ch) {
    return std::string(static_cast<std::size_t>(w), static_cast<char>(ch));
  };
  for (int row = row1; row <= row2; ++row) {
    const std::uint8_t inner = row == row1   ? glyph::kPanelTop
                               : row == row2 ? glyph::kPanelBottom
                                             : std::uint8_t{32};
    textkit::PrintAt(b.con, row, col1, colours::kHelpPanelLeftEdge,
                     std::string(1, static_cast<char>(glyph::kPanelLeft)));
    textkit::PrintAt(b.con, row, col1 + 1,
                     {row == row2 ? colours::kEdgeShadow : colours::kEdgeLight, bg}, glyphs(inner));
    textkit::PrintAt(b.con, row, col2, colours::kHelpPanelRightEdge,
                     std::string(1, static_cast<char>(glyph::kPanelRight)));
  }
}

void ShowHelp(Browser& b, int page) {
  textkit::Console& con = b.con;
  const bool tall = b.run.egaMode;
  con.ShowCursor(false);
  con.SetPages(1, 0);
  textkit::SetPrintPage(con, 1);
  if (tall) {
    con.SetColour(con.Model().fg, colours::kHelpBackdropTallBg);
    con.Clear();
    textkit::PrintAt(con, 43, 1, colours::kHelpBottomRowTall, std::string(80, ' '));
  } else {
    con.SetColour(con.Model().fg, colours::kHelpBackdropShortBg);
    con.Clear();
    textkit::PrintAt(con, 25, 1, colours::kHelpBottomRowShort, std::string(80, ' '));
  }
  DrawLayout(b);
  b.scr.fullRedraw = true;
  DrawHeader(b);
  if (page == 3)
    DrawComputerChoice(b, 0);
  else
    DrawText(b);
  DrawList(b);

  const std::string text = ReadBlock(
      b, std::int64_t{b.db.header.helpPos} + std::int64_t{dbfile::kHelpPageSize} * (page - 1),
      dbfile::kHelpPageSize);
  const int n = LastHelpLine(text);
  const int top = (tall ? 22 : 12) - n / 2;
  const int bottom = top + n + 1;
  textkit::ColourPair colour = colours::kHelpTextTall;
  if (tall) {
    DrawHelpPanel(b, top, 6, bottom, 73, colours::kHelpPanelBg);
  } else {
    textkit::DrawFrame(con, top, 6, bottom, 73, colours::kHelpFrame, 2);
    colour = colours::kHelpTextShort;
  }
  con.SetColour(colour);
  for (int f = 1; f <= n; ++f) textkit::PrintAt(con, top + f, 8, colour, HelpLine(text, f));

  con.SetPages(1, 1);
  NextKey(b);
  textkit::SetPrintPage(con, 0);
  con.SetPages(0, 0);
}

}  // namespace karvello
