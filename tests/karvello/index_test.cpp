// The index over the computer selection and the name search.
#include "karvello/index.hpp"

#include <gtest/gtest.h>

#include "karvello/database.hpp"
#include "karvello_support.hpp"
#include "textkit/cp437text.hpp"

namespace {

using namespace textkit::literals;

using kvtest::Cheat;
using kvtest::Sources;

void WriteMask(const kvtest::ScratchDir& dir, std::vector<std::uint8_t> bytes) {
  kvtest::WriteBytes(dir / "KARVELLO.CFG", bytes);
}

// Index positions count from 1, so the loop includes IndexCount itself.
std::vector<std::string> IndexedNames(karvello::Browser& b) {
  std::vector<std::string> names;
  for (int p = 1; p <= karvello::IndexCount(b); ++p)
    names.push_back(kvtest::Trimmed(karvello::GameName(b, p)));
  return names;
}

TEST(BuildIndex, TheMaskSelectsRecordsAndMasksWithAllMainTypesListEverything) {
  // Types are bit numbers + 1; "Fuenf" has only bit 5, "Leer" no type at all.
  const auto src = Sources({Cheat("Amiga", {2}), Cheat("Fuenf", {6}), Cheat("Konsole", {9}),
                            Cheat("Leer", {}), Cheat("Pc", {1}), Cheat("Pc Mac", {1, 7})});
  struct Case {
    std::uint16_t mask;
    std::vector<std::string> names;
  };
  const std::vector<std::string> all = {"Amiga", "Fuenf", "Konsole", "Leer", "Pc", "Pc Mac"};
  for (const Case& c :
       {Case{255, all}, Case{223, all}, Case{0xFFFF, all}, Case{222, {"Amiga", "Pc Mac"}},
        Case{1, {"Pc", "Pc Mac"}}, Case{32, {"Fuenf"}}, Case{256, {"Konsole"}}, Case{0, {}}}) {
    SCOPED_TRACE(c.mask);
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(src));
    WriteMask(dir,
              {static_cast<std::uint8_t>(c.mask & 0xFF), static_cast<std::uint8_t>(c.mask >> 8)});
    const auto s = kvtest::StartBrowser(dir.Slashed());
    EXPECT_EQ(s->b().run.computerMask, c.mask);
    EXPECT_EQ(IndexedNames(s->b()), c.names);
  }
}

TEST(BuildIndex, AConfigurationShorterThanTwoBytesCountsAsMissing) {
  for (const std::vector<std::uint8_t>& cfg :
       {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1}}) {
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources({Cheat("A", {2})})));
    WriteMask(dir, cfg);
    const auto s = kvtest::StartBrowser(dir.Slashed());
    EXPECT_EQ(s->b().run.computerMask, 255);
    EXPECT_EQ(karvello::IndexCount(s->b()), 1);
  }
}

TEST(BuildIndex, ShowsItsMessageAndForgetsTheLoadedRecordAndText) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources({Cheat("A"), Cheat("B")})));
  const auto s = kvtest::StartBrowser(dir.Slashed());
  karvello::Browser& b = s->b();
  ASSERT_EQ(b.db.loadedTextPosition, 1);
  karvello::BuildIndex(b);
  EXPECT_EQ(kvtest::Trimmed(kvtest::Cells(s->hc.console->Model(), 43, 2, 79)),
            "Baue Index auf... Bitte warten!");
  EXPECT_EQ(b.db.currentPosition, 0);
  EXPECT_EQ(b.db.loadedTextPosition, 0);
}

// More records than the old 4096-entry index: every one is listed.
TEST(BuildIndex, HoldsMoreThan4096Entries) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources(kvtest::NumberedCheats(5000, 1))));
  const auto s = kvtest::StartBrowser(dir.Slashed());
  ASSERT_EQ(karvello::IndexCount(s->b()), 5000);
  EXPECT_EQ(kvtest::Trimmed(karvello::GameName(s->b(), 5000)), "Spiel 5000");
  EXPECT_EQ(karvello::FindGame(s->b(), "spiel 4097"), 4097);
}

// The pairs rule out simpler rounding: integer division would give 1 for (1, 2) and 3 for (3, 4),
// and rounding halves up would give 3 for (2, 3). The midpoint decides which entry a search
// probes, and so the place it ends at when nothing matches.
TEST(FindGame, MidpointsRoundHalvesToTheEvenNeighbour) {
  EXPECT_EQ(karvello::MidpointHalfEven(1, 2), 2);  // 1.5
  EXPECT_EQ(karvello::MidpointHalfEven(2, 3), 2);  // 2.5
  EXPECT_EQ(karvello::MidpointHalfEven(3, 4), 4);  // 3.5
  EXPECT_EQ(karvello::MidpointHalfEven(1, 3), 2);
  EXPECT_EQ(karvello::MidpointHalfEven(0, 1), 0);  // 0.5
}

TEST(FindGame, FindsTheFirstNameBeginningWithTheTextOrThePlaceAfterTheLastProbe) {
  struct Case {
    std::vector<std::string> names;
    std::string typed;
    int expected;
  };
  const std::vector<Case> cases = {
      {{"A", "B", "D"}, "C", 3},
      {{"A", "B", "C", "D"}, "BZ", 4},
      {{"A", "B"}, "Z", 2},
      {{"Bravo", "Charlie"}, "b", 1},
      {{"A", "AB", "ABC", "B"}, "ab", 2},
      {{"Alpha", "Beta", "Beta 2", "Beta 3", "Gamma"}, "beta", 2},
      {{"Alpha", "Beta", "Beta 2", "Beta 3", "Gamma"}, "BETA 3", 4},
      {{"Alpha", "Beta", "Gamma"}, "  gam  ", 3},
      {{"Alpha", std::string("Ärger"_cp), "Zorro"}, "arg", 2},  // Ärger folds to ARGER
      {{"Alpha", std::string("Ärger"_cp), "Zorro"}, std::string("är"_cp), 2},  // typed ä folds too
      {{"Alpha", "Beta"}, "\xA0", 2},  // á (160) is not folded
      {{"Alpha", "Beta", "Gamma"}, "", 1},
      {{"Alpha", "Beta", "Gamma"}, "   ", 1},
      {{"One"}, "x", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(kvtest::FindGameAmong(c.names, c.typed), c.expected);
  }
}

TEST(FindGame, FoldIgnoresSurroundingBlanksCaseAndAccents) {
  EXPECT_EQ(karvello::dbfile::Fold("  Über Ärger  "_cp), "UBER ARGER");
  EXPECT_EQ(karvello::dbfile::Fold("\xA0"
                                   "b"),
            "\xA0"
            "B");
}

// The accented letters 128-154 fold to their base letter, each by itself;
// the codes around them stay.
TEST(FindGame, FoldTakesEachAccentedLetterToItsBaseLetter) {
  struct Row {
    int code;
    int folded;
  };
  const std::vector<Row> rows = {
      {128, 'C'},  // Ç
      {129, 'U'},  // ü
      {130, 'E'},  // é
      {131, 'A'},  // â
      {132, 'A'},  // ä
      {133, 'A'},  // à
      {134, 'A'},  // å
      {135, 'C'},  // ç
      {136, 'E'},  // ê
      {137, 'E'},  // ë
      {138, 'E'},  // è
      {139, 'I'},  // ï
      {140, 'I'},  // î
      {141, 'I'},  // ì
      {142, 'A'},  // Ä
      {143, 'A'},  // Å
      {144, 'E'},  // É
      {145, 'A'},  // æ
      {146, 'A'},  // Æ
      {147, 'O'},  // ô
      {148, 'O'},  // ö
      {149, 'O'},  // ò
      {150, 'U'},  // û
      {151, 'U'},  // ù
      {152, 'Y'},  // ÿ
      {153, 'O'},  // Ö
      {154, 'U'},  // Ü
      {127, 127},  // ⌂ stays
      {155, 155},  // ¢ stays
      {160, 160},  // á stays
      {161, 161},  // í stays
      {164, 164},  // ñ stays
      {165, 165},  // Ñ stays
      {225, 225},  // ß stays
      {255, 255},  // no-break space stays
  };
  for (const Row& r : rows) {
    const std::string name = {'x', static_cast<char>(r.code), 'y'};
    EXPECT_EQ(karvello::dbfile::Fold(name), std::string({'X', static_cast<char>(r.folded), 'Y'}))
        << "code " << r.code;
  }
}

}  // namespace
