// The database access layer on small crafted files: header check, data
// version, malformed headers and texts, the record cache.
#include "karvello/database.hpp"

#include <gtest/gtest.h>

#include "karvello/textview.hpp"
#include "karvello_support.hpp"
#include "textkit/termmap.hpp"

namespace {

using kvtest::Cheat;
using kvtest::Sources;

using Patch = std::function<void(std::vector<std::uint8_t>&)>;

// The two-game fixture database, damaged by patch, as KARVELLO.DAT in dir.
void WritePatchedDatabase(const kvtest::ScratchDir& dir, const Patch& patch) {
  auto bytes = kvtest::Build(Sources({Cheat("Alpha"), Cheat("Beta")}));
  patch(bytes);
  kvtest::WriteBytes(dir / "KARVELLO.DAT", bytes);
}

// The second picture row, where the error screen names the kind of error. A run that left fewer
// than two rows gives an empty string, so the comparison fails instead of indexing past the end.
std::string ErrorLine(const kvtest::Run& run) {
  const auto& pic = run.dev().picture;
  return pic.size() > 1 ? pic[1] : std::string();
}

TEST(DatabaseStart, PrintsInitDataAndTheInfoTextBeforeTheScreen) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources({Cheat("Alpha")})));
  const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr);
  EXPECT_EQ(run->exitCode, 0);
  EXPECT_EQ(run->dev().plainOutput, "\nInitData... Testdaten\n");
}

TEST(DatabaseStart, TheMagicChoosesTheEditionAndItsTypeNames) {
  struct Case {
    const char* magic;
    bool console;
  };
  for (const Case c : {Case{"Karvello-K", true}, Case{"Karvello-L", false},
                       Case{"Karvello-C", false}, Case{"karvello-k", false}}) {
    SCOPED_TRACE(c.magic);
    kvtest::ScratchDir dir;
    auto bytes = kvtest::Build(Sources({Cheat("Alpha", {2, 13})}));
    std::copy_n(c.magic, 10, bytes.begin());
    kvtest::WriteBytes(dir / "KARVELLO.DAT", bytes);
    const auto s = kvtest::StartBrowser(dir.Slashed());
    EXPECT_EQ(s->hc.device->plainOutput.find("Konsole: ") != std::string::npos, c.console);
    EXPECT_EQ(s->b().db.computerNames[2], c.console ? "SNES" : "Amiga");
    EXPECT_EQ(s->b().db.computerNames[13], c.console ? "Saturn" : "");
  }
}

TEST(DatabaseStart, DataVersionsOutside812To840AreRefused) {
  struct Case {
    int major, minor;
    bool accepted;
  };
  for (const Case c : {Case{8, 11, false}, Case{8, 12, true}, Case{8, 40, true}, Case{8, 41, false},
                       Case{9, 20, false}, Case{7, 30, false}}) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    kvtest::ScratchDir dir;
    auto src = Sources({Cheat("Alpha")});
    src.versionMajor = c.major;
    src.versionMinor = c.minor;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(src));
    const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr);
    EXPECT_EQ(run->exitCode, c.accepted ? 0 : 1);
    EXPECT_EQ(std::filesystem::exists(dir / "KARVELLO.CFG"), c.accepted);
    if (!c.accepted) {
      ASSERT_GE(run->dev().picture.size(), 2u);
      EXPECT_EQ(kvtest::Trimmed(run->dev().picture[0]), "Es ist ein Fehler aufgetreten.");
      EXPECT_EQ(kvtest::Trimmed(ErrorLine(*run)), "Art des Fehlers: Falsche Daten-Version");
    }
  }
}

// A damaged header ends on the error screen with the file-error message;
// nothing is read outside the file (the sanitizer build would see it).
TEST(DatabaseStart, AHeaderPointingOutsideTheFileEndsOnTheErrorScreen) {
  struct Case {
    const char* what;
    Patch patch;
  };
  const std::vector<Case> cases = {
      {"shapes past the end",
       [](auto& f) { kvtest::Put32(f, 64, static_cast<std::int32_t>(f.size()) - 100); }},
      {"title negative", [](auto& f) { kvtest::Put32(f, 76, -5); }},
      {"closing screen at 0", [](auto& f) { kvtest::Put32(f, 80, 0); }},
      {"help beyond", [](auto& f) { kvtest::Put32(f, 84, 0x7FFFFFF0); }},
      {"info beyond",
       [](auto& f) { kvtest::Put32(f, 88, static_cast<std::int32_t>(f.size()) + 1); }},
      {"info length past the end",
       [](auto& f) {
         kvtest::Put32(f, 88, static_cast<std::int32_t>(f.size()));
         f.back() = 200;
       }},
      {"record base beyond", [](auto& f) { kvtest::Put32(f, 68, 0x40000000); }},
      {"record count beyond the end", [](auto& f) { kvtest::Put16(f, 95, 32000); }},
      {"record count negative", [](auto& f) { kvtest::Put16(f, 95, -3); }},
      {"text base beyond",
       [](auto& f) { kvtest::Put32(f, 72, static_cast<std::int32_t>(f.size()) + 9); }},
      {"file shorter than its header", [](auto& f) { f.resize(60); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    WritePatchedDatabase(dir, c.patch);
    const auto run = kvtest::RunBrowser(dir.Slashed(), nullptr);
    EXPECT_EQ(run->exitCode, 1);
    EXPECT_EQ(kvtest::Trimmed(ErrorLine(*run)),
              "Art des Fehlers: Festplatten/Disketten-Fehler: 62");
    EXPECT_FALSE(std::filesystem::exists(dir / "KARVELLO.CFG"));
  }
}

// A faulty cheat text shows what can be read of it.
TEST(CheatText, MalformedTextsShowWhatCanBeRead) {
  struct Case {
    const char* what;
    Patch patch;
    std::vector<std::string> lines;  // expected lines, or the first few of them
    int lineCount;
  };
  const auto stored = [](const std::string& s) {
    return [s](std::vector<std::uint8_t>& f) { kvtest::ReplaceStoredText(f, 1, s); };
  };
  const auto field = [](std::size_t at, std::int32_t v) {
    return [at, v](std::vector<std::uint8_t>& f) {
      kvtest::Put32(f, kvtest::RecordOffset(f, 1) + at, v);
    };
  };
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "\x01x";
  const std::vector<Case> cases = {
      {"runs expand, length bytes count expanded characters",
       stored(std::string("\x06"
                          "abc\xF2x\x03",
                          7)),
       {"abcxxx"},
       1},
      {"a trailing 0 after a complete line starts no line",
       stored(std::string("\x02hi\x00", 4)),
       {"hi"},
       1},
      {"a length byte running past the end is cut",
       stored("\x03"
              "abc\x09"
              "de"),
       {"abc", "de"},
       2},
      {"a run mark among the last two bytes is dropped",
       stored("\x03"
              "abc\xF2x"),
       {"abc"},
       1},
      {"more than 2048 lines are cut", stored(many), {"x", "x"}, 2048},
      {"an empty text is one empty line", stored(""), {""}, 1},
      {"text position past the end of the file", field(112, 0x7FFFFF00), {""}, 1},
      {"text position before the text area", field(112, -1000000), {""}, 1},
      {"negative text length", field(116, -7), {""}, 1},
      {"text length past the end is clipped", field(116, 0x7FFFFFFF), {"Beschreibung Alpha"}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    WritePatchedDatabase(dir, c.patch);
    const auto s = kvtest::StartBrowser(dir.Slashed());
    karvello::Browser& b = s->b();
    if (c.lineCount >= 0) {
      EXPECT_EQ(karvello::LineCount(b), c.lineCount);
    }
    ASSERT_GE(karvello::LineCount(b), static_cast<int>(c.lines.size()));
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(karvello::CheatLine(b, static_cast<int>(i) + 1), c.lines[i]);
    // The pane shows exactly those lines and blanks below them.
    textkit::Key none;
    karvello::TextKey(b, none);
    const auto& m = s->hc.console->Model();
    for (std::size_t i = 0; i < c.lines.size(); ++i)
      EXPECT_EQ(kvtest::Cells(m, 18 + static_cast<int>(i), 3, 50),
                karvello::dbfile::Pad(c.lines[i], 50));
    if (c.lineCount >= 0 && c.lineCount < 23) {
      EXPECT_EQ(kvtest::Cells(m, 18 + c.lineCount, 3, 50), std::string(50, ' '));
    }
  }
}

// Bytes 0-31 and 127 land in cells as CP437 glyphs; the terminal device
// shows every cell by its glyph, so no escape sequence reaches the terminal.
TEST(CheatText, ControlBytesBecomeGlyphsNotTerminalCommands) {
  kvtest::ScratchDir dir;
  auto bytes = kvtest::Build(Sources({Cheat("Alpha")}));
  kvtest::ReplaceStoredText(bytes, 1, std::string("\x07\x1b[2J\x07\r\n", 8));
  kvtest::WriteBytes(dir / "KARVELLO.DAT", bytes);
  const auto run = kvtest::RunBrowser(dir.Slashed(), [](auto& d) { d.Snap(); });
  const auto& m = run->snap(0).model;
  EXPECT_EQ(kvtest::Cells(m, 18, 3, 8), std::string("\x1b[2J\x07\r\n "));
  const textkit::GlyphTable glyphs = textkit::MakeGlyphTable(m, false);
  for (int row = 1; row <= m.rows; ++row)
    for (int col = 1; col <= textkit::kColumns; ++col) {
      const char32_t g = textkit::LookOf(glyphs, m.At(m.shownPage, row, col)).glyph;
      EXPECT_TRUE(g >= 32 && g != 127 && (g < 0x80 || g >= 0xA0)) << row << "," << col;
    }
}

TEST(RecordCache, FetchingBeyondTheWindowReadsTheFileAndLeavesTheCache) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources(kvtest::NumberedCheats(250))));
  const auto s = kvtest::StartBrowser(dir.Slashed());
  karvello::Browser& b = s->b();
  ASSERT_EQ(b.db.cacheFirst, 1);
  EXPECT_EQ(b.db.cache[99].gameName.substr(0, 10), "Spiel 0100");
  karvello::FetchRecord(b, 101);
  EXPECT_EQ(b.db.currentRecord.gameName.substr(0, 10), "Spiel 0101");
  EXPECT_EQ(b.db.cacheFirst, 1);
  EXPECT_EQ(b.db.cache[0].gameName.substr(0, 10), "Spiel 0001");
  EXPECT_EQ(b.db.cache[99].gameName.substr(0, 10), "Spiel 0100");
}

TEST(RecordCache, TheWindowMovesOnlyWhenTheTopLeavesIt) {
  struct Case {
    int from, top, expected;
  };
  // 250 games; the window is reloaded 50 before the top, and near the end
  // of the index it ends 29 past the last game.
  for (const Case c : {Case{1, 81, 1}, Case{1, 82, 32}, Case{32, 31, 1}, Case{32, 112, 32},
                       Case{32, 113, 63}, Case{1, 237, 180}, Case{100, 60, 10}}) {
    SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.top));
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "KARVELLO.DAT", kvtest::Build(Sources(kvtest::NumberedCheats(250))));
    const auto s = kvtest::StartBrowser(dir.Slashed());
    karvello::Browser& b = s->b();
    b.db.cacheFirst = c.from;
    karvello::FillCache(b);
    karvello::ShiftCacheWindow(b, c.top);
    EXPECT_EQ(b.db.cacheFirst, c.expected);
    // Every slot holds its own position's record, or nothing past the end.
    for (int i = 0; i < karvello::kCacheSlots; ++i) {
      const int p = b.db.cacheFirst + i;
      EXPECT_EQ(b.db.cacheValid[static_cast<std::size_t>(i)], p <= 250);
      if (p <= 250) {
        EXPECT_EQ(b.db.cache[static_cast<std::size_t>(i)].gameName.substr(0, 10),
                  kvtest::NumberedName(p));
      }
    }
  }
}

}  // namespace
