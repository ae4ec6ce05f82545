// textview: the selected game's header and its cheat text, one stored line
// a row, scrolled by the keys of the pane.
#include "karvello/textview.hpp"

#include <algorithm>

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

}  // namespace

bool ScrollText(Browser& b, const textkit::Key& key) {
  namespace k = textkit::keys;
  ScreenState& s = b.scr;
  const int lineCount = LineCount(b);
  const int rows = PageRows(b);
  if (key == k::kUp) {
    if (s.topLine > 1) --s.topLine;
  } else if (key == k::kDown) {
    if (s.topLine + rows < lineCount) ++s.topLine;
  } else if (key == k::kPgUp) {
    if (s.topLine > rows)
      s.topLine -= rows;
    else if (lineCount > rows)
      s.topLine = 1;
  } else if (key == k::kPgDn) {
    const int m = s.topLine + rows;
    if (m < lineCount - rows)
      s.topLine = m;
    else if (lineCount > rows)
      s.topLine = lineCount - rows;
  } else if (key == k::kHome) {
    s.topLine = 1;
  } else if (key == k::kEnd) {
    if (lineCount > rows) s.topLine = lineCount - rows;
  } else {
    return false;
  }
  return true;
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
    // A mouse event the pane does not take goes to the list with the keys.
    textkit::Key mouseForList;
    if (key == textkit::keys::kTab) {
      s.focus = FocusOn::kList;
      key.clear();
      DrawList(b);
    } else if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) {
      if (!TextMouse(b, *m)) {
        s.focus = FocusOn::kList;
        mouseForList = key;
        key.clear();
        DrawList(b);
      }
    } else if (textkit::IsCharOf(key, "eE")) {
      ExportCheat(b);
    } else if (textkit::IsCharOf(key, "dD")) {
      PrintCheat(b);
    } else {
      ScrollText(b, key);
    }
    const bool output = textkit::IsCharOf(key, "eEdD");
    if (!output) ShowLineCounter(b);
    if (s.focus == FocusOn::kList) {
      if (mouseForList.empty())
        RefreshListSide(b);
      else
        ListKey(b, mouseForList);
    }
  }
  DrawText(b);
}

void RefreshPaneSide(Browser& b) {
  if (b.scr.focus == FocusOn::kText) ShowLineCounter(b);
  DrawText(b);
}

}  // namespace karvello
