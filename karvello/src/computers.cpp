// computers: the computer selection dialog. Modal: it reads its own keys
// until Enter or Escape and leaves the list as after a fresh index.
#include "karvello/computers.hpp"

#include <algorithm>
#include <vector>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/filter.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/help.hpp"
#include "karvello/index.hpp"
#include "karvello/screen.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

constexpr int kItems = 8;  // types 1 to 8 can be chosen here
constexpr int kEnoughGames = 14;

// Rows of the dialog in the text pane of a layout.
struct Places {
  int paneTop, paneBottom;
  int prompt;               // first prompt row; the second follows
  int firstItem, itemStep;  // row of item 1, rows between two items
  int notice1, notice2;     // "Auswahl derzeit nicht möglich." and the next line
  int warning;              // first of the three warning rows
  std::uint8_t chosen, notChosen;
};

constexpr Places kTall = {18, 40, 19, 22, 2, 25, 28, 38, 245, 244};
constexpr Places kShort = {6, 22, 7, 10, 1, 10, 12, 20, 254, 250};

const Places& PlacesOf(const Browser& b) { return b.run.egaMode ? kTall : kShort; }

bool Named(const Browser& b, int item) {
  return !b.db.computerNames[static_cast<std::size_t>(item)].empty();
}

void ClearPane(Browser& b) {
  const Places& p = PlacesOf(b);
  for (int row = p.paneTop; row <= p.paneBottom; ++row)
    textkit::PrintAt(b.con, row, 3, colours::kPane, std::string(50, ' '));
}

// The next named item in a direction, going round after 8 and before 1.
int Step(const Browser& b, int item, int by) {
  do {
    item += by;
    if (item < 1) item = kItems;
    if (item > kItems) item = 1;
  } while (!Named(b, item));
  return item;
}

// The index for the mask; a choice of too few games falls back to all types.
void Reindex(Browser& b) {
  const Places& p = PlacesOf(b);
  b.scr.selected = 1;
  b.db.cacheFirst = 1;
  b.scr.listTop = 1;
  BuildIndex(b);
  FillCache(b);
  if (IndexCount(b) == 0) {
    b.run.computerMask = 255;
    BuildIndex(b);
    FillCache(b);
  }
  if (IndexCount(b) >= kEnoughGames) return;
  b.con.SetColour(colours::kPane);
  ClearPane(b);
  textkit::PrintAt(b.con, p.notice1, 13, colours::kPane, "Auswahl derzeit nicht möglich."_cp);
  textkit::PrintAt(b.con, p.notice2, 8, colours::kPane,
                   "Es werden alle Computertypen ausgewählt."_cp);
  textkit::PrintAt(b.con, p.warning, 5, colours::kPaneWarning,
                   "Es existieren noch nicht genug Cheats für das"_cp);
  textkit::PrintAt(b.con, p.warning + 1, 5, colours::kPaneWarning,
                   "gewählte Computersystem, um sie einzeln dar-"_cp);
  textkit::PrintAt(b.con, p.warning + 2, 5, colours::kPaneWarning, "zustellen.");
  b.run.computerMask = 255;
  BuildIndex(b);
  FillCache(b);
  ShowStatus(b, "Taste zum fortsetzen");
  b.con.WaitKey();
}

// The dialog's keys beside Enter and Escape, which close it: one row a key,
// each giving the item the cursor is on next.
struct ChoiceCommand {
  textkit::Key key;
  int (*action)(Browser&, int item);
};

int ShowChoiceHelp(Browser& b, int item) {
  ShowHelp(b, 3);
  return item;
}

int SwitchItem(Browser& b, int item) {
  b.run.computerMask = static_cast<std::uint16_t>(b.run.computerMask ^ (1u << (item - 1)));
  return item;
}

const std::vector<ChoiceCommand>& ChoiceCommands() {
  namespace k = textkit::keys;
  static const std::vector<ChoiceCommand> table = {
      {k::kF1, ShowChoiceHelp},
      {k::kUp, [](Browser& b, int item) { return Step(b, item, -1); }},
      {k::kDown, [](Browser& b, int item) { return Step(b, item, +1); }},
      {k::Char(' '), SwitchItem},
  };
  return table;
}

// The dialog's key loop, the cursor on item 1 first; the key that closed it.
textkit::Key ChooseComputers(Browser& b) {
  namespace k = textkit::keys;
  int item = 1;
  for (;;) {
    DrawComputerChoice(b, item);
    const textkit::Key key = NextKey(b);
    if (key == k::kEscape || key == k::kEnter) return key;
    if (const ChoiceCommand* c = textkit::FindKeyRow(ChoiceCommands(), key))
      item = c->action(b, item);
  }
}

}  // namespace

void DrawComputerChoice(Browser& b, int cursor) {
  const Places& p = PlacesOf(b);
  b.con.SetColour(colours::kPane);
  textkit::PrintAt(b.con, p.prompt, 4, colours::kPane,
                   "Bitte Computer auswählen, zu denen Cheats"_cp);
  textkit::PrintAt(b.con, p.prompt + 1, 4, colours::kPane, "gezeigt werden sollen:");
  for (int f = 1; f <= kItems; ++f) {
    if (!Named(b, f)) continue;
    const bool on = (b.run.computerMask & (1u << (f - 1))) != 0;
    std::string text(1, static_cast<char>(on ? p.chosen : p.notChosen));
    text += ' ';
    text += b.db.computerNames[static_cast<std::size_t>(f)];
    textkit::PrintAt(b.con, p.firstItem + (f - 1) * p.itemStep, 7,
                     f == cursor ? colours::kChoiceCursor : colours::kChoiceItem, text);
  }
}

void SelectComputers(Browser& b) {
  namespace k = textkit::keys;
  b.con.SetColour(colours::kPane);
  b.con.ShowCursor(false);
  ClearPane(b);
  // No scroll marks in the status line while the dialog is open.
  b.scr.topLine = 1;
  if (b.db.lines.size() > 1) b.db.lines.erase(b.db.lines.begin() + 1, b.db.lines.end());
  ShowStatus(b, "  CURSOR: Wählen   SPACE: An/Abwählen   ENTER: Übernehmen   ESC: Abbruch"_cp);
  const std::uint16_t entryMask = b.run.computerMask;
  if (ChooseComputers(b) == k::kEscape) b.run.computerMask = entryMask;
  Reindex(b);
  const bool filterKept = ReapplyFilter(b);

  // The keys go back to the list, also when F2 came from the text pane:
  // list, header and pane then all show the first game of the new index.
  b.scr.focus = FocusOn::kList;
  b.scr.fullRedraw = true;
  textkit::Key down = k::kDown;
  ListKey(b, down);
  textkit::Key home = k::kHome;
  ListKey(b, home);
  home = k::kHome;
  TextKey(b, home);
  if (!filterKept) ShowStatus(b, "Filter aus: kein Spiel der Auswahl enthält die Wörter."_cp);
}

}  // namespace karvello
