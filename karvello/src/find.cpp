// find: the search in the loaded cheat text. Modal like the dialogs: it
// reads its own keys until Escape, and repaints the pane after each with the
// matches of the visible lines marked.
#include "karvello/find.hpp"

#include <algorithm>
#include <vector>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/dbfile.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/linefield.hpp"
#include "karvello/screen.hpp"
#include "karvello/spelling.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

namespace k = textkit::keys;

constexpr int kPaneWidth = 50;
constexpr int kLabelColumn = 4;
constexpr int kFieldColumn = 12;  // after "Suchen: "
constexpr int kFieldWidth = 30;
constexpr int kNoteColumn = 44;
constexpr int kMaxText = 60;
constexpr std::string_view kNotFound = "Nicht gefunden.";

struct Find {
  LineField field;
  std::vector<TextMatch> matches;
  int current = -1;  // index into matches; -1 = none chosen
  std::string note;
  bool alert = false;  // the note is a warning: beep once
  int anchor = 1;      // the pane's first line when the field opened: typing searches from it
};

int LastShown(const Browser& b) { return b.scr.topLine + PageRows(b); }

// The first match from the anchor's first line on (forwards), or the last
// one up to its last line (backwards); -1 when there is none that way.
int NearestFromAnchor(const Browser& b, const Find& f, bool backwards) {
  const std::vector<TextMatch>& m = f.matches;
  if (!backwards) {
    for (std::size_t i = 0; i < m.size(); ++i)
      if (m[i].line >= f.anchor) return static_cast<int>(i);
  } else {
    for (std::size_t i = m.size(); i-- > 0;)
      if (m[i].line <= f.anchor + PageRows(b)) return static_cast<int>(i);
  }
  return -1;
}

// Scrolls as little as the pane allows so that the line shows: a line
// below or above the pane becomes its first row.
void Reveal(Browser& b, int line) {
  ScreenState& s = b.scr;
  if (line >= s.topLine && line <= LastShown(b)) return;
  const int maxTop = std::max(1, LineCount(b) - PageRows(b));
  s.topLine = std::clamp(line, 1, maxTop);
}

std::string Counted(const Find& f) {
  const TextMatch& m = f.matches[static_cast<std::size_t>(f.current)];
  return "Treffer" + Number(f.current + 1) + " von" + Number(static_cast<int>(f.matches.size())) +
         ", Zeile" + Number(m.line);
}

void Choose(Browser& b, Find& f, int index) {
  f.current = index;
  if (index < 0) return;
  Reveal(b, f.matches[static_cast<std::size_t>(index)].line);
  f.note = Counted(f);
}

// A new text: every match again, from the pane's first line.
void Research(Browser& b, Find& f, bool backwards) {
  f.matches = FindInText(b, f.field.text);
  f.current = -1;
  const std::string before = std::move(f.note);
  f.note.clear();
  if (f.field.text.empty()) return;
  if (f.matches.empty()) {
    f.alert = before != kNotFound;  // once, not for every key typed after
    f.note = kNotFound;
    return;
  }
  int i = NearestFromAnchor(b, f, backwards);
  if (i < 0) i = backwards ? static_cast<int>(f.matches.size()) - 1 : 0;
  Choose(b, f, i);
}

void Step(Browser& b, Find& f, bool backwards) {
  if (f.matches.empty()) {
    // As often as it is asked: a beep and the note stay.
    if (!f.field.text.empty()) {
      f.note = kNotFound;
      f.alert = true;
    }
    return;
  }
  const int last = static_cast<int>(f.matches.size()) - 1;
  if (f.current < 0) {
    Research(b, f, backwards);
  } else if (!backwards && f.current < last) {
    Choose(b, f, f.current + 1);
  } else if (backwards && f.current > 0) {
    Choose(b, f, f.current - 1);
  } else {
    Choose(b, f, f.current);
    f.note = backwards ? "Erster Treffer," + Number(f.current + 1) + " von" + Number(last + 1)
                       : "Letzter Treffer," + Number(f.current + 1) + " von" + Number(last + 1);
    f.alert = true;
  }
}

void PaintMarks(Browser& b, const Find& f) {
  for (std::size_t i = 0; i < f.matches.size(); ++i) {
    const TextMatch& m = f.matches[i];
    if (m.line < b.scr.topLine || m.line > LastShown(b) || m.column >= kPaneWidth) continue;
    const std::string_view line = CheatLine(b, m.line);
    const auto shown = static_cast<std::size_t>(std::min(m.length, kPaneWidth - m.column));
    const std::string cells(line.substr(static_cast<std::size_t>(m.column), shown));
    const textkit::ColourPair mark =
        static_cast<int>(i) == f.current ? colours::kSearchHit : colours::kOtherHit;
    textkit::PrintAt(b.con, PaneRow(b) + m.line - b.scr.topLine, 3 + m.column, mark, cells);
  }
}

// The match Enter left marked in this game's text, -1 for none; the
// matches of the field's text are found on the way.
int KeptMatch(const Browser& b, Find& f, int record) {
  const ScreenState::FindHit& hit = b.scr.findHit;
  if (hit.record != record || f.field.text.empty()) return -1;
  f.matches = FindInText(b, f.field.text);
  for (std::size_t i = 0; i < f.matches.size(); ++i)
    if (f.matches[i].line == hit.line && f.matches[i].column == hit.column)
      return static_cast<int>(i);
  return -1;
}

void DrawFind(Browser& b, const Find& f) {
  PaintText(b);
  PaintMarks(b, f);
  // The pane shows what the main loop would paint; it repaints only on change.
  b.scr.lastTop = b.scr.topLine;
  b.scr.lastSelected = b.scr.selected;
  ShowStatus(b, "");
  const bool tall = b.run.egaMode;
  const int row = StatusRow(b);
  const textkit::ColourPair status = colours::StatusLine(tall);
  textkit::PrintAt(b.con, row, kLabelColumn, status, "Suchen:");
  const std::string note =
      f.field.text.empty() ? std::string("F3/Umschalt+F3: vor/zurück  Esc: Ende"_cp) : f.note;
  textkit::PrintAt(b.con, row, kNoteColumn, status, dbfile::Pad(note, 80 - kNoteColumn + 1));
  DrawField(b.con, f.field, row, kFieldColumn, colours::kEditField);
}

// The find's keys beside Enter and Escape, which end it, and the field's own
// keys: one row a key.
struct FindCommand {
  textkit::Key key;
  void (*action)(Browser&, Find&, const textkit::Key&);
};

void StepOn(Browser& b, Find& f, const textkit::Key&) { Step(b, f, false); }
void StepBack(Browser& b, Find& f, const textkit::Key&) { Step(b, f, true); }
void Scroll(Browser& b, Find&, const textkit::Key& key) { ScrollText(b, key); }

const std::vector<FindCommand>& FindCommands() {
  static const std::vector<FindCommand> table = {
      {k::kF3, StepOn},
      {k::kShiftF3, StepBack},
      // The pane scrolls by these; Home and End are the field's.
      {k::kUp, Scroll},
      {k::kDown, Scroll},
      {k::kPgUp, Scroll},
      {k::kPgDn, Scroll},
  };
  return table;
}

// A row of the table, else an editing key of the field: a new text searches
// again from the pane's first line.
void ActOnFindKey(Browser& b, Find& f, const textkit::Key& key) {
  if (const FindCommand* c = textkit::FindKeyRow(FindCommands(), key)) {
    c->action(b, f, key);
    return;
  }
  if (EditField(f.field, key) == FieldEdit::kChanged) Research(b, f, false);
}

}  // namespace

std::vector<TextMatch> FindInText(const Browser& b, std::string_view text) {
  std::vector<TextMatch> found;
  const Pattern pattern = MakePattern(SpellingKeys(text));
  if (pattern.spellings.empty()) return found;
  for (int n = 1; n <= LineCount(b); ++n) {
    const std::string_view line = CheatLine(b, n);
    for (std::size_t at = 0; at < line.size(); ++at)
      if (const std::size_t len = MatchAt(pattern, line, at); len > 0)
        found.push_back(TextMatch{n, static_cast<int>(at), static_cast<int>(len)});
  }
  return found;
}

void FindInCheat(Browser& b, bool backwards) {
  if (IndexCount(b) == 0) {
    ShowStatus(b, "Kein Spiel ausgewählt."_cp);
    b.con.Beep();
    return;
  }
  LoadCheatText(b, b.scr.selected);
  Find f;
  f.anchor = b.scr.topLine;
  f.field = MakeLineField(b.scr.findText, kMaxText, kFieldWidth);
  const int record = b.idx.index[static_cast<std::size_t>(b.scr.selected - 1)];
  if (const int kept = KeptMatch(b, f, record); kept >= 0) {
    f.current = kept;
    Step(b, f, backwards);
  } else {
    Research(b, f, backwards);
  }
  textkit::Key key;
  do {
    if (f.alert) {
      b.con.Beep();
      f.alert = false;
    }
    DrawFind(b, f);
    key = NextKey(b);
    if (key != k::kEnter && key != k::kEscape) ActOnFindKey(b, f, key);
  } while (key != k::kEnter && key != k::kEscape);
  b.scr.findText = f.field.text;
  b.scr.findHit = {};
  b.con.ShowCursor(false);
  if (key == k::kEnter && f.current >= 0) {
    // The marks stay until the pane is painted again.
    const TextMatch& m = f.matches[static_cast<std::size_t>(f.current)];
    b.scr.findHit = {record, m.line, m.column};
  } else {
    // The marks go; the pane stays where the find left it.
    PaintText(b);
  }
  if (b.scr.focus == FocusOn::kList)
    RefreshListSide(b);
  else
    RefreshPaneSide(b);
}

}  // namespace karvello
