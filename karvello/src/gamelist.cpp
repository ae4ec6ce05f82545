// gamelist: the search field and the scrolling game list. The field either
// mirrors the selected game's name or, in search mode, holds typed text that
// selects the first game whose name begins with it.
#include "karvello/gamelist.hpp"

#include <algorithm>

#include "karvello/colours.hpp"
#include "karvello/credits.hpp"
#include "karvello/database.hpp"
#include "karvello/filter.hpp"
#include "karvello/index.hpp"
#include "karvello/layout.hpp"
#include "karvello/output.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/mouse.hpp"
#include "textkit/mprint.hpp"
#include "textkit/text.hpp"

namespace karvello {
namespace {

constexpr int kFieldSize = kSearchFieldWidth;
constexpr int kFieldLast = 20;  // last cursor position in the field
constexpr int kListColumn = 58;
constexpr int kWheelLines = 3;

// Turns a 1-based cursor position into a string offset; pos1 must be at least 1, as 0 would wrap
// to a huge unsigned value.
std::size_t At(int pos1) { return static_cast<std::size_t>(pos1 - 1); }

// Inserts at the cursor instead of overwriting. The first character typed while the field mirrors
// a game name starts from a blank field; later ones go into the text: with "AB" and the cursor at
// 3, C gives "ABC" and the cursor at 4.
void TypeCharacter(ScreenState& s, char ch) {
  if (!s.searchMode) {
    s.searchField.assign(kFieldSize, ' ');
    s.searchPos = 1;
  }
  std::string field = s.searchField.substr(0, At(s.searchPos));
  field.push_back(ch);
  field.append(s.searchField.substr(At(s.searchPos)));
  s.searchField = dbfile::Pad(field, kFieldSize);
  if (s.searchPos < kFieldLast) ++s.searchPos;
}

// Joins the text before the deleted character to the text from the cursor on: "DOOM" with the
// cursor at 5 becomes "DOO" with the cursor at 4. Unlike typing, this edits a mirrored name in
// place.
void DeleteLeft(ScreenState& s) {
  if (s.searchPos <= 1) return;
  const std::string field =
      s.searchField.substr(0, At(s.searchPos - 1)) + s.searchField.substr(At(s.searchPos));
  s.searchField = dbfile::Pad(field, kFieldSize);
  --s.searchPos;
}

// The commands typed into the search field and run by Enter.
void RunFieldCommand(Browser& b) {
  const std::string word = textkit::UpperAscii(textkit::Trim(b.scr.searchField));
  if (word == "MAKELIST")
    WriteGameList(b);
  else if (word == "SHOWFILE")
    b.db.showFileName = !b.db.showFileName;
  else if (word == "CREDITS")
    RunCredits(b);
}

int ListFirstRow(const Browser& b) { return LayoutOf(b).listFirstRow; }

// A mouse event while the list has the keys. Over the text pane the pane
// takes the keys, and ListKey hands the event on to it.
void ListMouse(Browser& b, const textkit::MouseEvent& m) {
  ScreenState& s = b.scr;
  if (textkit::IsMouseDrag(m)) return;  // the browser has nothing to drag
  if (OverTextPane(b, m.row, m.col)) {
    s.focus = FocusOn::kText;
    return;
  }
  if (!OverList(b, m.row, m.col)) return;
  if (textkit::IsMouseWheel(m)) {
    // The rows and the selection move together, as far as the list goes.
    const int step = m.action == textkit::MouseEvent::Action::kWheelUp ? -kWheelLines : kWheelLines;
    const int lastTop = std::max(1, IndexCount(b) - ListRows(b) + 1);
    s.listTop = std::clamp(s.listTop + step, 1, lastTop);
    s.selected += step;
    s.searchMode = false;
  } else if (m.button == 1) {
    const int p = s.listTop + m.row - ListFirstRow(b);
    if (p > IndexCount(b)) return;  // a blank row below the last game
    s.selected = p;
    s.searchMode = false;
  }
}

// The text cursor in the search field while the list has the keys.
void PlaceFieldCursor(Browser& b) {
  if (b.scr.focus != FocusOn::kList) return;
  b.con.Locate(SearchRow(b), 57 + b.scr.searchPos);
  b.con.ShowCursor(true);
}

// The list's keys: one row a key. Moving the selection ends the type-ahead;
// the field's own keys (Left, Right, Backspace, characters) go on with it.
void Select(Browser& b, int position) {
  b.scr.selected = position;
  b.scr.searchMode = false;
}

void FieldLeft(Browser& b) {
  if (b.scr.searchPos > 1) --b.scr.searchPos;
  b.scr.searchMode = true;
}

void FieldRight(Browser& b) {
  if (b.scr.searchPos < kFieldLast) ++b.scr.searchPos;
  b.scr.searchMode = true;
}

void FieldBackspace(Browser& b) {
  DeleteLeft(b.scr);
  b.scr.searchMode = true;
}

void FieldCommand(Browser& b) {
  RunFieldCommand(b);
  b.scr.searchMode = false;
}

struct ListCommand {
  const textkit::Key& key;
  void (*action)(Browser&);
};
const ListCommand kListCommands[] = {
    {textkit::keys::kUp, [](Browser& b) { Select(b, b.scr.selected - 1); }},
    {textkit::keys::kDown, [](Browser& b) { Select(b, b.scr.selected + 1); }},
    {textkit::keys::kPgUp, [](Browser& b) { Select(b, b.scr.selected - ListPage(b)); }},
    {textkit::keys::kPgDn, [](Browser& b) { Select(b, b.scr.selected + ListPage(b)); }},
    {textkit::keys::kHome, [](Browser& b) { Select(b, 1); }},
    {textkit::keys::kCtrlF, [](Browser& b) { Select(b, 1); }},
    {textkit::keys::kEnd, [](Browser& b) { Select(b, IndexCount(b)); }},
    {textkit::keys::kEnter, FieldCommand},
    {textkit::keys::kLeft, FieldLeft},
    {textkit::keys::kRight, FieldRight},
    {textkit::keys::kBackspace, FieldBackspace},
};

// What the key itself does: a row of the table, Tab (the pane takes the
// keys, and this one is used up), a character for the field, the mouse.
void ActOnKey(Browser& b, textkit::Key& key) {
  ScreenState& s = b.scr;
  if (const ListCommand* c = textkit::FindKeyRow(kListCommands, key)) {
    c->action(b);
    return;
  }
  if (key == textkit::keys::kTab) {
    s.focus = FocusOn::kText;
    key.clear();
  } else if (textkit::IsCharKey(key) && textkit::KeyChar(key) >= 32 &&
             textkit::KeyChar(key) <= 165) {
    TypeCharacter(s, static_cast<char>(textkit::KeyChar(key)));
    s.searchMode = true;
  } else if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) {
    ListMouse(b, *m);
  }
}

void DrawScrollBar(Browser& b) {
  const int a = ThumbEighths(b.scr.listTop, IndexCount(b));
  const int r = a / 8;
  const int f = a % 8;
  const Layout& l = kTallLayout;
  for (int row = l.thumbFirstRow; row < l.thumbFirstRow + l.thumbRows; ++row) {
    std::uint8_t ch = 32;
    if (row == l.thumbFirstRow + r)
      ch = static_cast<std::uint8_t>(glyph::kThumbFirst - f);
    else if (row == l.thumbFirstRow + 1 + r && f > 0)
      ch = static_cast<std::uint8_t>(glyph::kThumbSecond - f);
    textkit::PrintAt(b.con, row, 78, colours::kScrollBar, std::string(1, static_cast<char>(ch)));
  }
}

}  // namespace

int ListRows(const Browser& b) { return LayoutOf(b).listRows; }

int PageRows(const Browser& b) { return LayoutOf(b).pageRows; }
int ListPage(const Browser& b) { return LayoutOf(b).listPage; }
int SearchRow(const Browser& b) { return LayoutOf(b).searchRow; }

bool OverList(const Browser& b, int row, int col) {
  const int first = ListFirstRow(b);
  const int lastCol = LayoutOf(b).listLastColumn;
  return row >= first && row < first + ListRows(b) && col >= kListColumn && col <= lastCol;
}

int ThumbEighths(int listTop, int indexCount) {
  const int rows = kTallLayout.listRows;  // the bar stands beside the tall list only
  if (indexCount <= rows) return 0;
  // (listTop - 1) / (indexCount - 14) x 120, exactly, an exact half to even.
  const long num = static_cast<long>(listTop - 1) * 120;
  const long den = indexCount - rows;
  if (num <= 0) return 0;
  long q = num / den;
  const long twice = 2 * (num % den);
  if (twice > den || (twice == den && q % 2 == 1)) ++q;
  return static_cast<int>(std::min(q, 120L));
}

void DrawList(Browser& b) {
  const bool tall = b.run.egaMode;
  ScreenState& s = b.scr;
  b.con.ShowCursor(false);
  textkit::PrintAt(
      b.con, SearchRow(b), kListColumn,
      tall && s.focus == FocusOn::kText ? colours::kSearchFieldIdle : colours::kSearchField,
      s.searchField);
  ShiftCacheWindow(b, s.listTop);
  const int width = tall ? 17 : 20;
  const int firstRow = ListFirstRow(b);
  for (int i = 0; i < ListRows(b); ++i) {
    const int p = s.listTop + i;
    const std::string name = GameName(b, p);
    const std::string shown = dbfile::Pad(textkit::TrimLeft(name), static_cast<std::size_t>(width));
    textkit::PrintAt(b.con, firstRow + i, kListColumn,
                     p == s.selected ? colours::kListSelected : colours::kListEntry, shown);
  }
  if (tall) DrawScrollBar(b);
  DrawFilterHeader(b);
  LoadCheatText(b, s.selected);
  DrawCheatHeader(b);
}

void RefreshList(Browser& b) {
  ScreenState& s = b.scr;
  const int count = IndexCount(b);
  // The upper bound is applied last, so an empty index takes the selection to 0 here.
  if (s.selected < 1) s.selected = 1;
  if (s.selected > count) s.selected = count;
  if (s.searchMode) {
    s.selected = FindGame(b, s.searchField);
  } else {
    s.searchField = dbfile::Pad(GameName(b, s.selected).substr(0, kFieldLast), kFieldSize);
    const std::size_t used = s.searchField.find_last_not_of(' ');
    // The cursor goes just behind the name: "ELITE" ends at offset 4, which gives position 6. A
    // blank name gives 1, a long one stops at kFieldLast.
    s.searchPos = std::min(used == std::string::npos ? 1 : static_cast<int>(used) + 2, kFieldLast);
  }
  const int lastRow = ListRows(b) - 1;
  // Scrolls only as far as needed: with 14 rows and listTop 1, selecting entry 15 moves the top to
  // 2.
  if (s.selected < s.listTop) s.listTop = s.selected;
  if (s.selected > s.listTop + lastRow) s.listTop = s.selected - lastRow;
  DrawList(b);
  ShowStatus(b, "Cheat" + Number(s.selected) + " von" + Number(count));
  ShowHeldStatus(b);
}

void ListKey(Browser& b, textkit::Key& key) {
  ScreenState& s = b.scr;
  if (!key.empty() && s.focus == FocusOn::kList) {
    ActOnKey(b, key);
    RefreshList(b);
    // The pane takes the keys: by Tab, or with a mouse event over it, which
    // it then handles itself.
    if (s.focus == FocusOn::kText) {
      if (textkit::IsMouseKey(key)) {
        textkit::Key mouse = key;
        TextKey(b, mouse);
      } else {
        RefreshPaneSide(b);
      }
    }
  }
  PlaceFieldCursor(b);
}

void RefreshListSide(Browser& b) {
  if (b.scr.focus == FocusOn::kList) RefreshList(b);
  PlaceFieldCursor(b);
}

}  // namespace karvello
