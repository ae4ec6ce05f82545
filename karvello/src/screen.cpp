// screen: the main screen's layout. The 43-row layout draws its panels and
// bevels with the database font's own glyphs (shown on a terminal by their
// substitutes); the 25-row layout uses the standard double-line frames.
#include "karvello/screen.hpp"

#include <algorithm>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/glyphs.hpp"
#include "karvello/layout.hpp"
#include "textkit/box.hpp"
#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"

namespace karvello {
namespace {

// Writes text in its colours and leaves those as the current colours, as the
// panel painters rely on ("the background is the current one").
void Put(Browser& b, int row, int col, textkit::ColourPair colour, std::string_view text) {
  b.con.SetColour(colour);
  textkit::PrintAt(b.con, row, col, colour, text);
}

std::string Repeat(std::uint8_t ch, int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), static_cast<char>(ch));
}

std::string Glyph(std::uint8_t ch) { return Repeat(ch, 1); }

void DrawHeaderTall(Browser& b) {
  const std::string title = ReadBlock(b, b.db.header.titlePos, dbfile::kTitleSize);
  b.con.WriteCells(1, 1, reinterpret_cast<const std::uint8_t*>(title.data()), 640,
                   b.scr.fullRedraw ? 1 : 0);
  b.con.ShowCursor(false);
  const int bg = b.con.Model().bg;
  std::string version(1, 'V');
  version += kVersion;
  Put(b, 8, 79 - static_cast<int>(kVersion.size()), {colours::kHeaderNoteFg, bg}, version);
  Put(b, 8, 2, {colours::kHeaderNoteFg, bg}, "F1 - Hilfe");
  textkit::PrintAt(b.con, 9, 28, colours::kMakerCredit, kMakerLine);
}

void DrawHeaderShort(Browser& b) {
  b.con.SetColour(colours::kHeaderTitle);
  const std::string line =
      dbfile::Pad(" Karvello V" + std::string(kVersion), 65) + "    F1 - Hilfe ";
  textkit::PrintAt(b.con, 1, 1, colours::kHeaderTitle, line);
}

void PrepareTall(Browser& b) {
  textkit::Console& con = b.con;
  con.SetColour(colours::kBlackout);
  con.Clear();
  // Nothing shows while the mode and the font change.
  for (int a = 1; a <= 15; ++a) con.SetPalette(a, 0);
  con.SetTextRows(43);
  const std::string shapes = ReadBlock(b, b.db.header.shapesPos, dbfile::kShapesSize);
  con.LoadCharShapes(reinterpret_cast<const std::uint8_t*>(shapes.data()), 0, 255, 8);
  con.SetGlyphSubstitutes(BrowserGlyphSubstitutes());
  con.SetColour(colours::kMainBackdropTall);
  con.SetBorder(7);
  con.Clear();
  con.SetColour(colours::kHeaderTall);
  DrawHeader(b);
  try {
    con.ResetPalette();
    con.SetPalette(2, 6);
  } catch (const textkit::Failure&) {
    // A display without a palette keeps its colours; nothing else depends on it.
  }
  con.SetColour(con.Model().fg, colours::kPaneBg);
}

void PrepareShort(Browser& b) {
  textkit::Console& con = b.con;
  con.SetTextRows(25);
  con.SetColour(colours::kMainBackdropShort);
  con.Clear();
  DrawHeader(b);
  con.SetColour(colours::kStatusLineShort);
  textkit::PrintAt(con, 25, 1, colours::kStatusLineShort, std::string(80, ' '));
  con.Locate(1, 1);
}

void DrawLayoutTall(Browser& b) {
  DrawPanel(b, 11, 1, 13, 54, colours::kPaneBg);   // game name
  DrawPanel(b, 14, 1, 16, 44, colours::kPaneBg);   // author
  DrawPanel(b, 14, 45, 16, 54, colours::kPaneBg);  // OK mark
  DrawPanel(b, 17, 1, 41, 54, colours::kPaneBg);   // cheat text
  DrawBevelBox(b, 10, 55, 34, 80, false);
  b.con.SetColour(b.con.Model().fg, colours::kListBg);
  DrawBevelBox(b, 11, 56, 15, 79, true);  // search field
  DrawBevelBox(b, 16, 56, 33, 76, true);  // game list
  DrawBevelBox(b, 16, 77, 33, 79, true);  // scroll bar
  b.con.SetColour(colours::kTypeBox);
  DrawBevelBox(b, 35, 55, 42, 80, true);  // computer types
  textkit::PrintAt(b.con, 43, 1, colours::kStatusLineTall, std::string(80, ' '));
}

void DrawLayoutShort(Browser& b) {
  textkit::Console& con = b.con;
  textkit::DrawFrame(con, 5, 1, 23, 54, colours::kPaneFrame, 2);  // cheat text
  textkit::DrawFrame(con, 3, 1, 5, 44, colours::kPaneFrame, 2);   // game name
  textkit::DrawFrame(con, 3, 44, 5, 54, colours::kPaneFrame, 2);  // OK mark
  textkit::PrintAt(con, 5, 1, colours::kPaneFrame,
                   "\xC7" + Repeat(196, 42) + "\xC1" + Repeat(196, 9) + "\xB6");
  textkit::PrintAt(con, 3, 44, colours::kPaneFrame, "\xD1");
  textkit::PrintAt(con, 4, 44, colours::kPaneFrame, "\xB3");
  textkit::DrawFrame(con, 3, 56, 18, 79, colours::kListFrame, 2);  // search field and list
  textkit::PrintAt(con, 5, 56, colours::kListFrame, "\xC7" + Repeat(196, 22) + "\xB6");
}

}  // namespace

std::string Number(int n) {
  std::string text(1, ' ');
  text += std::to_string(n);
  return text;
}

int StatusRow(const Browser& b) { return LayoutOf(b).statusRow; }

textkit::Key TakePendingKey(RunState& r) {
  if (r.pendingKeys.empty()) return {};
  const textkit::Key key = r.pendingKeys.front();
  r.pendingKeys.pop_front();
  if (r.refreshAfterKeys > 0) --r.refreshAfterKeys;
  return key;
}

void QueueRefresh(RunState& r) { r.refreshAfterKeys = static_cast<int>(r.pendingKeys.size()); }

bool TakeRefresh(RunState& r) {
  if (r.refreshAfterKeys != 0) return false;
  r.refreshAfterKeys = -1;
  return true;
}

textkit::Key NextKey(Browser& b) {
  if (b.run.pendingKeys.empty()) return b.con.WaitKey();
  return TakePendingKey(b.run);
}

void ShowHeldStatus(Browser& b) {
  if (b.scr.heldStatus.empty()) return;
  ShowStatus(b, b.scr.heldStatus);
  b.scr.heldStatus.clear();
}

void PrepareScreen(Browser& b) {
  if (b.run.egaMode)
    PrepareTall(b);
  else
    PrepareShort(b);
}

void DrawHeader(Browser& b) {
  if (b.run.egaMode)
    DrawHeaderTall(b);
  else
    DrawHeaderShort(b);
}

void DrawLayout(Browser& b) {
  if (b.run.egaMode)
    DrawLayoutTall(b);
  else
    DrawLayoutShort(b);
}

void DrawPanel(Browser& b, int row1, int col1, int row2, int col2, int bg) {
  const int w = col2 - col1 - 1;
  for (int row = row1; row <= row2; ++row) {
    const std::uint8_t inner = row == row1   ? glyph::kPanelTop
                               : row == row2 ? glyph::kPanelBottom
                                             : std::uint8_t{32};
    Put(b, row, col1, colours::kPanelLeftEdge, Glyph(glyph::kPanelLeft));
    Put(b, row, col1 + 1, {row == row2 ? colours::kEdgeShadow : colours::kEdgeLight, bg},
        Repeat(inner, w));
    Put(b, row, col2, colours::kPanelRightEdge, Glyph(glyph::kPanelRight));
  }
}

void DrawBevelBox(Browser& b, int row1, int col1, int row2, int col2, bool raised) {
  const int w = col2 - col1 - 1;
  const int bg = b.con.Model().bg;
  const textkit::ColourPair a{raised ? colours::kEdgeLight : colours::kEdgeShadow, bg};
  const textkit::ColourPair c{raised ? colours::kEdgeShadow : colours::kEdgeLight, bg};
  Put(b, row1, col1, a, Glyph(glyph::kBevelTopLeft));
  Put(b, row1, col1 + 1, c, Repeat(glyph::kBevelTop, w) + Glyph(glyph::kBevelTopRight));
  for (int row = row1 + 1; row < row2; ++row) {
    Put(b, row, col1, a, Glyph(glyph::kBevelLeft));
    Put(b, row, col1 + 1, c, Repeat(32, w) + Glyph(glyph::kBevelRight));
  }
  Put(b, row2, col1, a, Glyph(glyph::kBevelBottomLeft) + Repeat(glyph::kBevelBottom, w));
  Put(b, row2, col2, c, Glyph(glyph::kBevelBottomRight));
}

void ShowStatus(Browser& b, std::string_view text) {
  const bool tall = b.run.egaMode;
  const int row = StatusRow(b);
  const textkit::ColourPair status = colours::StatusLine(tall);
  // floor(36 - length / 2) blanks centre the text between columns 4 and 75.
  const int lead = std::max(0, (72 - static_cast<int>(text.size())) / 2);
  std::string s = std::string(static_cast<std::size_t>(lead), ' ');
  s.append(text);
  s.append(80, ' ');
  s.resize(77);
  textkit::PrintAt(b.con, row, 4, status, s);
  const bool above = b.scr.topLine > 1;
  const bool below = b.scr.topLine + PageRows(b) < LineCount(b);
  const std::uint8_t up = tall ? glyph::kMoreAbove : std::uint8_t{24};
  const std::uint8_t down = tall ? glyph::kMoreBelow : std::uint8_t{25};
  textkit::PrintAt(b.con, row, 2, status, Glyph(above ? up : std::uint8_t{32}));
  textkit::PrintAt(b.con, row, 3, status, Glyph(below ? down : std::uint8_t{32}));
}

}  // namespace karvello
