// The computer selection dialog and the help pages, in whole runs on the
// headless console: the cursor over the named types of both editions, the
// mask and its fallbacks, F2 from the text pane, and the help box over a
// copy of the screen on the hidden page.
#include <gtest/gtest.h>

#include "karvello/help.hpp"
#include "karvello_support.hpp"
#include "textkit/cp437text.hpp"

namespace {

using namespace textkit::literals;

using kvtest::AttrAt;
using kvtest::Cells;
using kvtest::CharAt;
using kvtest::Cheat;
using kvtest::Sources;
using textkit::Key;
using textkit::MakeAttr;
namespace keys = textkit::keys;
namespace db = karvello::dbfile;

// 20 games of type 1, 15 of type 2, 3 of type 3 (computer edition).
kvdata::CheatDatabaseSources MixedGames() {
  std::vector<kvdata::CheatSource> cheats;
  for (int i = 1; i <= 20; ++i) cheats.push_back(Cheat("Eins " + kvtest::NumberedName(i), {1}, 30));
  for (int i = 1; i <= 15; ++i) cheats.push_back(Cheat("Zwei " + kvtest::NumberedName(i), {2}));
  for (int i = 1; i <= 3; ++i) cheats.push_back(Cheat("Drei " + kvtest::NumberedName(i), {3}));
  return Sources(cheats);
}

kvdata::CheatDatabaseSources ConsoleGames() {
  kvdata::CheatDatabaseSources src = Sources(kvtest::NumberedCheats(20));
  src.edition = db::Edition::kConsole;
  return src;
}

struct Outcome {
  std::unique_ptr<kvtest::Run> run;
  std::uint16_t savedMask = 0;
};

// Runs the browser with a saved mask (none when 0xFFFF); returns the run and
// the mask saved at its end.
Outcome RunWithMask(const kvdata::CheatDatabaseSources& src, std::uint16_t mask,
                    const std::function<void(textkit::HeadlessDevice&)>& script,
                    std::vector<std::string> args = {}) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(src));
  if (mask != 0xFFFF)
    kvtest::WriteBytes(dir / "KARVELLO.CFG", {static_cast<std::uint8_t>(mask & 0xFF),
                                              static_cast<std::uint8_t>(mask >> 8)});
  Outcome o;
  o.run = kvtest::RunBrowser(dir.Slashed(), script, kvtest::WithArgs(std::move(args)));
  EXPECT_EQ(o.run->exitCode, 0);
  const auto cfg = kvtest::ReadBytesIfAny(dir / "KARVELLO.CFG");
  if (cfg.size() >= 2) o.savedMask = static_cast<std::uint16_t>(cfg[0] | cfg[1] << 8);
  return o;
}

// The dialog item (1..8) drawn highlighted in the 43-row layout; 0 for none.
int HighlightedItem(const textkit::ScreenModel& m) {
  for (int f = 1; f <= 8; ++f)
    if (AttrAt(m, 2 * f + 20, 7) == MakeAttr(15, 2)) return f;
  return 0;
}

TEST(ComputerDialog, TheCursorSkipsTypesWithoutANameAndGoesRound) {
  struct Case {
    const char* what;
    bool console;
    std::vector<Key> keys;
    int item;
  };
  const std::vector<Case> cases = {
      {"computer: Down from 4 to 6", false, std::vector<Key>(4, keys::kDown), 6},
      {"computer: Down from 7 to 1", false, std::vector<Key>(6, keys::kDown), 1},
      {"computer: Up from 1 to 7", false, {keys::kUp}, 7},
      {"computer: Up from 6 to 4", false, {keys::kUp, keys::kUp, keys::kUp}, 4},
      {"console: Up from 1 to 8", true, {keys::kUp}, 8},
      {"console: Down through all 8 and round", true, std::vector<Key>(8, keys::kDown), 1},
      {"console: Down to 5", true, std::vector<Key>(4, keys::kDown), 5},
      {"other keys do nothing", false, {keys::Char('x'), keys::kTab, keys::kPgDn}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = RunWithMask(c.console ? ConsoleGames() : MixedGames(), 0xFFFF, [&](auto& d) {
      d.Keys({keys::kF2});
      d.Keys(c.keys);
      d.Snap();
      d.Keys({keys::kEscape});
    });
    const auto& m = o.run->snap(0).model;
    EXPECT_EQ(HighlightedItem(m), c.item);
    EXPECT_EQ(Cells(m, 19, 4, 41), "Bitte Computer auswählen, zu denen Cheats"_cp);
    EXPECT_EQ(kvtest::StatusText(m),
              "CURSOR: Wählen   SPACE: An/Abwählen   ENTER: Übernehmen   ESC: Abbruch"_cp);
    EXPECT_EQ(CharAt(m, m.rows, 2), ' ');  // no scroll marks while the dialog is open
    EXPECT_EQ(CharAt(m, m.rows, 3), ' ');
    if (!c.console) {
      EXPECT_EQ(Cells(m, 30, 7, 15), std::string(15, ' '));  // item 5 has no name
      EXPECT_EQ(Cells(m, 36, 7, 15), std::string(15, ' '));  // nor has item 8
      EXPECT_EQ(Cells(m, 22, 7, 13), "\xF5 IBM-Machine");
    } else {
      EXPECT_EQ(Cells(m, 30, 7, 8), "\xF5 Jaguar");
      EXPECT_EQ(Cells(m, 36, 7, 10), "\xF5 Gamegear");
    }
  }
}

TEST(ComputerDialog, SpaceEnterAndEscapeDecideTheSavedMask) {
  struct Case {
    const char* what;
    bool console;
    std::uint16_t mask;  // saved before the run
    std::vector<Key> keys;
    std::uint16_t saved;
    int games;  // in the list afterwards
  };
  const std::vector<Case> cases = {
      {"Space twice changes nothing",
       false,
       3,
       {keys::Char(' '), keys::Char(' '), keys::kEnter},
       3,
       35},
      {"Space on type 2 takes it out",
       false,
       3,
       {keys::kDown, keys::Char(' '), keys::kEnter},
       1,
       20},
      {"Escape restores the mask", false, 3, {keys::kDown, keys::Char(' '), keys::kEscape}, 3, 35},
      {"console: types 9 to 13 stay as they were",
       true,
       0x1F01,
       {keys::kDown, keys::Char(' '), keys::kEnter},
       0x1F03,
       20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = RunWithMask(c.console ? ConsoleGames() : MixedGames(), c.mask, [&](auto& d) {
      d.Keys({keys::kEnd});  // the list starts at game 1 again after the dialog
      d.Keys({keys::kF2});
      d.Keys(c.keys);
      d.Snap();
    });
    EXPECT_EQ(o.savedMask, c.saved);
    const auto& m = o.run->snap(0).model;
    EXPECT_EQ(kvtest::StatusText(m), "Cheat 1 von " + std::to_string(c.games));
    EXPECT_EQ(AttrAt(m, 18, 58), MakeAttr(15, 3));  // first list row selected
  }
}

// Characters typed in the same moment as F2 or F1 belong to the dialog or
// the help that the key opens, in the order typed; none is left over for
// the list afterwards.
TEST(ComputerDialog, KeysTypedAheadReachTheDialogAndTheHelpInOrder) {
  struct Case {
    const char* what;
    std::vector<Key> burst;
    std::uint16_t saved;
  };
  const std::vector<Case> cases = {
      {"F2 and Escape close the dialog, the browser goes on", {keys::kF2, keys::kEscape}, 3},
      {"F2, Space and Enter take type 1 out", {keys::kF2, keys::Char(' '), keys::kEnter}, 2},
      {"F1 and x close the help, x is typed nowhere", {keys::kF1, keys::Char('x')}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = RunWithMask(MixedGames(), 3, [&](auto& d) {
      d.Burst(c.burst);
      d.Snap();
      d.Keys({keys::kDown});
      d.Snap();
    });
    ASSERT_EQ(o.run->dev().snapshots.size(), 2u);
    const auto& m = o.run->snap(0).model;
    const int games = c.saved == 3 ? 35 : 15;
    EXPECT_EQ(m.shownPage, 0);
    EXPECT_EQ(kvtest::StatusText(m), "Cheat 1 von " + std::to_string(games));
    EXPECT_EQ(kvtest::Trimmed(Cells(m, 13, 58, 21)),
              c.saved == 3 ? "Eins Spiel 0001" : "Zwei Spiel 0001");
    EXPECT_EQ(kvtest::StatusText(o.run->snap(1).model), "Cheat 2 von " + std::to_string(games));
    EXPECT_EQ(o.savedMask, c.saved);
  }
}

TEST(ComputerDialog, TooFewGamesFallBackToAllTypes) {
  // Type 3 has 3 games: the notice, a key, then every game.
  const auto few = RunWithMask(MixedGames(), 255, [](auto& d) {
    // Types 1, 2, 4 to 8 out: only type 3 stays.
    d.Keys({keys::kF2, keys::Char(' '), keys::kDown, keys::Char(' '), keys::kDown, keys::kDown,
            keys::Char(' '), keys::kDown, keys::Char(' '), keys::kDown, keys::Char(' '),
            keys::kEnter});
    d.Snap();
    d.Keys({keys::Char('q')});
    d.Snap();
  });
  const auto& m = few.run->snap(0).model;
  EXPECT_EQ(Cells(m, 25, 13, 30), "Auswahl derzeit nicht möglich."_cp);
  EXPECT_EQ(Cells(m, 28, 8, 40), "Es werden alle Computertypen ausgewählt."_cp);
  EXPECT_EQ(Cells(m, 38, 5, 45), "Es existieren noch nicht genug Cheats für das"_cp);
  EXPECT_EQ(AttrAt(m, 38, 5), MakeAttr(4, 2));
  EXPECT_EQ(Cells(m, 40, 5, 10), "zustellen.");
  EXPECT_EQ(kvtest::StatusText(m), "Taste zum fortsetzen");
  EXPECT_EQ(kvtest::StatusText(few.run->snap(1).model), "Cheat 1 von 38");
  EXPECT_EQ(few.savedMask, 255);

  // No type at all: all games, silently.
  const auto none = RunWithMask(MixedGames(), 1, [](auto& d) {
    d.Keys({keys::kF2, keys::Char(' '), keys::kEnter});
    d.Snap();
  });
  EXPECT_EQ(kvtest::StatusText(none.run->snap(0).model), "Cheat 1 von 38");
  EXPECT_EQ(none.savedMask, 255);
  EXPECT_EQ(Cells(none.run->snap(0).model, 25, 13, 7), std::string(7, ' '));
}

TEST(ComputerDialog, F2FromTheTextPaneLeavesEverythingOnTheFirstGameWithTheListActive) {
  const auto o = RunWithMask(MixedGames(), 255, [](auto& d) {
    d.Keys({keys::kDown, keys::kDown, keys::kTab, keys::kDown, keys::kDown});
    d.Keys({keys::kF2, keys::kDown, keys::kDown, keys::Char(' '), keys::kEnter});  // type 3 out
    d.Snap();
  });
  const auto& m = o.run->snap(0).model;
  const std::string first = "Eins " + kvtest::NumberedName(1);
  EXPECT_EQ(kvtest::StatusText(m), "Cheat 1 von 35");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 18, 58, 17)), first.substr(0, 17));
  EXPECT_EQ(AttrAt(m, 18, 58), MakeAttr(15, 3));
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 12, 3, 50)), first);                    // header
  EXPECT_EQ(AttrAt(m, 12, 3), MakeAttr(0, 2));                               // list has the keys
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 18, 3, 50)), "Beschreibung " + first);  // pane
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 19, 3, 50)), "Zeile 2");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 40, 3, 50)), "Zeile 23");
  EXPECT_EQ(AttrAt(m, 13, 58), MakeAttr(15, 3));  // search field white again
  EXPECT_TRUE(m.cursorVisible);
  EXPECT_EQ(m.cursorRow, 13);
  EXPECT_EQ(CharAt(m, 43, 3), 210);  // 30 lines: more below
}

TEST(ComputerDialog, The25RowLayoutUsesThePaneRows6To22) {
  const auto o =
      RunWithMask(MixedGames(), 255,
                  [](auto& d) {
                    d.Keys({keys::kF2, keys::kDown});
                    d.Snap();
                    // Types 1, 2, 4, 6 and 7 out: type 3 has only 3 games.
                    d.Keys({keys::kUp, keys::Char(' '), keys::kDown, keys::Char(' '), keys::kDown,
                            keys::kDown, keys::Char(' '), keys::kDown, keys::Char(' '), keys::kDown,
                            keys::Char(' '), keys::kEnter});
                    d.Snap();
                  },
                  {"-CGA"});
  const auto& m = o.run->snap(0).model;
  EXPECT_EQ(Cells(m, 7, 4, 41), "Bitte Computer auswählen, zu denen Cheats"_cp);
  EXPECT_EQ(Cells(m, 8, 4, 22), "gezeigt werden sollen:");
  EXPECT_EQ(Cells(m, 10, 7, 13), "\xFE IBM-Machine");
  EXPECT_EQ(Cells(m, 11, 7, 7), "\xFE Amiga");
  EXPECT_EQ(AttrAt(m, 11, 7), MakeAttr(15, 2));  // the cursor
  EXPECT_EQ(AttrAt(m, 10, 7), MakeAttr(0, 2));
  EXPECT_EQ(Cells(m, 14, 7, 3), "   ");  // item 5 has no name
  EXPECT_EQ(Cells(m, 15, 7, 7), "\xFE Archi");
  EXPECT_EQ(Cells(m, 16, 7, 5), "\xFE Mac");
  // Only type 3 left, with 3 games: the notice in the short pane.
  const auto& n = o.run->snap(1).model;
  EXPECT_EQ(Cells(n, 10, 13, 30), "Auswahl derzeit nicht möglich."_cp);
  EXPECT_EQ(Cells(n, 12, 8, 40), "Es werden alle Computertypen ausgewählt."_cp);
  EXPECT_EQ(Cells(n, 20, 5, 45), "Es existieren noch nicht genug Cheats für das"_cp);
  EXPECT_EQ(Cells(n, 22, 5, 10), "zustellen.");
  EXPECT_EQ(kvtest::StatusText(n), "Taste zum fortsetzen");
}

// Help pages of 20 lines, of 5 lines and of text in line 7 only.
kvdata::CheatDatabaseSources HelpGames() {
  kvdata::CheatDatabaseSources src = MixedGames();
  const auto page = [](std::vector<int> lines) {
    std::string p(1280, ' ');
    for (int f : lines) {
      const std::string text = "Hilfe Zeile " + std::to_string(f);
      p.replace(static_cast<std::size_t>((f - 1) * 64), text.size(), text);
    }
    return p;
  };
  src.help[0] = page({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
  src.help[1] = page({1, 2, 3, 4, 5});
  src.help[2] = page({7});
  return src;
}

TEST(HelpPages, TheBoxFitsTheLastLineAndPage0StaysUntouched) {
  struct Case {
    const char* what;
    std::vector<Key> before;  // keys that open the help
    int top, bottom;          // box rows
    std::vector<int> lines;   // lines with text
    bool tall = true;
  };
  const std::vector<Case> cases = {
      {"page 1 from the list, 20 lines", {keys::kF1}, 12, 33, {1, 20}},
      {"page 2 from the text pane, 5 lines", {keys::kTab, keys::kF1}, 20, 26, {1, 5}},
      {"page 3 from the dialog, line 7 only", {keys::kF2, keys::kDown, keys::kF1}, 19, 27, {7}},
      {"25 rows: page 1, 20 lines", {keys::kF1}, 2, 23, {1, 20}, false},
      {"25 rows: page 3 from the dialog, line 7 only",
       {keys::kF2, keys::kDown, keys::kF1},
       9,
       17,
       {7},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto o = RunWithMask(
        HelpGames(), 255,
        [&](auto& d) {
          d.Keys(std::vector<Key>(c.before.begin(), c.before.end() - 1));
          d.Snap();
          d.Keys({c.before.back()});
          d.Snap();
          d.Keys({keys::kF1});  // any key closes the help, F1 too
          d.Snap();
        },
        c.tall ? std::vector<std::string>{} : std::vector<std::string>{"-CGA"});
    const auto& before = o.run->snap(0).model;
    const auto& help = o.run->snap(1).model;
    const auto& after = o.run->snap(2).model;
    EXPECT_EQ(help.shownPage, 1);
    EXPECT_EQ(after.shownPage, 0);
    EXPECT_EQ(after.pages[0], before.pages[0]);
    EXPECT_EQ(after.cursorVisible, before.cursorVisible);
    if (c.tall) {
      EXPECT_EQ(CharAt(help, c.top, 6), 183);
      EXPECT_EQ(AttrAt(help, c.top, 6), MakeAttr(8, 2));
      EXPECT_EQ(Cells(help, c.top, 7, 66), std::string(66, '\xB8'));
      EXPECT_EQ(CharAt(help, c.top, 73), 186);
      EXPECT_EQ(AttrAt(help, c.top, 73), MakeAttr(15, 3));
      EXPECT_EQ(Cells(help, c.bottom, 7, 66), std::string(66, '\xB9'));
      EXPECT_NE(CharAt(help, c.top - 1, 73), 186);
      EXPECT_NE(CharAt(help, c.bottom + 1, 73), 186);
      EXPECT_EQ(AttrAt(help, c.top + 1, 8), MakeAttr(0, 7));
    } else {
      EXPECT_EQ(Cells(help, c.top, 6, 2), "\xC9\xCD");
      EXPECT_EQ(Cells(help, c.bottom, 6, 2), "\xC8\xCD");
      EXPECT_EQ(AttrAt(help, c.top + 1, 8), MakeAttr(15, 6));
    }
    for (int f : c.lines)
      EXPECT_EQ(kvtest::Trimmed(Cells(help, c.top + f, 8, 64)), "Hilfe Zeile " + std::to_string(f));
    if (c.lines.front() > 1) {
      EXPECT_EQ(Cells(help, c.top + 1, 8, 64), std::string(64, ' '));
    }
  }
}

TEST(HelpPages, Page3ShowsTheDialogBehindTheBoxAndTheDialogGoesOnUnchanged) {
  const auto o = RunWithMask(HelpGames(), 255, [](auto& d) {
    d.Keys({keys::kF2, keys::kDown, keys::kDown, keys::Char(' '), keys::kF1});
    d.Snap();
    d.Keys({keys::Char('x')});
    d.Snap();
    d.Keys({keys::kEscape});
  });
  const auto& help = o.run->snap(0).model;
  const auto& back = o.run->snap(1).model;
  // Behind the box: the prompt and the items, none highlighted.
  EXPECT_EQ(Cells(help, 36, 7, 3), std::string(3, ' '));  // item 8 has no name
  EXPECT_EQ(Cells(help, 34, 7, 5), "\xF5 Mac");
  EXPECT_EQ(AttrAt(help, 34, 7), MakeAttr(0, 2));
  EXPECT_EQ(Cells(help, 19, 4, 2), "Bi");  // the prompt, left of the box
  EXPECT_EQ(Cells(help, 28, 7, 5), "\xF5 C64");
  // The dialog as it was: item 3 under the cursor and switched off.
  EXPECT_EQ(HighlightedItem(back), 3);
  EXPECT_EQ(Cells(back, 26, 7, 7), "\xF4 Atari");
}

TEST(HelpPages, LastHelpLine) {
  std::string page(1280, ' ');
  EXPECT_EQ(karvello::LastHelpLine(page), 0);
  page[6 * 64 + 63] = 'x';
  EXPECT_EQ(karvello::LastHelpLine(page), 7);
  page[19 * 64] = 'y';
  EXPECT_EQ(karvello::LastHelpLine(page), 20);
}

}  // namespace
