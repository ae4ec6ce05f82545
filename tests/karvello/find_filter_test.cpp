// Finding a text in the cheat (F3, Shift+F3) and the full-text filter (F4),
// in whole runs on the headless console.
#include <gtest/gtest.h>

#include "karvello/filter.hpp"
#include "karvello/find.hpp"
#include "karvello_support.hpp"
#include "textkit/console.hpp"
#include "textkit/cp437text.hpp"

namespace {

using namespace textkit::literals;

using kvtest::AttrAt;
using kvtest::Cells;
using kvtest::Cheat;
using kvtest::Sources;
using kvtest::Trimmed;
using textkit::Key;
namespace keys = textkit::keys;
namespace db = karvello::dbfile;

constexpr int kStatus = 43;
constexpr std::uint8_t kCurrentMark = 15 + 16 * 4;
constexpr std::uint8_t kOtherMark = 15 + 16 * 1;
constexpr std::uint8_t kPane = 0 + 16 * 2;

struct Ran {
  kvtest::ScratchDir dir;
  std::unique_ptr<kvtest::Run> run;
  const textkit::ScreenModel& snap(std::size_t i) const { return run->snap(i).model; }
};

std::unique_ptr<Ran> RunOn(const kvdata::CheatDatabaseSources& src,
                           const std::function<void(textkit::HeadlessDevice&)>& script,
                           std::vector<std::uint8_t> cfg = {},
                           const kvtest::RunOptions& options = {}) {
  auto r = std::make_unique<Ran>();
  kvtest::WriteBytes(r->dir / "KARVELLO.DAT", kvtest::Build(src));
  if (!cfg.empty()) kvtest::WriteBytes(r->dir / "KARVELLO.CFG", cfg);
  r->run = kvtest::RunBrowser(r->dir.Slashed(), script, options);
  EXPECT_EQ(r->run->exitCode, 0);
  return r;
}

// ---- Find in the cheat ------------------------------------------------------

// 60 lines: "Ärger" folded stands on the first line, twice on line 30 and on
// the last line.
kvdata::CheatDatabaseSources LongCheat() {
  auto c = Cheat("Aladdin", {1}, 60);
  c.description = "Ärger am Anfang"_cp;
  c.lines[28] = "mitten: ärger und ARGER"_cp;
  c.lines[58] = "Ende: Arger";
  return Sources({c, Cheat("Zak", {1})});
}

std::string Note(const textkit::ScreenModel& m) { return Trimmed(Cells(m, kStatus, 44, 37)); }
std::string FindField(const textkit::ScreenModel& m) { return Trimmed(Cells(m, kStatus, 12, 30)); }
// The text of the first pane row: which line the pane starts at.
std::string FirstPaneRow(const textkit::ScreenModel& m) { return Trimmed(Cells(m, 18, 3, 50)); }

// F3 and the text typed into the field, then a snapshot.
std::unique_ptr<Ran> FindTyped(const kvdata::CheatDatabaseSources& src, const std::string& typed) {
  return RunOn(src, [&](auto& d) {
    d.Keys({keys::kF3});
    d.Type(typed);
    d.Snap();
  });
}

TEST(Find, FoldedTextsFindTheSameMatches) {
  struct Case {
    std::string typed;
    std::string note;
  };
  const std::vector<Case> cases = {
      {std::string("ärger"_cp), "Treffer 1 von 4, Zeile 1"},
      {std::string("ÄRGER"_cp), "Treffer 1 von 4, Zeile 1"},
      {"arger", "Treffer 1 von 4, Zeile 1"},
      {"ARGER", "Treffer 1 von 4, Zeile 1"},
      {"zeile 5", "Treffer 1 von 11, Zeile 5"},  // 5, 50 to 59
      {"\xA0rger", "Nicht gefunden."},           // á is not folded
      {"xyz", "Nicht gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto r = FindTyped(LongCheat(), c.typed);
    EXPECT_EQ(Note(r->snap(0)), c.note);
    EXPECT_EQ(FindField(r->snap(0)), c.typed);
    EXPECT_EQ(r->run->dev().beeps, c.note == "Nicht gefunden." ? 1 : 0);
  }
}

TEST(Find, ForwardsAndBackwardsThroughALongCheatWithNotesAtTheEnds) {
  const auto r = RunOn(LongCheat(), [](auto& d) {
    d.Keys({keys::kTab, keys::kF3});
    d.Type("ärger"_cp);
    d.Snap();  // 0: line 1
    for (int i = 0; i < 4; ++i) {
      d.Keys({keys::kF3});
      d.Snap();  // 1, 2: line 30; 3: line 60; 4: no further one
    }
    for (int i = 0; i < 4; ++i) {
      d.Keys({keys::kShiftF3});
      d.Snap();  // 5, 6: line 30; 7: line 1; 8: no earlier one
    }
    d.Keys({keys::kF3, keys::kF3, keys::kF3});
    d.Keys({keys::kEscape});
    d.Snap();  // 9: field and marks gone, the pane still at the end
  });
  const std::vector<std::string> notes = {
      "Treffer 1 von 4, Zeile 1",  "Treffer 2 von 4, Zeile 30", "Treffer 3 von 4, Zeile 30",
      "Treffer 4 von 4, Zeile 60", "Letzter Treffer, 4 von 4",  "Treffer 3 von 4, Zeile 30",
      "Treffer 2 von 4, Zeile 30", "Treffer 1 von 4, Zeile 1",  "Erster Treffer, 1 von 4"};
  for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(Note(r->snap(i)), notes[i]) << i;
  EXPECT_EQ(r->run->dev().beeps, 2);

  // Line 1 at the top: its match marked as the current one.
  EXPECT_EQ(FirstPaneRow(r->snap(0)), "Ärger am Anfang"_cp);
  EXPECT_EQ(AttrAt(r->snap(0), 18, 3), kCurrentMark);
  EXPECT_EQ(AttrAt(r->snap(0), 18, 7), kCurrentMark);
  EXPECT_EQ(AttrAt(r->snap(0), 18, 8), kPane);
  // Line 30 scrolled to the top; both of its matches marked, the current in red.
  EXPECT_EQ(FirstPaneRow(r->snap(1)), "mitten: ärger und ARGER"_cp);
  EXPECT_EQ(AttrAt(r->snap(1), 18, 11), kCurrentMark);
  EXPECT_EQ(AttrAt(r->snap(1), 18, 21), kOtherMark);
  EXPECT_EQ(AttrAt(r->snap(2), 18, 11), kOtherMark);
  EXPECT_EQ(AttrAt(r->snap(2), 18, 21), kCurrentMark);
  // The last line: the pane ends with it (lines 38 to 60).
  EXPECT_EQ(FirstPaneRow(r->snap(3)), "Zeile 38");
  EXPECT_EQ(Trimmed(Cells(r->snap(3), 40, 3, 50)), "Ende: Arger");
  EXPECT_EQ(AttrAt(r->snap(3), 40, 9), kCurrentMark);
  // Back to line 30, above the pane: it becomes the first row again; the
  // second match of the line shows without scrolling.
  EXPECT_EQ(FirstPaneRow(r->snap(5)), "mitten: ärger und ARGER"_cp);
  EXPECT_EQ(FirstPaneRow(r->snap(6)), "mitten: ärger und ARGER"_cp);
  EXPECT_EQ(FirstPaneRow(r->snap(7)), "Ärger am Anfang"_cp);

  const auto& after = r->snap(9);
  EXPECT_EQ(FirstPaneRow(after), "Zeile 38");
  for (int col = 3; col <= 52; ++col) EXPECT_EQ(AttrAt(after, 40, col), kPane) << col;
  EXPECT_EQ(kvtest::StatusText(after).rfind("Zeilen 38 bis 60 von 60", 0), 0u);
}

TEST(Find, TheNextFindStartsWithTheLastTextAndShiftF3SearchesBackwards) {
  const auto r = RunOn(LongCheat(), [](auto& d) {
    // A key right behind the one that closes a field can fall into the
    // next pass, which keeps only its first extended key: a snapshot waits.
    d.Keys({keys::kF3});
    d.Type("arger");
    d.Keys({keys::kEscape});
    d.Snap();
    d.Keys({keys::kTab, keys::kEnd, keys::kShiftF3});
    d.Snap();  // from the pane's last line backwards: the match on line 60
    d.Keys({keys::kEscape});
    d.Snap();
    d.Keys({keys::kF3, keys::Char('z')});
    d.Snap();  // a typed character replaces the text of before
  });
  EXPECT_EQ(FindField(r->snap(1)), "arger");
  EXPECT_EQ(Note(r->snap(1)), "Treffer 4 von 4, Zeile 60");
  EXPECT_EQ(FindField(r->snap(3)), "z");
  // From the pane's first line (38) on: the "Z" of "Zeile 38".
  EXPECT_EQ(Note(r->snap(3)), "Treffer 36 von 57, Zeile 38");
}

// Enter closes the field with the match left marked, and the next F3 goes
// on from it; after Escape the next F3 starts from the pane's first line.
TEST(Find, EnterKeepsTheMatchAndTheNextF3GoesOn) {
  const auto r = RunOn(LongCheat(), [](auto& d) {
    d.Keys({keys::kTab, keys::kF3});
    d.Type("ärger"_cp);
    d.Keys({keys::kEnter});
    d.Snap();  // 0: the field closed, match 1 on line 1 still marked
    d.Keys({keys::kF3});
    d.Snap();  // 1: match 2
    d.Keys({keys::kEnter});
    d.Keys({keys::kF3});
    d.Snap();  // 2: match 3, the second on line 30
    d.Keys({keys::kEscape});
    d.Keys({keys::kF3});
    d.Snap();  // 3: from the pane's first line (30) again: match 2
  });
  EXPECT_EQ(kvtest::StatusText(r->snap(0)).rfind("Zeilen 1 bis 23 von 60", 0), 0u);
  EXPECT_EQ(FirstPaneRow(r->snap(0)), "Ärger am Anfang"_cp);
  EXPECT_EQ(AttrAt(r->snap(0), 18, 3), kCurrentMark);
  EXPECT_EQ(Note(r->snap(1)), "Treffer 2 von 4, Zeile 30");
  EXPECT_EQ(Note(r->snap(2)), "Treffer 3 von 4, Zeile 30");
  EXPECT_EQ(Note(r->snap(3)), "Treffer 2 von 4, Zeile 30");
  EXPECT_EQ(r->run->dev().beeps, 0);
}

// Each F3 without a match beeps again, and the note stays.
TEST(Find, F3WithoutAMatchBeepsEveryTimeAndKeepsTheNote) {
  const auto r = RunOn(LongCheat(), [](auto& d) {
    d.Keys({keys::kF3});
    d.Type("xyz");
    d.Keys({keys::kF3});
    d.Snap();
    d.Keys({keys::kShiftF3});
    d.Snap();
  });
  EXPECT_EQ(Note(r->snap(0)), "Nicht gefunden.");
  EXPECT_EQ(Note(r->snap(1)), "Nicht gefunden.");
  EXPECT_EQ(r->run->dev().beeps, 3);  // the typed text, F3, Shift+F3
}

// Line 1 "Die Straße", then "Strasse, STRASSE", "Müller Mueller Muller",
// "aaaa", "Fußball".
kvdata::CheatDatabaseSources GermanCheat() {
  auto c = Cheat("Aladdin", {1}, 5);
  c.description = "Die Straße"_cp;
  c.lines = {"Strasse, STRASSE", std::string("Müller Mueller Muller"_cp), "aaaa",
             std::string("Fußball"_cp)};
  return Sources({c, Cheat("Zak", {1})});
}

TEST(Find, GermanSpellingsAndOverlappingMatches) {
  struct Case {
    std::string typed;
    std::string note;
  };
  const std::vector<Case> cases = {
      {std::string("straße"_cp), "Treffer 1 von 3, Zeile 1"},
      {"strasse", "Treffer 1 von 3, Zeile 1"},
      {"STRAS", "Treffer 1 von 3, Zeile 1"},  // while "strasse" is typed: "Straß"
      {std::string("müller"_cp), "Treffer 1 von 3, Zeile 3"},
      {"mueller", "Treffer 1 von 2, Zeile 3"},  // Müller, Mueller
      {"muller", "Treffer 1 von 2, Zeile 3"},   // Müller, Muller
      {"ue", "Treffer 1 von 2, Zeile 3"},       // ü, ue
      {"fuss", "Treffer 1 von 1, Zeile 5"},
      {std::string("fuß"_cp), "Treffer 1 von 1, Zeile 5"},
      {"aa", "Treffer 1 von 3, Zeile 4"},  // every position counts: 0, 1, 2
      {"sss", "Nicht gefunden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(Note(FindTyped(GermanCheat(), c.typed)->snap(0)), c.note);
  }
  // The match of "strasse" in "Die Straße" is the six characters "Straße".
  const auto r = FindTyped(GermanCheat(), "strasse");
  EXPECT_EQ(AttrAt(r->snap(0), 18, 6), kPane);
  for (int col = 7; col <= 12; ++col) EXPECT_EQ(AttrAt(r->snap(0), 18, col), kCurrentMark) << col;
  EXPECT_EQ(AttrAt(r->snap(0), 18, 13), kPane);
}

// ---- The filter -------------------------------------------------------------

kvdata::CheatDatabaseSources FilterGames() {
  std::vector<kvdata::CheatSource> cheats;
  const auto game = [&](const std::string& name, int type, std::vector<std::string> lines) {
    auto c = Cheat(name, {type}, 1);
    c.description = "Tipps";
    c.lines = std::move(lines);
    cheats.push_back(c);
  };
  game("Alien Breed", 1, {"Drache im Keller"});
  game("Burg Drache", 2, {"mit Zauber"});
  game("Castle Master", 1, {"der ZAUBER", "und ein drache"});
  game("Dungeon", 2, {"nichts"});
  game("Elite", 1, {std::string("Über Zauberei und Drachen"_cp)});
  // Enough games of each type for the computer dialog to keep a choice of one.
  for (int i = 1; i <= 30; ++i) game(kvtest::NumberedName(i), 1 + i % 2, {"Zeile"});
  return Sources(cheats);
}

std::string Header(const textkit::ScreenModel& m) { return Trimmed(Cells(m, 12, 57, 22)); }
std::string ListRow(const textkit::ScreenModel& m, int i) {
  return Trimmed(Cells(m, 18 + i, 58, 17));
}

TEST(Filter, EveryWordInAnyOrderInNameOrText) {
  struct Case {
    std::string typed;
    std::vector<std::string> games;
  };
  const std::vector<Case> cases = {
      {"drache zauber", {"Burg Drache", "Castle Master", "Elite"}},
      {"ZAUBER  DRACHE", {"Burg Drache", "Castle Master", "Elite"}},
      {std::string("drachen über"_cp), {"Elite"}},  // ü found as Ü
      {"drache", {"Alien Breed", "Burg Drache", "Castle Master", "Elite"}},
      {"keller", {"Alien Breed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto r = RunOn(FilterGames(), [&](auto& d) {
      d.Keys({keys::kF4});
      d.Type(c.typed);
      d.Snap();
      d.Keys({keys::kEnter});
      d.Snap();
    });
    for (std::size_t s = 0; s < 2; ++s) {
      const auto& m = r->snap(s);
      std::vector<std::string> rows;
      for (int i = 0; i < 14 && !ListRow(m, i).empty(); ++i) rows.push_back(ListRow(m, i));
      EXPECT_EQ(rows, c.games);
      EXPECT_EQ(Header(m), "Filter: " + std::to_string(c.games.size()) + " von 35");
      EXPECT_EQ(kvtest::StatusText(m).rfind("Cheat 1 von " + std::to_string(c.games.size())),
                s == 0 ? std::string::npos : 0u);
    }
    // While typing the field stands where the search field is; after Enter
    // the search field is back and shows the selected game.
    EXPECT_EQ(Trimmed(Cells(r->snap(0), 13, 58, 21)), c.typed.substr(0, 21));
    EXPECT_EQ(Trimmed(Cells(r->snap(1), 13, 58, 21)), c.games.front());
  }
}

TEST(Filter, WithinTheComputerSelectionAndWithTypeAheadInside) {
  const auto r = RunOn(FilterGames(),
                       [](auto& d) {
                         d.Keys({keys::kF4});
                         d.Type("drache");
                         d.Keys({keys::kEnter});
                         d.Snap();  // 0: type 1 only
                         d.Type("e");
                         d.Snap();  // 1: type-ahead among the filtered games
                       },
                       {1, 0});
  EXPECT_EQ(Header(r->snap(0)), "Filter: 3 von 18");
  EXPECT_EQ(ListRow(r->snap(0), 0), "Alien Breed");
  EXPECT_EQ(ListRow(r->snap(0), 1), "Castle Master");
  EXPECT_EQ(ListRow(r->snap(0), 2), "Elite");
  EXPECT_EQ(ListRow(r->snap(0), 3), "");
  EXPECT_EQ(kvtest::SelectedRow(r->snap(1)), "Elite");
  EXPECT_EQ(kvtest::StatusText(r->snap(1)), "Cheat 3 von 3");
}

TEST(Filter, EscapeAndF4OnAnEmptyFieldComeBackToTheGameOfBefore) {
  const auto r = RunOn(FilterGames(), [](auto& d) {
    d.Keys({keys::kDown, keys::kDown, keys::kDown});  // Dungeon
    d.Keys({keys::kF4});
    d.Type("drache");
    d.Keys({keys::kDown});  // the field's: nothing
    d.Snap();               // 0
    d.Keys({keys::kEscape});
    d.Snap();  // 1
    d.Keys({keys::kF4});
    d.Type("zauber");
    d.Keys({keys::kEnter, keys::kDown, keys::kF4});
    d.Snap();  // 2: the field again, with the filter's words
    d.Keys(std::vector<Key>(6, keys::kBackspace));
    d.Snap();  // 3: an empty field lists every game
    d.Keys({keys::kF4});
    d.Snap();  // 4
  });
  EXPECT_EQ(kvtest::SelectedRow(r->snap(0)), "Alien Breed");
  for (std::size_t s : {1u, 4u}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(kvtest::SelectedRow(r->snap(s)), "Dungeon");
    EXPECT_EQ(Header(r->snap(s)), "");
    EXPECT_EQ(kvtest::StatusText(r->snap(s)), "Cheat 4 von 35");
    EXPECT_EQ(Trimmed(Cells(r->snap(s), 13, 58, 21)), "Dungeon");
  }
  EXPECT_EQ(Trimmed(Cells(r->snap(2), 13, 58, 21)), "zauber");
  EXPECT_EQ(kvtest::SelectedRow(r->snap(2)), "Castle Master");
  EXPECT_EQ(Header(r->snap(3)), "Filter: 35 von 35");
}

// ß as ss and ä as ae in the filter too; a word typed in front of another
// ("e", then "a" before it: "ae") finds the games of "ä" that lack an "e".
// A word never runs across the start of a line: the stored length byte of
// a line of 65 characters that begins with "XY" is an "A".
TEST(Filter, GermanSpellingsAndNoMatchAcrossALineStart) {
  std::vector<kvdata::CheatSource> cheats;
  const auto game = [&](const std::string& name, std::vector<std::string> lines) {
    auto c = Cheat(name, {1}, 1);
    c.description = "Tipps";
    c.lines = std::move(lines);
    cheats.push_back(c);
  };
  game("Autobahn", {std::string("Die Straße ist frei"_cp)});
  game("Hauptstrasse", {"nichts"});
  game(std::string("Bär Sturm"_cp), {"Grr"});
  game("Lange Zeilen", {"vorher", "XY und mehr" + std::string(54, '.')});
  for (int i = 1; i <= 20; ++i) game(kvtest::NumberedName(i), {"Zeile"});
  const auto data = Sources(cheats);
  struct Case {
    std::vector<Key> keys;
    std::vector<std::string> games;
  };
  const auto typed = [](const std::string& text) {
    std::vector<Key> k;
    for (const char c : text) k.push_back(keys::Char(c));
    return k;
  };
  std::vector<Key> inFront = typed("e");
  inFront.push_back(keys::kHome);
  inFront.push_back(keys::Char('a'));
  const std::vector<Case> cases = {
      {typed("strasse"), {"Autobahn", "Hauptstrasse"}},
      {typed(std::string("straße"_cp)), {"Autobahn", "Hauptstrasse"}},
      {typed("baer"), {std::string("Bär Sturm"_cp)}},
      {inFront, {std::string("Bär Sturm"_cp)}},
      {typed("xy"), {"Lange Zeilen"}},
      {typed("axy"), {}},
  };
  for (const Case& c : cases) {
    const auto r = RunOn(data, [&](auto& d) {
      d.Keys({keys::kF4});
      d.Keys(c.keys);
      d.Snap();
    });
    const auto& m = r->snap(0);
    if (c.games.empty()) {
      EXPECT_EQ(kvtest::StatusText(m), "Kein Spiel enthält alle Wörter."_cp);
      continue;
    }
    std::vector<std::string> rows;
    for (int i = 0; i < 14 && !ListRow(m, i).empty(); ++i) rows.push_back(ListRow(m, i));
    EXPECT_EQ(rows, c.games) << Trimmed(Cells(m, 13, 58, 21));
  }
}

TEST(Filter, NoMatchGivesANoteAndKeepsTheList) {
  const auto r = RunOn(FilterGames(), [](auto& d) {
    d.Keys({keys::kF4});
    d.Type("drache");
    d.Snap();  // 0
    d.Type("q");
    d.Snap();  // 1
    d.Keys({keys::kEnter});
    d.Snap();  // 2: the filter of the last list that had games
  });
  EXPECT_EQ(kvtest::StatusText(r->snap(1)), "Kein Spiel enthält alle Wörter."_cp);
  EXPECT_EQ(Header(r->snap(1)), Header(r->snap(0)));
  for (int i = 0; i < 14; ++i) EXPECT_EQ(ListRow(r->snap(1), i), ListRow(r->snap(0), i)) << i;
  EXPECT_EQ(Header(r->snap(2)), "Filter: 4 von 35");
  EXPECT_EQ(r->run->dev().beeps, 1);
}

TEST(Filter, ExportAndMakelistWorkOnTheFilteredList) {
  const auto r = RunOn(FilterGames(), [](auto& d) {
    d.Keys({keys::kF4});
    d.Type("zauber");
    d.Keys({keys::kEnter, keys::kEnd, keys::kF5});
    d.Type("makelist\r");
  });
  const auto text = kvtest::ReadBytes(r->dir / "EXPORT.TXT");
  const std::string exported(text.begin(), text.end());
  EXPECT_NE(exported.find("  Spielename: " + db::Pad("Elite", 50) + "\r\n"), std::string::npos);
  EXPECT_EQ(exported.find("Burg"), std::string::npos);
  const auto bytes = kvtest::ReadBytes(r->dir / "KARVELLO.LST");
  const std::string list(bytes.begin(), bytes.end());
  EXPECT_EQ(list, "\r\nKarvello - Liste der Spiele:           (Stand: 10-15-1996)\r\n\r\n" +
                      db::Pad("Burg Drache", 50) + "\r\n" + db::Pad("Castle Master", 50) + "\r\n" +
                      db::Pad("Elite", 50) + "\r\n");
}

TEST(Filter, TheComputerDialogKeepsTheFilterOnItsNewSelection) {
  struct Case {
    std::string typed;
    std::string header;
    std::string firstRow;
    std::string status;
  };
  // Type 1 switched off: only the games of type 2 are searched.
  const std::vector<Case> cases = {
      {"drache", "Filter: 1 von 17", "Burg Drache", "Cheat 1 von 1"},
      {"zauberei", "", "Burg Drache",
       std::string("Filter aus: kein Spiel der Auswahl enthält die Wörter."_cp)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto r = RunOn(FilterGames(), [&](auto& d) {
      d.Keys({keys::kF4});
      d.Type(c.typed);
      d.Keys({keys::kEnter});
      d.Snap();
      d.Keys({keys::kF2, keys::Char(' '), keys::kEnter});
      d.Snap();
    });
    EXPECT_EQ(Header(r->snap(1)), c.header);
    EXPECT_EQ(ListRow(r->snap(1), 0), c.firstRow);
    EXPECT_EQ(kvtest::StatusText(r->snap(1)), c.status);
  }
}

// The 25-row layout has no free row above the field: the count stands in
// the frame of the list box, which comes back when the filter ends; the
// find field stands in the status line of row 25.
TEST(Filter, TheCgaLayoutShowsTheCountInTheFrame) {
  const auto r = RunOn(
      FilterGames(),
      [](auto& d) {
        d.Keys({keys::kF4});
        d.Type("zauber");
        d.Keys({keys::kEnter});
        d.Snap();
        d.Keys({keys::kF3});
        d.Type("zauber");
        d.Snap();
        d.Keys({keys::kEscape});
        d.Snap();
        d.Keys({keys::kF4, keys::kEscape});
        d.Snap();
      },
      {}, kvtest::WithArgs({"-CGA"}));
  EXPECT_EQ(Cells(r->snap(0), 3, 57, 22), "\xCD Filter: 3 von 35 \xCD\xCD\xCD");
  EXPECT_EQ(Trimmed(Cells(r->snap(0), 4, 58, 21)), "Burg Drache");
  EXPECT_EQ(Trimmed(Cells(r->snap(1), 25, 4, 8)), "Suchen:");
  EXPECT_EQ(Trimmed(Cells(r->snap(1), 25, 44, 37)), "Treffer 1 von 1, Zeile 2");
  EXPECT_EQ(kvtest::StatusText(r->snap(2)), "Cheat 1 von 3");
  EXPECT_EQ(Cells(r->snap(3), 3, 56, 24), "\xC9" + std::string(22, '\xCD') + "\xBB");
  EXPECT_EQ(kvtest::StatusText(r->snap(3)), "Cheat 1 von 35");
}

}  // namespace
