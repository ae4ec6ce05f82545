// textview: the selected game's header and its cheat text, one stored line
// a row, scrolled by the keys of the pane.
#include "karvello/textview.hpp"

#include <algorithm>
#include <vector>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/layout.hpp"
#include "karvello/output.hpp"
#include "karvello/screen.hpp"
#include "textkit/box.hpp"
#include "textkit/mouse.hpp"
#include "textkit/mprint.hpp"

namespace karvello {
namespace {

constexpr int kPaneWidth = 50;
constexpr int kWheelLines = 3;

struct TypePlace {
  int rowOffset;  // from the box's first row R
  bool right;     // true: the name ends in column 78
};

// Where the name of type bit 0..12 stands in the computer box.
constexpr TypePlace kTypePlaces[13] = {
    {0, false}, {1, false}, {2, false}, {3, false}, {1, true},  {2, true}, {0, true},
    {3, true},  {0, false}, {1, false}, {2, false}, {3, false}, {1, true},
};

std::string LineCounter(const Browser& b) {
  const int from = b.scr.topLine;
  const int to = std::min(b.scr.topLine + PageRows(b), LineCount(b));
  std::string s = "Zeilen" + Number(from) + " bis" + Number(to) + " von" + Number(LineCount(b));
  return dbfile::Pad(s, 38) + "[E]xportieren   [D]rucken";
}

// A mouse event while the pane has the keys; false when it is the list's.
bool TextMouse(Browser& b, const textkit::MouseEvent& m) {
  if (textkit::IsMouseDrag(m)) return true;  // the browser has nothing to drag
  if (OverList(b, m.row, m.col)) return false;
  if (textkit::IsMouseWheel(m) && OverTextPane(b, m.row, m.col)) {
    const bool up = m.action == textkit::MouseEvent::Action::kWheelUp;
    for (int i = 0; i < kWheelLines; ++i)
      ScrollText(b, up ? textkit::keys::kUp : textkit::keys::kDown);
  }
  return true;
}

// The pane's line counter in the status line, and a held note after it.
void ShowLineCounter(Browser& b) {
  ShowStatus(b, LineCounter(b));
  ShowHeldStatus(b);
}

// The pane's scroll keys: one row a key, each giving the new first line from
// the first line, the line count and the rows of a page, so that the last
// line goes no higher than the pane's last row.
struct ScrollCommand {
  textkit::Key key;
  int (*newTop)(int top, int lines, int rows);
};

int PageBack(int top, int lines, int rows) {
  if (top > rows) return top - rows;
  return lines > rows ? 1 : top;
}

int PageOn(int top, int lines, int rows) {
  if (top + rows < lines - rows) return top + rows;
  return lines > rows ? lines - rows : top;
}

const std::vector<ScrollCommand>& ScrollCommands() {
  namespace k = textkit::keys;
  static const std::vector<ScrollCommand> table = {
      {k::kUp, [](int top, int, int) { return top > 1 ? top - 1 : top; }},
      {k::kDown, [](int top, int lines, int rows) { return top + rows < lines ? top + 1 : top; }},
      {k::kPgUp, PageBack},
      {k::kPgDn, PageOn},
      {k::kHome, [](int, int, int) { return 1; }},
      {k::kEnd, [](int top, int lines, int rows) { return lines > rows ? lines - rows : top; }},
  };
  return table;
}

// The pane gives the keys back to the list.
void BackToList(Browser& b) {
  b.scr.focus = FocusOn::kList;
  DrawList(b);
}

// The pane's keys beside its scroll keys: one row a key.
struct PaneCommand {
  textkit::Key key;
  void (*action)(Browser&);
  bool ownStatus;  // export and print leave their own note in the status line
};

const std::vector<PaneCommand>& PaneCommands() {
  namespace k = textkit::keys;
  static const std::vector<PaneCommand> table = {
      {k::kTab, BackToList, false},
      // Export and print by their letters, either case.
      {k::Char('e'), ExportCheat, true},
      {k::Char('E'), ExportCheat, true},
      {k::Char('d'), PrintCheat, true},
      {k::Char('D'), PrintCheat, true},
  };
  return table;
}

// A key while the pane has the keys: a row of the table, the mouse (the
// list's when it is over the list), else a scroll key. False when the status
// line keeps what the key's action showed there.
bool ActOnPaneKey(Browser& b, const textkit::Key& key) {
  if (const PaneCommand* c = textkit::FindKeyRow(PaneCommands(), key)) {
    c->action(b);
    return !c->ownStatus;
  }
  if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) {
    if (!TextMouse(b, *m)) BackToList(b);
  } else {
    ScrollText(b, key);
  }
  return true;
}

}  // namespace

bool ScrollText(Browser& b, const textkit::Key& key) {
  const ScrollCommand* c = textkit::FindKeyRow(ScrollCommands(), key);
  if (c) b.scr.topLine = c->newTop(b.scr.topLine, LineCount(b), PageRows(b));
  return c != nullptr;
}

void DrawCheatHeader(Browser& b) {
  const bool tall = b.run.egaMode;
  const int sel = b.scr.selected;
  const textkit::ColourPair header =
      b.scr.focus == FocusOn::kText ? colours::kPaneHeaderFocused : colours::kPaneHeader;
  b.con.SetColour(header);
  b.con.ShowCursor(false);
  const std::uint16_t flags = GameFlags(b, sel);
  if (tall) {
    textkit::PrintAt(b.con, 12, 3, header, GameName(b, sel));
    // Filled to 40, so that the shorter file name leaves no author behind.
    textkit::PrintAt(b.con, 15, 3, header, dbfile::Pad(CheatAuthor(b, sel), 40));
  } else {
    textkit::PrintAt(b.con, 4, 3, header, GameName(b, sel));
  }
  const std::string ok = (flags & dbfile::kOkFlag) != 0 ? "OK" : "  ";
  if (tall)
    textkit::PrintAt(b.con, 15, 49, header, ok);
  else
    textkit::PrintAt(b.con, 4, 48, header, ok);

  textkit::ColourPair nameColour = colours::kTypeNameTall;
  if (tall) {
    b.con.SetColour(colours::kTypeBox);
    DrawBevelBox(b, 35, 55, 42, 80, true);
  } else {
    textkit::DrawFrame(b.con, 20, 56, 23, 79, colours::kTypeFrameShort, 2);
    nameColour = colours::kTypeNameShort;
  }
  const int firstRow = tall ? 37 : 20;
  for (int bit = 0; bit < 13; ++bit) {
    if ((flags & (1u << bit)) == 0) continue;
    const std::string& name = b.db.computerNames[static_cast<std::size_t>(bit + 1)];
    const TypePlace place = kTypePlaces[bit];
    const int col = place.right ? 79 - static_cast<int>(name.size()) : 57;
    textkit::PrintAt(b.con, firstRow + place.rowOffset, col, nameColour, name);
  }
}

int PaneRow(const Browser& b) { return LayoutOf(b).paneFirstRow; }

void PaintText(Browser& b) {
  const ScreenState& s = b.scr;
  const textkit::ColourPair text = b.run.egaMode ? colours::kPaneTextTall : colours::kPaneTextShort;
  for (int i = 0; i <= PageRows(b); ++i) {
    const int n = s.topLine + i;
    const std::string_view line = n <= LineCount(b) ? CheatLine(b, n) : std::string_view();
    textkit::PrintAt(b.con, PaneRow(b) + i, 3, text,
                     dbfile::Pad(line, static_cast<std::size_t>(kPaneWidth)));
  }
}

void DrawText(Browser& b) {
  ScreenState& s = b.scr;
  b.con.SetColour(colours::kPane);
  if (s.topLine != s.lastTop) {
    s.lastTop = s.topLine;
  } else if (s.selected != s.lastSelected) {
    s.lastSelected = s.selected;
  } else if (!s.fullRedraw) {
    return;
  }
  b.con.ShowCursor(false);
  PaintText(b);
  if (s.fullRedraw) {
    DrawCheatHeader(b);
    s.fullRedraw = false;
  }
}

bool OverTextPane(const Browser& b, int row, int col) {
  const int first = PaneRow(b);
  return row >= first && row <= first + PageRows(b) && col >= 2 && col <= 53;
}

void TextKey(Browser& b, textkit::Key& key) {
  ScreenState& s = b.scr;
  if (s.focus == FocusOn::kText && !key.empty()) {
    if (ActOnPaneKey(b, key)) ShowLineCounter(b);
    if (s.focus == FocusOn::kList) {
      // The key that gave the list the keys is used up here, so that the
      // list does not act on it too; a mouse event is the list's to handle.
      textkit::Key handedOn = key;
      key.clear();
      if (!textkit::IsMouseKey(handedOn))
        RefreshListSide(b);
      else
        ListKey(b, handedOn);
    }
  }
  DrawText(b);
}

void RefreshPaneSide(Browser& b) {
  if (b.scr.focus == FocusOn::kText) ShowLineCounter(b);
  DrawText(b);
}

}  // namespace karvello
