// The text source formats read in-process: what a cheat file means, which
// faults stop the build at which line, and that every format reads back what
// its dump wrote.
#include "kvdata/sources.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "karvello/dbfile.hpp"
#include "karvello/sourcepath.hpp"
#include "kvdata/images.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/font8.hpp"

namespace {

using namespace textkit::literals;
namespace db = karvello::dbfile;
using Edition = db::Edition;

const std::string kHead =
    "Name: Lemmings 2\nAutor: Jens Beispiel\nTypen: Amiga, IBM-Machine, Atari\nOK: ja\n"
    "Beschreibung: Levelcodes für alle Stämme\n---\n";

// The detail of the failure that parsing raises, "" when it succeeds.
template <typename F>
std::string FailureOf(F&& f) {
  // Only textkit::Failure is caught; another exception type leaves the helper and fails the test
  // on its own.
  try {
    f();
  } catch (const textkit::Failure& e) {
    // This check is non-fatal, so the message still reaches the caller's own comparisons when the
    // code differs.
    EXPECT_EQ(e.code, 5);
    return e.what();
  }
  // A search for a place or reason in the empty string yields npos, so the callers' EXPECT_NE
  // against npos also catches a faulty text that parses without complaint.
  return "";
}

TEST(CheatSource, ReadsTheFieldsAndKeepsCheatLinesVerbatim) {
  const std::string text =
      "\xEF\xBB\xBF" + kHead + "erste Zeile\r\n  zweite mit Blanks  \r\n\r\nvierte\n\n\n";
  const auto c = kvdata::ParseCheatSource(text, "IMP/L/LEMMING2.TXT", Edition::kComputer);
  EXPECT_EQ(c.file, "LEMMING2.TXT");
  EXPECT_EQ(c.name, "Lemmings 2");
  EXPECT_EQ(c.author, "Jens Beispiel");
  EXPECT_EQ(c.types, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.description, "Levelcodes für alle Stämme"_cp);  // CP437 ü and ä
  // Trailing empty lines go: the format cannot keep a final empty line.
  EXPECT_EQ(c.lines,
            (std::vector<std::string>{"erste Zeile", "  zweite mit Blanks  ", "", "vierte"}));

  const auto console = kvdata::ParseCheatSource(
      "Name: Zelda\nAutor:\nTypen: PC-Engine GT, NES\nOK: nein\nBeschreibung:\n---\n", "Z.TXT",
      Edition::kConsole);
  EXPECT_EQ(console.author, "");
  EXPECT_EQ(console.types, (std::vector<int>{1, 12}));
  EXPECT_FALSE(console.ok);
  EXPECT_TRUE(console.lines.empty());
}

TEST(CheatSource, FaultsNameTheirLineAndReason) {
  struct Bad {
    std::string text;
    std::string where;   // "file:line:"
    std::string reason;  // part of the message
  };
  const std::string typen = "Typen: Amiga\nOK: ja\nBeschreibung: x\n---\n";
  const std::vector<Bad> cases = {
      {"", "F.TXT:1:", "„Name:“ fehlt"},
      {"Name: A\nTypen: Amiga\n", "F.TXT:2:", "„Autor:“ fehlt"},
      {"Name: A\nName: B\n", "F.TXT:2:", "„Name:“ steht doppelt"},
      {"Name: A\nAutor: B\n---\n", "F.TXT:3:", "„Typen:“ fehlt vor „---“"},
      {"Name:\nAutor:\n" + typen, "F.TXT:1:", "Spielname ist leer"},
      {"Name: " + std::string(51, 'N') + "\nAutor:\n" + typen, "F.TXT:1:", "51 Zeichen"},
      {"Name: A\nAutor: " + std::string(51, 'a') + "\n" + typen, "F.TXT:2:", "51 Zeichen"},
      {"Name: A\nAutor:\nTypen: Amgia\nOK: ja\nBeschreibung:\n---\n",
       "F.TXT:3:", "unbekannter Typ „Amgia“"},
      {"Name: A\nAutor:\nTypen: NES\nOK: ja\nBeschreibung:\n---\n", "F.TXT:3:", "erlaubt sind"},
      {"Name: A\nAutor:\nTypen:\nOK: ja\nBeschreibung:\n---\n", "F.TXT:3:", "keine Typen"},
      {"Name: A\nAutor:\nTypen: Amiga\nOK: vielleicht\nBeschreibung:\n---\n",
       "F.TXT:4:", "„ja“ oder „nein“"},
      {"Name: A\nAutor:\nTypen: Amiga\nOK: ja\nBeschreibung:\nText\n", "F.TXT:6:", "„---“"},
      {"Name: A\nAutor:\nTypen: Amiga\nOK: ja\nBeschreibung:\n", "F.TXT:6:", "„---“ fehlt"},
      {"Name: A €\nAutor:\n" + typen, "F.TXT:1:", "Spalte 9: das Zeichen „€“ (U+20AC)"},
      {"Name: A\nAutor:\n" + typen + "ok\n\tTab\n", "F.TXT:8:", "Tabulator"},
      {"Name: A\nAutor:\n" + typen + "\xFF\n", "F.TXT:7:", "UTF-8"},
      {"Name: A\nAutor:\n" + typen + std::string(256, 'x') + "\n", "F.TXT:7:", "256 Zeichen"},
      {"Name: A\nAutor:\n" + typen + std::string(242, 'x') + "\n", "F.TXT:7:", "genau 242"},
      {"Name: A\nAutor:\n" + typen + "a ≥ b\n", "F.TXT:7:", "Spalte 3"},
      {"Name: A\nAutor:\nTypen: Amiga\nOK: ja\nBeschreibung: " + std::string(256, 'd') + "\n---\n",
       "F.TXT:5:", "256 Zeichen"},
  };
  for (const auto& b : cases) {
    SCOPED_TRACE(b.text.substr(0, 60));
    const std::string what =
        FailureOf([&] { kvdata::ParseCheatSource(b.text, "F.TXT", Edition::kComputer); });
    EXPECT_NE(what.find(b.where + " "), std::string::npos) << what;
    EXPECT_NE(what.find(b.reason), std::string::npos) << what;
  }
}

TEST(CheatSource, LineAndSizeLimitsCountTheDescription) {
  std::string text = kHead;
  // With the description as one line of text, 2047 cheat lines reach the limit of 2048 exactly and
  // must still be accepted.
  for (int i = 0; i < 2047; ++i) text += "x\n";
  EXPECT_EQ(kvdata::ParseCheatSource(text, "F.TXT", Edition::kComputer).lines.size(), 2047u);
  text += "the 2049th line\n";
  // Six header lines, then the 2048th cheat line is the 2049th line of text.
  EXPECT_NE(FailureOf([&] {
              kvdata::ParseCheatSource(text, "F.TXT", Edition::kComputer);
            }).find("F.TXT:2054: mehr als 2048 Zeilen"),
            std::string::npos);

  std::string big = kHead;
  for (int i = 0; i < 200; ++i) big += std::string(200, 'y') + "\n";
  const std::string what =
      FailureOf([&] { kvdata::ParseCheatSource(big, "F.TXT", Edition::kComputer); });
  // 1 + 26 (the description) + 162 x 201 > 32767 at the 163rd cheat line.
  EXPECT_NE(what.find("F.TXT:169: der Text wird hier länger als 32767 Bytes"), std::string::npos)
      << what;
}

TEST(CheatSource, FileNamesAndTheirFolders) {
  struct Name {
    const char* name;
    bool valid;
    // The folder is expected for invalid names too, since InitialFolder looks at the name
    // independently of the validity check.
    char folder;
  };
  // A capital first letter names its own folder; digits, punctuation and small letters share '_'.
  // A valid name has at most eight characters and an optional extension of one to three, so
  // "ABCDEFGHI.TXT", "A.TEXT" and "A." fail. A hyphen is accepted inside the name but not at its
  // start.
  for (const Name& n : std::vector<Name>{{"LEMMINGS.TXT", true, 'L'},
                                         {"MONKEY2.TXT", true, 'M'},
                                         {"1942.TXT", true, '_'},
                                         {"_X-1", true, '_'},
                                         {"-X.TXT", false, '_'},
                                         {"ABCDEFGH.ABC", true, 'A'},
                                         {"ABCDEFGHI.TXT", false, 'A'},
                                         {"A.TEXT", false, 'A'},
                                         {"lemmings.txt", false, '_'},
                                         {"A.", false, 'A'},
                                         {".TXT", false, '_'},
                                         {"../../X", false, '_'},
                                         {"A B.TXT", false, 'A'}}) {
    EXPECT_EQ(karvello::IsUpperCase83Name(n.name), n.valid) << n.name;
    EXPECT_EQ(karvello::InitialFolder(n.name), n.folder) << n.name;
  }
}

TEST(CheatSource, FormatReadsBackAsTheSameCheat) {
  kvdata::CheatSource c{"X.TXT", std::string(" Grün "_cp), "", {2, 9, 13}, true,
                        "",      {"", "\x01 \x0D", "  "}};
  const std::string text = kvdata::FormatCheatSource(c, Edition::kConsole);
  EXPECT_NE(text.find("Typen: SNES, Megadrive, Saturn\n"), std::string::npos) << text;
  const auto back = kvdata::ParseCheatSource(text, "IMP/X/X.TXT", Edition::kConsole);
  EXPECT_EQ(back.name, " Grün"_cp);  // trailing blanks of a field are not kept
  EXPECT_EQ(back.types, c.types);
  EXPECT_EQ(back.lines, (std::vector<std::string>{"", "\x01 \x0D", "  "}));
  kvdata::CheatSource trimmed = c;
  trimmed.name = " Grün"_cp;
  EXPECT_EQ(kvdata::FormatCheatSource(back, Edition::kConsole),
            kvdata::FormatCheatSource(trimmed, Edition::kConsole));
}

TEST(ScreenImage, FormatAndParseAreInverse) {
  std::vector<std::uint8_t> cells;
  // Eight rows of 80 cells, each a code byte followed by an attribute byte with the foreground in
  // the low four bits. Cell 300, for example, gets code 46 and attribute 44 (0x2C), which is
  // colour 12 on 2. The codes include line feed, carriage return and '|', which also have a
  // meaning in the text format.
  for (int i = 0; i < 640; ++i) {
    cells.push_back(static_cast<std::uint8_t>(1 + i % 255));  // every code but 0
    cells.push_back(static_cast<std::uint8_t>(i % 128));      // every fg on every bg 0-7
  }
  const std::string text = kvdata::FormatImage(cells, 8);
  EXPECT_EQ(kvdata::ParseImage(text, 8, "t.txt"), cells);
}

TEST(ScreenImage, FaultsNameTheirLine) {
  std::vector<std::uint8_t> cells;
  for (int i = 0; i < 160; ++i) cells.insert(cells.end(), {' ', 0x17});  // 7 on 1
  const std::string good = kvdata::FormatImage(cells, 2);
  // Works on a copy and changes the first match only. The searched text has to occur in the good
  // image: with npos as position std::string::replace throws.
  const auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    s.replace(s.find(from), from.size(), to);
    return s;
  };
  const auto header = good.find("[Zeichen]\n");
  // The line of the first character row.
  const auto first = static_cast<std::size_t>(
      std::count(good.begin(), good.begin() + static_cast<long>(header), '\n') + 2);
  const std::string row = "[Zeichen]\n|" + std::string(80, ' ') + "|";
  struct Bad {
    std::string text;
    std::size_t line;
    std::string reason;
  };
  const std::vector<Bad> cases = {
      {replace(row, "[Zeichen]\n|" + std::string(79, ' ') + "|"), first, "79 Zeichen"},
      {replace(row, "[Zeichen]\nx" + std::string(81, ' ')), first, "mit „|“ beginnen"},
      {replace("[Vordergrund]\n" + std::string(80, '7'),
               "[Vordergrund]\n" + std::string(79, '7') + "G"),
       first + 3, "Spalte 80: „G“ ist keine Farbe"},
      {replace("[Hintergrund]\n" + std::string(80, '1'), "[Hintergrund]\n8" + std::string(79, '1')),
       first + 6, "Hintergrundfarbe 0-7"},
      {replace("\n[Hintergrund]\n", "\n[Hinten]\n"), first + 5, "[Hintergrund]"},
      {good + std::string(80, '0') + "\n", first + 8, "unerwartete Zeile"},
  };
  for (const auto& b : cases) {
    SCOPED_TRACE(b.reason);
    const std::string what = FailureOf([&] { kvdata::ParseImage(b.text, 2, "img.txt"); });
    EXPECT_NE(what.find("img.txt:" + std::to_string(b.line) + ": "), std::string::npos) << what;
    EXPECT_NE(what.find(b.reason), std::string::npos) << what;
  }
}

TEST(HelpPage, ShortPagesAreBlankFilledAndReadBack) {
  const std::string page = kvdata::ParseHelpPage(
      "# Kommentar\n|" + std::string(64, 'a') + "|\n|ä" + std::string(63, ' ') + "|\n", "h.txt");
  ASSERT_EQ(page.size(), 1280u);
  EXPECT_EQ(page.substr(0, 64), std::string(64, 'a'));
  EXPECT_EQ(page.substr(64, 1), "ä"_cp);
  EXPECT_EQ(page.substr(128), std::string(1152, ' '));
  EXPECT_EQ(kvdata::ParseHelpPage(kvdata::FormatHelpPage(page), "h.txt"), page);

  std::string tooMany;
  for (int i = 0; i < 21; ++i) tooMany += "|" + std::string(64, ' ') + "|\n";
  EXPECT_NE(FailureOf([&] { kvdata::ParseHelpPage(tooMany, "h.txt"); }).find("h.txt:21: "),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              kvdata::ParseHelpPage("|zu kurz|\n", "h.txt");
            }).find("h.txt:1: 7 Zeichen zwischen den Strichen, 64 erwartet"),
            std::string::npos);
}

TEST(Font, ListsOnlyTheGlyphsThatDifferFromTheStandardSet) {
  auto font = textkit::RomFont8();
  // A glyph is eight bytes, one per dot row from the top, so this sets the top row of 179.
  font[179 * 8] = 0xFF;
  // Flipping a bit makes the last row of the last glyph differ whatever the standard set holds
  // there.
  font[255 * 8 + 7] ^= 0x01;
  const std::string text = kvdata::FormatFont(font);
  EXPECT_NE(text.find("# 3D-Rahmen: linke Kante\nZeichen 179\nXXXXXXXX\n"), std::string::npos);
  EXPECT_NE(text.find("Zeichen 255\n"), std::string::npos);
  EXPECT_EQ(text.find("Zeichen 65\n"), std::string::npos);
  // Glyph 65 is not in the text, so equality also shows that parsing fills unlisted glyphs from
  // the standard set.
  EXPECT_EQ(kvdata::ParseFont(text, "f.font"), font);

  EXPECT_NE(FailureOf([&] { kvdata::ParseFont("Zeichen 300\n", "f.font"); }).find("f.font:1: "),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              kvdata::ParseFont("Zeichen 1\nXXXX....\nXX\n", "f.font");
            }).find("f.font:3: eine Punktzeile"),
            std::string::npos);
  EXPECT_NE(FailureOf([&] {
              kvdata::ParseFont("Zeichen 1\n" + std::string(8 * 9, '.') + "\n", "f.font");
            }).find("f.font:2: "),
            std::string::npos);
}

TEST(Edition, ChoosesTheEditionAndTakesTheInfoText) {
  const auto e = kvdata::ParseEdition("# x\nAusgabe: Konsole\nInfo: Stand März\n", "e.txt");
  EXPECT_EQ(e.edition, Edition::kConsole);
  EXPECT_EQ(e.info, "Stand März"_cp);
  EXPECT_EQ(kvdata::ParseEdition(kvdata::FormatEdition(e), "e.txt").info, e.info);
  EXPECT_NE(
      FailureOf([] { kvdata::ParseEdition("Ausgabe: Amiga\nInfo:\n", "e.txt"); }).find("e.txt:1: "),
      std::string::npos);
  EXPECT_NE(FailureOf([] {
              kvdata::ParseEdition("Ausgabe: Computer\nInfo: " + std::string(256, 'i') + "\n",
                                   "e.txt");
            }).find("e.txt:2: der Info-Text hat 256 Zeichen"),
            std::string::npos);
}

TEST(Database, RecordsAreSortedByTheBrowsersFoldedNames) {
  kvdata::CheatDatabaseSources src = kvdata::MinimalCheatSources();
  // Source order, then the order by Fold: ALPHA, ARGER (Ä), BETA, UBER (Ü), ULTIMA, ZAK.
  for (std::string_view name :
       {"zak"_cp, "Ärger"_cp, "  Alpha"_cp, "beta"_cp, "Über"_cp, "Ultima"_cp})
    src.cheats.push_back({"F.TXT", std::string(name), "", {1}, false, "", {}});
  const auto back = kvdata::ReadCheatDatabase(kvdata::BuildCheatDatabase(src));
  std::vector<std::string> names;
  for (const auto& c : back.cheats) names.push_back(c.name);
  EXPECT_EQ(names, (std::vector<std::string>{"  Alpha", std::string("Ärger"_cp), "beta",
                                             std::string("Über"_cp), "Ultima", "zak"}));
  for (std::size_t i = 1; i < back.cheats.size(); ++i)
    EXPECT_LT(db::Fold(back.cheats[i - 1].name), db::Fold(back.cheats[i].name));
}

TEST(Database, ACheatBuiltInMemoryIsCheckedLikeASourceFile) {
  // The bad number comes second, after a valid 1, so a check of the first type alone would not be
  // enough. The message names the file without a line, as there is no source text to point into.
  for (const int type : {0, 14}) {
    kvdata::CheatDatabaseSources src = kvdata::MinimalCheatSources();
    src.cheats.push_back({"T.TXT", "Spiel", "", {1, type}, false, "", {}});
    EXPECT_NE(FailureOf([&] {
                kvdata::BuildCheatDatabase(src);
              }).find("T.TXT: Typ " + std::to_string(type) + " gibt es nicht"),
              std::string::npos)
        << type;
  }
}

}  // namespace
