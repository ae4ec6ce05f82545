// Whole runs on the headless console: the game list and its scroll bar,
// type-ahead in the search field, the field commands, the cheat text pane,
// the key buffer rules and an empty list.
#include <gtest/gtest.h>

#include <filesystem>

#include "karvello/gamelist.hpp"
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

using kvtest::SelectedRow;
using kvtest::ShownTopLine;
using kvtest::SixGames;

using kvtest::RunOn;

TEST(TypeAhead, TypedTextSelectsTheFirstMatchingGame) {
  struct Case {
    std::string typed;  // CP437, each character its own key
    const char* selected;
    std::string field;  // CP437, blank-filled to 21 when compared
    int cursorCol;
  };
  const std::vector<Case> cases = {
      {"b", "Boulder Dash", "b", 59},
      {"bu", "Bubble Bobble", "bu", 60},
      {"abc", "Another World", "abc", 61},
      {"alo", "Alone in the Dark", "alo", 61},
      {"ANOTHER", "Another World", "ANOTHER", 65},
      {"x", "Zak McKracken", "x", 59},
      {std::string("ä"_cp), "Aladdin", std::string("ä"_cp), 59},  // ä folds to A
      {"\xA4", "Zak McKracken", "\xA4", 59},   // ñ (164) is typed, and sorts last
      {"b\xC8\xFF", "Boulder Dash", "b", 59},  // codes 166 to 255 are ignored
      {"an\b", "Aladdin", "a", 59},
      {"zak\r", "Zak McKracken", "Zak McKracken", 71},  // Enter: the name again
      {"bxyz\r", "Zak McKracken", "Zak McKracken", 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto run = RunOn(SixGames(), [&](auto& d) {
      d.Type(c.typed);
      d.Snap();
    });
    const auto& m = run->snap(0).model;
    EXPECT_EQ(SelectedRow(m), c.selected);
    EXPECT_EQ(kvtest::Trimmed(Cells(m, 12, 3, 50)), c.selected);
    EXPECT_EQ(Cells(m, 13, 58, 21), db::Pad(c.field, 21));
    EXPECT_EQ(m.cursorRow, 13);
    EXPECT_EQ(m.cursorCol, c.cursorCol);
    EXPECT_TRUE(m.cursorVisible);
  }
}

TEST(TypeAhead, EditingTheFieldWithBackspaceLeftAndRight) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string field;
    int cursorCol;
  };
  const Key k0 = keys::Char('x');
  std::vector<Key> twentyOne;
  for (char ch = 'a'; ch <= 'u'; ++ch) twentyOne.push_back(keys::Char(ch));
  std::vector<Key> leftToStart(25, keys::kLeft);
  const std::vector<Case> cases = {
      {"21 characters: the 21st pushes the 20th to the end", twentyOne, "abcdefghijklmnopqrsut",
       77},
      {"Left stops at 1, then typing inserts",
       {keys::Char('a'), keys::Char('b'), keys::kLeft, keys::kLeft, keys::kLeft, k0},
       "xab",
       59},
      {"Backspace removes the character left of the cursor",
       {keys::Char('a'), keys::Char('b'), keys::Char('c'), keys::kLeft, keys::kBackspace},
       "ac",
       59},
      {"Right stops at 20", std::vector<Key>(25, keys::kRight), "Aladdin", 77},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(SixGames(), [&](auto& d) {
      d.Keys(c.keys);
      d.Snap();
    });
    const auto& m = run->snap(0).model;
    EXPECT_EQ(Cells(m, 13, 58, 21), db::Pad(c.field, 21));
    EXPECT_EQ(m.cursorCol, c.cursorCol);
  }
}

// Backspace at position 1 leaves the field as it is but searches with it.
TEST(TypeAhead, BackspaceAtTheStartSearchesWithTheField) {
  const auto run = RunOn(SixGames(), [](auto& d) {
    d.Keys({keys::kEnd});
    d.Keys(std::vector<Key>(25, keys::kLeft));
    d.Type("\b");
    d.Snap();
    d.Type("Z");  // search mode: no name is cleared first
    d.Snap();
  });
  EXPECT_EQ(SelectedRow(run->snap(0).model), "Zak McKracken");
  EXPECT_EQ(Cells(run->snap(0).model, 13, 58, 21), db::Pad("Zak McKracken", 21));
  EXPECT_EQ(run->snap(0).model.cursorCol, 58);
  EXPECT_EQ(Cells(run->snap(1).model, 13, 58, 21), db::Pad("ZZak McKracken", 21));
}

TEST(FieldCommands, ShowfileTogglesTheAuthorRowToTheSourceFile) {
  const auto run = RunOn(SixGames(), [](auto& d) {
    d.Type("showfile\r");
    d.Snap();
    d.Keys({keys::kUp});
    d.Snap();
    d.Type("  ShowFile  \r");
    d.Snap();
    d.Type("makelist\r");
    d.Snap();
  });
  // "showfile" typed selects the game after the last probe: Zak McKracken.
  const auto& first = run->snap(0).model;
  EXPECT_EQ(Cells(first, 15, 3, 40), db::Pad("ZAKMCKRA.TXT", 40));
  EXPECT_EQ(Cells(first, 13, 58, 21), db::Pad("Zak McKracken", 21));
  EXPECT_EQ(Cells(run->snap(1).model, 15, 3, 40), db::Pad("BUBBLEBO.TXT", 40));
  EXPECT_EQ(Cells(run->snap(2).model, 15, 3, 40), db::Pad("Anna Autorin", 40));
  // Other texts only leave search mode.
  EXPECT_EQ(Cells(run->snap(3).model, 15, 3, 40), db::Pad("Anna Autorin", 40));
  EXPECT_EQ(Cells(run->snap(3).model, 13, 58, 21), db::Pad("Zak McKracken", 21));
}

TEST(GameList, MovementKeysStayWithinTheList) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int selected;
    int firstShown;  // the game in the first list row
  };
  const std::vector<Case> cases = {
      {"Up at the top", {keys::kUp}, 1, 1},
      {"Down twice", {keys::kDown, keys::kDown}, 3, 1},
      {"Down 14 times scrolls by one", std::vector<Key>(14, keys::kDown), 15, 2},
      {"PgDn", {keys::kPgDn}, 14, 1},
      {"PgDn on the last page stops at the last game",
       {keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kPgDn},
       40,
       27},
      {"End", {keys::kEnd}, 40, 27},
      {"End, Up", {keys::kEnd, keys::kUp}, 39, 27},
      {"End, PgUp", {keys::kEnd, keys::kPgUp}, 27, 27},
      {"PgUp near the top stops at the first game",
       {keys::kEnd, keys::kPgUp, keys::kPgUp, keys::kPgUp, keys::kPgUp},
       1,
       1},
      {"Home", {keys::kEnd, keys::kHome}, 1, 1},
      {"Ctrl+F", {keys::kEnd, keys::Char('\x06')}, 1, 1},
      {"Down at the end", {keys::kEnd, keys::kDown}, 40, 27},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(Sources(kvtest::NumberedCheats(40)), [&](auto& d) {
      d.Keys(c.keys);
      d.Snap();
    });
    const auto& m = run->snap(0).model;
    EXPECT_EQ(SelectedRow(m), kvtest::NumberedName(c.selected));
    EXPECT_EQ(kvtest::Trimmed(Cells(m, 18, 58, 17)), kvtest::NumberedName(c.firstShown));
    EXPECT_EQ(kvtest::StatusText(m), "Cheat " + std::to_string(c.selected) + " von 40");
    EXPECT_EQ(Cells(m, 13, 58, 21), db::Pad(kvtest::NumberedName(c.selected), 21));
  }
}

TEST(GameList, The25RowListPagesBy12AndShows12Rows) {
  const auto run = RunOn(Sources(kvtest::NumberedCheats(40)),
                         [](auto& d) {
                           d.Keys({keys::kPgDn});
                           d.Snap();
                         },
                         {"-CGA"});
  const auto& m = run->snap(0).model;
  EXPECT_EQ(kvtest::StatusText(m), "Cheat 13 von 40");
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 6, 58, 20)), kvtest::NumberedName(2));
  EXPECT_EQ(kvtest::Trimmed(Cells(m, 17, 58, 20)), kvtest::NumberedName(13));
  EXPECT_EQ(AttrAt(m, 17, 58), MakeAttr(15, 3));
}

TEST(ScrollBar, TheThumbMovesInEighthsRoundedHalfToEven) {
  EXPECT_EQ(karvello::ThumbEighths(1, 14), 0);
  EXPECT_EQ(karvello::ThumbEighths(5, 14), 0);
  EXPECT_EQ(karvello::ThumbEighths(2, 30), 8);   // 7.5
  EXPECT_EQ(karvello::ThumbEighths(4, 30), 22);  // 22.5
  EXPECT_EQ(karvello::ThumbEighths(2, 40), 5);   // 4.6
  EXPECT_EQ(karvello::ThumbEighths(27, 40), 120);

  struct Case {
    const char* what;
    int games;
    std::vector<Key> keys;
    std::vector<std::pair<int, int>> thumb;  // (row, glyph); every other row blank
  };
  const std::vector<Case> cases = {
      {"top", 40, {}, {{17, 194}}},
      {"one row down: 5 eighths", 40, std::vector<Key>(14, keys::kDown), {{17, 189}, {18, 197}}},
      {"22 eighths", 30, std::vector<Key>(16, keys::kDown), {{19, 188}, {20, 196}}},
      {"bottom", 30, {keys::kEnd}, {{32, 194}}},
      {"up from the bottom leaves no stale glyph",
       30,
       {keys::kEnd, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp,
        keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp, keys::kUp},
       {{31, 194}}},
      {"14 games never move it", 14, {keys::kEnd}, {{17, 194}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(Sources(kvtest::NumberedCheats(c.games)), [&](auto& d) {
      d.Keys(c.keys);
      d.Snap();
    });
    const auto& m = run->snap(0).model;
    for (int row = 17; row <= 32; ++row) {
      int expected = 32;
      for (const auto& [r, g] : c.thumb)
        if (r == row) expected = g;
      EXPECT_EQ(CharAt(m, row, 78), expected) << "row " << row;
      EXPECT_EQ(AttrAt(m, row, 78), MakeAttr(7, 0));
    }
  }
}

TEST(TextPane, TabHandsTheKeysToThePaneAndBack) {
  const auto run = RunOn(SixGames(), [](auto& d) {
    d.Keys({keys::kDown, keys::kUp, keys::kTab});
    d.Snap();
    d.Keys({keys::kDown, keys::kTab});
    d.Snap();
  });
  const auto& pane = run->snap(0).model;
  EXPECT_EQ(kvtest::StatusText(pane),
            db::Pad("Zeilen 1 bis 23 von 40", 38) + "[E]xportieren   [D]rucken");
  EXPECT_EQ(Cells(pane, 43, 8, 6), "Zeilen");  // 63 characters start at column 8
  EXPECT_EQ(AttrAt(pane, 13, 58), MakeAttr(0, 3));
  EXPECT_EQ(AttrAt(pane, 12, 3), MakeAttr(15, 2));
  EXPECT_FALSE(pane.cursorVisible);
  EXPECT_EQ(SelectedRow(pane), "Aladdin");

  const auto& back = run->snap(1).model;
  EXPECT_EQ(kvtest::StatusText(back), "Cheat 1 von 6");
  EXPECT_EQ(AttrAt(back, 13, 58), MakeAttr(15, 3));
  EXPECT_EQ(AttrAt(back, 12, 3), MakeAttr(0, 2));
  EXPECT_TRUE(back.cursorVisible);
  EXPECT_EQ(back.cursorRow, 13);
  EXPECT_EQ(back.cursorCol, 65);
  EXPECT_EQ(SelectedRow(back), "Aladdin");
  EXPECT_EQ(Cells(back, 18, 3, 50), db::Pad("Zeile 2", 50));  // the pane kept its place
}

TEST(TextPane, ScrollKeysKeepTheTextInThePane) {
  struct Case {
    const char* what;
    int lines;
    bool tall;
    std::vector<std::pair<Key, int>> steps;  // key, then the top line shown
    std::string lastStatus;
    bool markAbove, markBelow;  // after the last step
  };
  const std::vector<Case> cases = {
      {"60 lines",
       60,
       true,
       {{keys::kPgDn, 23},
        {keys::kPgDn, 38},
        {keys::kPgDn, 38},
        {keys::kPgUp, 16},
        {keys::kPgUp, 1},
        {keys::kEnd, 38},
        {keys::kDown, 38},
        {keys::kUp, 37}},
       "Zeilen 37 bis 59 von 60",
       true,
       true},
      {"60 lines, Home",
       60,
       true,
       {{keys::kDown, 2}, {keys::kHome, 1}, {keys::kUp, 1}},
       "Zeilen 1 bis 23 von 60",
       false,
       true},
      {"60 lines, the end", 60, true, {{keys::kEnd, 38}}, "Zeilen 38 bis 60 von 60", true, false},
      {"23 lines fit the pane",
       23,
       true,
       {{keys::kDown, 1}, {keys::kPgDn, 1}, {keys::kEnd, 1}},
       "Zeilen 1 bis 23 von 23",
       false,
       false},
      {"5 lines", 5, true, {{keys::kEnd, 1}}, "Zeilen 1 bis 5 von 5", false, false},
      {"60 lines in 25 rows",
       60,
       false,
       {{keys::kPgDn, 17}, {keys::kEnd, 44}, {keys::kPgUp, 28}},
       "Zeilen 28 bis 44 von 60",
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(
        Sources({Cheat("Aladdin", {1}, c.lines), Cheat("Boulder Dash")}),
        [&](auto& d) {
          d.Keys({keys::kTab});
          for (const auto& step : c.steps) {
            d.Keys({step.first});
            d.Snap();
          }
        },
        c.tall ? std::vector<std::string>{} : std::vector<std::string>{"-CGA"});
    for (std::size_t i = 0; i < c.steps.size(); ++i)
      EXPECT_EQ(ShownTopLine(run->snap(i).model), c.steps[i].second) << "step " << i;
    const auto& m = run->snap(c.steps.size() - 1).model;
    EXPECT_EQ(kvtest::StatusText(m).substr(0, c.lastStatus.size()), c.lastStatus);
    const int row = m.rows;
    EXPECT_EQ(CharAt(m, row, 2), c.markAbove ? (c.tall ? 209 : 24) : 32);
    EXPECT_EQ(CharAt(m, row, 3), c.markBelow ? (c.tall ? 210 : 25) : 32);
    // Rows below the last line are blank.
    const int firstRow = c.tall ? 18 : 6;
    const int rows = c.tall ? 23 : 17;
    const int top = c.steps.back().second;
    for (int i = 0; i < rows; ++i) {
      if (top + i > c.lines) {
        EXPECT_EQ(Cells(m, firstRow + i, 3, 50), std::string(50, ' '));
      }
    }
  }
}

// The console edition's 13 type names share eight places of the computer
// box; a later type overwrites an earlier one, and the next game's header
// leaves nothing of the last one behind.
TEST(GameHeader, TypeNamesStandAtTheirPlacesInTheComputerBox) {
  auto src =
      Sources({Cheat("Alles", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}), Cheat("Beide", {1, 9}),
               Cheat("Erste Acht", {1, 2, 3, 4, 5, 6, 7, 8}), Cheat("Nur NES", {1})});
  src.edition = db::Edition::kConsole;
  struct Place {
    int rowOffset;  // from the box's first name row
    int col;
    std::string name;
  };
  const std::vector<std::vector<Place>> games = {
      {{0, 57, "Megadrive"},
       {1, 57, "MasterSystem"},
       {2, 57, "PC-Engine"},
       {3, 57, "PC-Engine GT"},
       {0, 72, "Gameboy"},
       {1, 73, "Saturn"},
       {2, 75, "CD32"},
       {3, 71, "Gamegear"}},
      {{0, 57, "Megadrive"}},
      {{0, 57, "NES"},
       {1, 57, "SNES"},
       {2, 57, "N64"},
       {3, 57, "PSX"},
       {0, 72, "Gameboy"},
       {1, 73, "Jaguar"},
       {2, 75, "CD32"},
       {3, 71, "Gamegear"}},
      {{0, 57, "NES"}},
  };
  for (const bool tall : {true, false}) {
    SCOPED_TRACE(tall ? "43 rows" : "25 rows");
    const auto run = RunOn(
        src,
        [](auto& d) {
          for (int i = 0; i < 4; ++i) {
            if (i > 0) d.Keys({keys::kDown});
            d.Snap();
          }
        },
        tall ? std::vector<std::string>{} : std::vector<std::string>{"-CGA"});
    const int firstRow = tall ? 37 : 20;
    for (std::size_t g = 0; g < games.size(); ++g) {
      SCOPED_TRACE(g);
      const auto& m = run->snap(g).model;
      for (int offset = 0; offset < 4; ++offset) {
        const int row = firstRow + offset;
        // Columns 57 to 78: blanks in the tall box; the frame drawn in blue
        // on blue in the short one, where only the names count.
        std::string expected = tall ? std::string(22, ' ') : Cells(m, row, 57, 22);
        std::vector<bool> named(22, false);
        for (const Place& p : games[g]) {
          if (p.rowOffset != offset) continue;
          expected.replace(static_cast<std::size_t>(p.col - 57), p.name.size(), p.name);
          for (std::size_t i = 0; i < p.name.size(); ++i)
            named[static_cast<std::size_t>(p.col - 57) + i] = true;
        }
        EXPECT_EQ(Cells(m, row, 57, 22), expected) << "row " << row;
        for (int col = 57; col <= 78; ++col) {
          const bool isName = named[static_cast<std::size_t>(col - 57)];
          if (isName) {
            EXPECT_EQ(AttrAt(m, row, col), tall ? MakeAttr(0, 7) : MakeAttr(15, 1))
                << row << "," << col;
          } else if (!tall) {
            EXPECT_EQ(AttrAt(m, row, col), MakeAttr(1, 1)) << row << "," << col;
            EXPECT_TRUE(CharAt(m, row, col) == 32 || CharAt(m, row, col) == 205)
                << row << "," << col;
          }
        }
      }
    }
  }
}

TEST(KeyBuffer, TypedCharactersAreKeptAndOnlyTheFirstExtendedKeyOfAPassCounts) {
  struct Case {
    const char* what;
    std::vector<Key> burst;
    const char* selected;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"two Downs in one pass move once",
       {keys::kDown, keys::kDown},
       "Alone in the Dark",
       "Alone in the Dark"},
      {"three letters in one pass, none lost",
       {keys::Char('b'), keys::Char('u'), keys::Char('b')},
       "Bubble Bobble",
       "bub"},
      {"an extended key behind a letter in the same pass is dropped",
       {keys::Char('z'), keys::kUp},
       "Zak McKracken",
       "z"},
      {"a letter behind an extended key waits for the next pass",
       {keys::kEnd, keys::Char('a')},
       "Aladdin",
       "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(SixGames(), [&](auto& d) {
      d.Burst(c.burst);
      d.Snap();
    });
    EXPECT_EQ(SelectedRow(run->snap(0).model), c.selected);
    EXPECT_EQ(Cells(run->snap(0).model, 13, 58, 21), db::Pad(c.field, 21));
  }
}

// Keys that no table names change nothing on this screen (F3 and F4 find
// and filter; F9 and F10 are free).
TEST(KeyBuffer, KeysWithoutAnActionChangeNothing) {
  const auto run = RunOn(SixGames(), [](auto& d) {
    d.Snap();
    d.Keys({keys::kF9, keys::kF6, keys::kInsert, keys::Char('\xFF')});
    d.Snap();
    d.Keys({keys::kTab});
    d.Snap();
    d.Keys({keys::kF10, keys::Char('x'), keys::kDelete, keys::kF8});
    d.Snap();
  });
  EXPECT_EQ(run->snap(1).text, run->snap(0).text);
  EXPECT_EQ(run->snap(1).model.pages, run->snap(0).model.pages);
  EXPECT_EQ(run->snap(3).model.pages, run->snap(2).model.pages);
}

TEST(EmptyList, EveryKeyIsSafeAndTheScreenShowsNoGame) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(SixGames()));
  kvtest::WriteBytes(dir / "KARVELLO.CFG", {0, 0});
  const auto run = kvtest::RunBrowser(dir.Slashed(), [](auto& d) {
    d.Snap();
    d.Keys({keys::kDown, keys::kUp, keys::kPgDn, keys::kPgUp, keys::kEnd, keys::kHome,
            keys::Char('a'), keys::kBackspace, keys::kLeft, keys::kRight, keys::kEnter, keys::kTab,
            keys::kDown, keys::kPgDn, keys::kEnd, keys::kHome, keys::kTab, keys::Char('\x06')});
    d.Snap();
  });
  EXPECT_EQ(run->exitCode, 0);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& m = run->snap(i).model;
    EXPECT_EQ(kvtest::StatusText(m), "Cheat 0 von 0");
    for (int row = 18; row <= 31; ++row) EXPECT_EQ(Cells(m, row, 58, 17), std::string(17, ' '));
    for (int row = 18; row <= 40; ++row) EXPECT_EQ(Cells(m, row, 3, 50), std::string(50, ' '));
    EXPECT_EQ(Cells(m, 12, 3, 50), std::string(50, ' '));
    EXPECT_EQ(Cells(m, 15, 3, 40), std::string(40, ' '));
    EXPECT_EQ(CharAt(m, 17, 78), 194);
  }
  EXPECT_EQ(kvtest::ReadBytes(dir / "KARVELLO.CFG"), (std::vector<std::uint8_t>{0, 0}));
}

TEST(EmptyList, ExportPrintAndTheMaintenanceKeysWriteAndRunNothing) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(SixGames()));
  kvtest::WriteBytes(dir / "KARVELLO.CFG", {0, 0});
  const auto run = kvtest::RunBrowser(dir.Slashed(), [](auto& d) {
    d.Keys({keys::kF5});
    d.Snap();
    d.Keys({keys::kTab, keys::Char('d'), keys::kTab, keys::kF7, keys::kAltF12, keys::kAltF11});
    d.Snap();
  });
  EXPECT_EQ(run->exitCode, 0);
  EXPECT_EQ(kvtest::StatusText(run->snap(0).model), "Kein Spiel ausgewählt."_cp);
  EXPECT_EQ(kvtest::StatusText(run->snap(1).model), "Zu diesem Spiel gibt es keine Quelldatei.");
  EXPECT_FALSE(std::filesystem::exists(dir / "EXPORT.TXT"));
  EXPECT_FALSE(std::filesystem::exists(dir / "karvello.prt"));
  EXPECT_TRUE(run->dev().commands.empty());
  EXPECT_TRUE(run->dev().printerLines.empty());
}

}  // namespace
