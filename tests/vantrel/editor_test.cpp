// The editor run end to end on the headless console: start-up, usage text,
// resource file checks, the main screen, the key loop and the exit.
#include "vantrel/editor.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <tuple>

#include "fixture.hpp"
#include "modes.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/resfile.hpp"

namespace {

using namespace textkit::literals;

namespace keys = textkit::keys;
using textkit::Key;
using vtest::Driver;
using vtest::FileRun;
using vtest::Join;
using vtest::StatusOffset;
using vtest::Times;

// Failure texts are held in CP437, where 84 hex is the letter ä, while the headless picture holds
// UTF-8, so an expected text has to pass through here before the two are compared.
std::string Utf8(const std::string& cp437) { return textkit::Cp437ToUtf8(cp437); }

// Joins the plain output from before the screen with the rows left on it at the end, so a search
// finds a message in whichever place it went. The line break after each row keeps a match from
// running across two rows.
std::string Everything(const textkit::HeadlessDevice& d) {
  std::string all = d.plainOutput;
  for (const auto& r : d.picture) all += r + "\n";
  return all;
}

// Sets a file's modification time a year back and returns it: a write in
// the test's second would otherwise go unseen.
std::filesystem::file_time_type AgeFile(const std::string& path) {
  std::filesystem::last_write_time(
      path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  // The time is read back because a file system may store it coarser than the clock gives it;
  // comparing with the computed value could then fail although nothing was written.
  return std::filesystem::last_write_time(path);
}

TEST(StartUp, UsageTextForHelpRequestsOnly) {
  struct Case {
    std::vector<std::string> args;
    bool usage;
  };
  const Case cases[] = {
      {{"?"}, true},    {{"/?"}, true},  {{"-?"}, true}, {{"x", "/?", "y"}, true},
      {{"/?x"}, false}, {{"x?"}, false}, {{}, false},
  };
  for (const auto& c : cases) {
    vtest::Session s(c.args);
    EXPECT_EQ(s.Run(), 0);
    const std::string out = s.Dev().plainOutput;
    EXPECT_EQ(out.rfind("\nVantrel V8.21\n\n(c) 1996 Das Vantrel-Team\n\nReleased: 15.10.96\n", 0),
              0u);
    const std::string usage =
        "\nUSAGE: VANTREL <Filename>\n\n<Filename> muß der Name des zu editierenden Files "
        "sein.\n\n";
    EXPECT_EQ(out.find(usage) != std::string::npos, c.usage) << c.args.size();
    // The usage text needs no screen; otherwise the file choice takes it.
    EXPECT_EQ(s.Dev().started, !c.usage);
  }
}

TEST(StartUp, ProgressLinesBeforeTheScreen) {
  FileRun r(vtest::Pattern(10));
  EXPECT_EQ(r.session.Run(), 0);
  EXPECT_NE(
      r.Dev().plainOutput.find("Released: 15.10.96\n\nHexBuild...\nInitData...\nInitVar...\n"),
      std::string::npos);
}

TEST(StartUp, TheVersionTagIsInTheProgramButNeverShown) {
  const std::vector<std::uint8_t> exe = kvtest::ReadBytes(VANTREL_EXE);
  const std::string tag = vantrel::kVersionTag;
  EXPECT_NE(std::search(exe.begin(), exe.end(), tag.begin(), tag.end()), exe.end());
  FileRun r(vtest::Pattern(10));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  std::string screen;
  for (const auto& row : r.Dev().snapshots.at(0).text) screen += row;
  EXPECT_EQ((Everything(r.Dev()) + screen).find("$VER"), std::string::npos);
}

TEST(ResourceFile, MissingForeignOrBrokenFilesEndWithTheirMessages) {
  const auto good = kvdata::BuildResourceFile(vtest::TestResources());
  auto patched = [&](std::size_t at, std::vector<std::uint8_t> bytes) {
    auto b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  struct Case {
    const char* what;
    std::optional<std::vector<std::uint8_t>> file;  // empty: no file
    int exitCode;
    std::string message;
  };
  const std::vector<std::uint8_t> bigPos = {0xFF, 0xFF, 0xFF, 0x7F};
  const std::vector<std::uint8_t> zero = {0, 0, 0, 0};
  const std::vector<std::uint8_t> minus = {0xFF, 0xFF, 0xFF, 0xFF};
  const Case cases[] = {
      {"missing", std::nullopt, 1, "not found!"},
      {"magic without blank", patched(7, {'_'}), 16, "Falsches Datenfile!"},
      {"empty", std::vector<std::uint8_t>{}, 16, "Falsches Datenfile!"},
      {"font position 0", patched(64, zero), 16, "Fehler beim Dateizugriff!"},
      {"header position 0", patched(68, zero), 16, "Fehler beim Dateizugriff!"},
      {"exit position -1", patched(72, minus), 16, "Fehler beim Dateizugriff!"},
      {"help position 0", patched(76, zero), 16, "Fehler beim Dateizugriff!"},
      {"cut after the magic", std::vector<std::uint8_t>(good.begin(), good.begin() + 40), 16,
       "Fehler beim Dateizugriff!"},
      {"font beyond the end", patched(64, bigPos), 16, "Fehler beim Dateizugriff!"},
  };
  for (const auto& c : cases) {
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "f.bin", {1, 2, 3});
    const auto before = std::filesystem::last_write_time(dir / "f.bin");
    vtest::Session s({dir / "f.bin"});
    std::filesystem::remove(s.prog / "VANTREL.DAT");
    if (c.file) kvtest::WriteBytes(s.prog / "VANTREL.DAT", *c.file);
    EXPECT_EQ(s.Run(), c.exitCode) << c.what;
    const std::string shown = Everything(s.Dev());
    EXPECT_NE(shown.find(c.message), std::string::npos) << c.what << ": " << shown;
    if (!c.file) {
      EXPECT_NE(shown.find("File " + s.prog.Path() + "/VANTREL.DAT not found!"), std::string::npos);
    }
    EXPECT_EQ(kvtest::ReadBytes(dir / "f.bin"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(std::filesystem::last_write_time(dir / "f.bin"), before) << c.what;
  }
}

TEST(MainScreen, PanelsHeaderFileNameWindowAndStatus) {
  std::vector<std::uint8_t> bytes(17);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(0x41 + i);
  FileRun r(bytes);
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& snap = r.Dev().snapshots.at(0);
  const auto& m = snap.model;
  const auto at = [&](int row, int col) { return m.At(m.shownPage, row, col); };
  EXPECT_EQ(m.rows, 43);
  EXPECT_FALSE(m.romFont);
  EXPECT_EQ(m.substitutes.full.count(183), 1u);
  // Header: the image, then the version and the keys over it.
  EXPECT_NE(snap.text[4].find("KOPFBILD"), std::string::npos);
  EXPECT_EQ(kvtest::Cells(snap, 2, 1, 11), " F1 - Hilfe");
  EXPECT_EQ(kvtest::Cells(snap, 3, 1, 12), " F2 - Suchen");
  EXPECT_EQ(kvtest::Cells(snap, 4, 1, 12), " F3 - Weiter");
  EXPECT_EQ(kvtest::Cells(snap, 2, 75, 5), "V8.21");
  EXPECT_EQ(at(2, 75).attr, 0x78);
  EXPECT_EQ(at(8, 28).ch, 169);
  EXPECT_EQ(at(8, 28).attr, 0x70);
  // The two panels: dark left edge, light right edge, light top, dark bottom.
  for (const auto& [top, bottom, inner] : {std::tuple{13, 41, 1}, std::tuple{10, 12, 2}}) {
    EXPECT_EQ(at(top, 1), (textkit::Cell{183, 0x78}));
    EXPECT_EQ(at(top, 2), (textkit::Cell{184, static_cast<std::uint8_t>(0x0F + 16 * inner)}));
    EXPECT_EQ(at(top, 80), (textkit::Cell{186, 0x7F}));
    EXPECT_EQ(at(bottom, 79), (textkit::Cell{185, static_cast<std::uint8_t>(0x08 + 16 * inner)}));
    EXPECT_EQ(at(bottom - 1, 1).ch, 183);
  }
  EXPECT_EQ(at(9, 40), (textkit::Cell{32, 0x7F}));
  EXPECT_EQ(at(42, 40), (textkit::Cell{32, 0x7F}));
  // File name panel.
  EXPECT_EQ(kvtest::Cells(snap, 11, 3, static_cast<int>(r.path.size())), r.path);
  EXPECT_EQ(at(11, 3).attr, 0x2F);
  // Window: two lines, the second with only the byte at offset 16.
  EXPECT_EQ(vtest::WindowRow(snap, 0),
            "0000:0000 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50 ABCDEFGH IJKLMNOP ");
  EXPECT_EQ(vtest::WindowRow(snap, 1),
            "0000:0010 51" + std::string(47, ' ') + "Q" + std::string(17, ' '));
  EXPECT_EQ(vtest::WindowRow(snap, 2), std::string(77, ' '));
  EXPECT_EQ(at(14, 3).attr, 0x1F);
  EXPECT_EQ(at(14, 16).attr, 0x1E);
  EXPECT_EQ(at(14, 63).attr, 0x1B);
  // The cursor on offset 0, high digit.
  EXPECT_EQ(at(14, 13).attr, 0x70);
  EXPECT_EQ(at(14, 14).attr, 0x70);
  EXPECT_EQ(at(14, 62).attr, 0x70);
  EXPECT_EQ(at(14, 62).ch, 'A');
  EXPECT_TRUE(m.cursorVisible);
  EXPECT_EQ(std::pair(m.cursorRow, m.cursorCol), std::pair(14, 13));
  EXPECT_EQ(snap.text[42],
            " Segment:     0 ($0000)" + std::string(33, ' ') + "Position:     0 ($0000) ");
  EXPECT_EQ(at(43, 80).attr, 0x0E);
}

TEST(MainScreen, CharacterColumnShowsDotsForControlAndFontCodes) {
  std::vector<std::uint8_t> bytes(256);
  for (int v = 0; v < 256; ++v) bytes[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(v);
  FileRun r(bytes);
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& m = r.Dev().snapshots.at(0).model;
  for (int v = 0; v < 256; ++v) {
    const int row = 14 + v / 16;
    const int j = v % 16;
    // The second group of eight is set off by one column: offset 7 has its high digit in column
    // 34, offset 8 in 38 instead of 37. The character part does the same, 69 and then 71.
    const int hexCol = j < 8 ? 3 * j + 13 : 3 * j + 14;
    const int charCol = j < 8 ? j + 62 : j + 63;
    // Codes 183 to 186 draw the panel edges and 169 stands in the header, so as data bytes such
    // codes show the dot, character 250, instead. A byte of value 250 looks the same as a dot;
    // only the hex part tells them apart.
    const bool dot = v < 32 || v == 169 || (v >= 179 && v <= 218);
    EXPECT_EQ(m.At(0, row, charCol).ch, dot ? 250 : v) << v;
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", v);
    EXPECT_EQ(m.At(0, row, hexCol).ch, hex[0]);
    EXPECT_EQ(m.At(0, row, hexCol + 1).ch, hex[1]);
  }
}

TEST(MainScreen, LongFileNamesShowTheirEnd) {
  EXPECT_EQ(vantrel::ShownFileName(std::string(72, 'a')), std::string(72, 'a'));
  const std::string name73 = std::string("/").append(60, 'd').append("/0123456789a");
  ASSERT_EQ(name73.size(), 73u);
  EXPECT_EQ(vantrel::ShownFileName(name73), "..." + name73.substr(3));
  // On screen, with a real path of 73 characters or more.
  kvtest::ScratchDir dir;
  const std::string sub = dir / std::string(80 - dir.Path().size(), 'x');
  std::filesystem::create_directory(sub);
  const std::string path = sub + "/datei.bin";
  kvtest::WriteBytes(path, {1});
  vtest::Session s({path});
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  EXPECT_EQ(kvtest::Cells(s.Dev().snapshots.at(0), 11, 3, 73),
            "..." + path.substr(path.size() - 70));
  EXPECT_EQ(s.At(0, 11, 76).ch, 32);
}

using vtest::MoveCase;

TEST(KeyLoop, CursorMovesAndStopsAtBothEnds) {
  const MoveCase cases[] = {
      {"left of offset 0 selects its low digit", 100, {keys::kLeft}, 0, 14, 14, "0000:0000"},
      {"right of the last low digit stays on the last byte, high digit",
       100,
       {keys::kEnd, keys::kRight, keys::kRight},
       99,
       22,
       20,
       "0000:0000"},
      {"up from offset 5 lands on 0", 100, Join({Times(10, keys::kRight), {keys::kUp}}), 0, 13, 14,
       "0000:0000"},
      {"down from 10 before the last lands on the last", 100,
       Join({{keys::kEnd}, Times(20, keys::kLeft), {keys::kDown}}), 99, 22, 20, "0000:0000"},
      {"PgDn from 0 of a large file", 100000, {keys::kPgDn}, 432, 13, 40, "0000:0010"},
      {"PgUp back puts the line on top",
       100000,
       {keys::kPgDn, keys::kPgDn, keys::kPgUp},
       432,
       13,
       14,
       "0000:01B0"},
      {"End shows the last line at the bottom", 100000, {keys::kEnd}, 99999, 59, 40, "0001:84F0"},
      {"Home from the end", 100000, {keys::kEnd, keys::kHome}, 0, 13, 14, "0000:0000"},
      {"down at the window's foot scrolls one line", 1000, Times(27, keys::kDown), 432, 13, 40,
       "0000:0010"},
      {"Tab: character entry moves by bytes",
       100,
       {keys::kTab, keys::kRight, keys::kRight},
       2,
       64,
       14,
       "0000:0000"},
      {"Tab twice: hex entry again",
       100,
       {keys::kTab, keys::kTab, keys::kRight},
       0,
       14,
       14,
       "0000:0000"},
      {"Up on the first line of a one-byte file",
       1,
       {keys::kUp, keys::kPgDn},
       0,
       13,
       14,
       "0000:0000"},
  };
  // A page is 27 lines, 27 * 16 = 432 bytes. PgDn from 0 puts the cursor on row 40 and scrolls
  // just one line, hence the top address 0010. For End in 100000 bytes the last line is 1:8690
  // hex; 26 lines of 16 bytes (1A0 hex) above it is 1:84F0.
  for (const auto& c : cases) {
    FileRun r(vtest::Pattern(c.size));
    r.Dev().Keys(c.keys);
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0) << c.what;
    const auto& snap = r.Dev().snapshots.at(0);
    EXPECT_EQ(StatusOffset(snap), c.offset) << c.what;
    EXPECT_EQ(snap.model.cursorCol, c.col) << c.what;
    EXPECT_EQ(snap.model.cursorRow, c.row) << c.what;
    EXPECT_EQ(vtest::WindowRow(snap, 0).substr(0, 9), c.firstLine) << c.what;
    EXPECT_EQ(snap.model.At(0, c.row, c.col).attr, 0x70) << c.what;  // the inverse cell
  }
}

TEST(KeyLoop, OffsetsOfElevenDigitsShowWholeAndScroll) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "sparse.bin";
  const std::int64_t size = (std::int64_t{1} << 40) + 0x1234;
  kvtest::WriteBytes(path, {0x5A});
  if (truncate(path.c_str(), size) != 0) GTEST_SKIP() << "no sparse file of 1 TiB here";
  vtest::Session s({path});
  s.settings.freeSpace = 0;  // no backup of a terabyte
  s.Dev().Keys({keys::kEnd});
  s.Dev().Snap();
  s.Dev().Keys(std::vector<Key>(30, keys::kUp));  // the last four scroll the window
  s.Dev().Snap();
  s.Dev().Keys({keys::kHome});
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  const auto lineOffsets = [&](std::size_t snap) {
    std::vector<std::string> out;
    for (int row = 14; row <= 40; ++row)
      out.push_back(kvtest::Cells(s.Dev().snapshots[snap], row, 1, 12));
    return out;
  };
  const auto expect = [&](std::int64_t top) {
    std::vector<std::string> out;
    for (int i = 0; i < 27; ++i) {
      char t[16];
      std::snprintf(t, sizeof t, "%011llX ", static_cast<unsigned long long>(top + 16 * i));
      out.push_back(t);
    }
    return out;
  };
  const std::int64_t endTop = ((size - 1) / 16 - 26) * 16;
  EXPECT_EQ(lineOffsets(0), expect(endTop));
  EXPECT_EQ(lineOffsets(1), expect(endTop - 4 * 16));
  EXPECT_EQ(lineOffsets(2), expect(0));
  EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[0], 40, 13, 11), "00 00 00 00");
  EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[2], 14, 13, 2), "5A");
  EXPECT_EQ(s.Dev().snapshots[0].text[42],
            " Segment: 16777216 ($1000000)" + std::string(27, ' ') + "Position:  4659 ($1233) ");
  EXPECT_EQ(static_cast<std::int64_t>(std::filesystem::file_size(path)), size);
}

TEST(KeyLoop, KeysTypedAheadAreDropped) {
  FileRun r(vtest::Pattern(100));
  r.Dev().Keys({keys::kTab});
  // The keys of a burst are waiting together, and only the first of them counts. After Tab one
  // Right gives offset 1, one Down gives 17; with all six keys applied it would be 36.
  r.Dev().Burst({keys::kRight, keys::kRight, keys::kRight, keys::kRight});
  r.Dev().Burst({keys::kDown, keys::kDown});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Dev().snapshots.at(0)), 17);
}

// A paste arrives in one burst like keys typed ahead, and every key of it
// counts: hex digits (blanks skipped) and, after Tab, characters. Typed
// keys behind it in the same burst count as well.
TEST(KeyLoop, APasteIsTakenWhole) {
  FileRun r(vtest::Pattern(100));
  r.Dev().Paste("41 42 43 44");
  r.Dev().Keys({keys::kTab});
  r.Dev().Paste("ABCD");
  r.Dev().Burst({keys::Char('Z'), keys::Char('Y')});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Dev().snapshots.at(0)), 10);
  auto want = vtest::Pattern(100);
  const std::vector<std::uint8_t> typed = {0x41, 0x42, 0x43, 0x44, 'A', 'B', 'C', 'D', 'Z', 'Y'};
  std::copy(typed.begin(), typed.end(), want.begin());
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
}

// Keys that arrive in one read (a slow link, a terminal without bracketed
// paste) each type their byte, in order; movement and command keys among
// them are dropped, so held-down keys still do not queue.
TEST(KeyLoop, KeysTypedAheadThatTypeABytesAreKept) {
  struct Case {
    const char* what;
    std::vector<std::vector<Key>> bursts;
    std::int64_t at;                  // where the typed bytes begin
    std::vector<std::uint8_t> typed;  // the file's bytes there afterwards
    std::int64_t cursor;
  };
  const Case cases[] = {
      {"two digits in one read", {{keys::Char('A'), keys::Char('A')}}, 0, {0xAA}, 1},
      {"four digits",
       {{keys::Char('1'), keys::Char('2'), keys::Char('3'), keys::Char('4')}},
       0,
       {0x12, 0x34},
       2},
      {"a movement key among them is dropped",
       {{keys::Char('A'), keys::kRight, keys::Char('B')}},
       0,
       {0xAB},
       1},
      {"characters after Tab",
       {{keys::kTab}, {keys::Char('x'), keys::Char('y'), keys::kF1, keys::Char('z')}},
       0,
       {'x', 'y', 'z'},
       3},
      {"behind a held-down movement key",
       {{keys::kDown, keys::kDown, keys::Char('C'), keys::Char('D')}},
       16,
       {0xCD},
       17},
  };
  for (const Case& c : cases) {
    FileRun r(vtest::Pattern(100));
    for (const auto& b : c.bursts) r.Dev().Burst(b);
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0) << c.what;
    EXPECT_EQ(StatusOffset(r.Dev().snapshots.at(0)), c.cursor) << c.what;
    auto want = vtest::Pattern(100);
    std::copy(c.typed.begin(), c.typed.end(), want.begin() + c.at);
    EXPECT_EQ(kvtest::ReadBytes(r.path), want) << c.what;
  }
}

// The cursor and its column are read from the snapshot after the last key, the bytes in after from
// the file once the run has ended.
struct EditCase {
  const char* what;
  std::vector<std::uint8_t> before;
  std::vector<Key> keys;
  std::vector<std::uint8_t> after;
  std::int64_t cursor;
  int col;
};

TEST(KeyLoop, TypedDigitsAndCharactersOverwriteBytes) {
  const EditCase cases[] = {
      {"a then 5 on 3C", {0x3C, 0x00}, {keys::Char('a'), keys::Char('5')}, {0xA5, 0x00}, 1, 16},
      {"g changes nothing",
       {0x3C, 0x00},
       {keys::Char('g'), keys::Char('G'), keys::Char(' '), keys::Char('\r'), keys::Char('\x08')},
       {0x3C, 0x00},
       0,
       13},
      {"low digit alone keeps the high one",
       {0x3C, 0x00},
       {keys::kRight, keys::Char('F')},
       {0x3F, 0x00},
       1,
       16},
      {"upper-case hex", {0x00}, {keys::Char('B'), keys::Char('E')}, {0xBE}, 0, 13},
      {"character entry on the last byte",
       {1, 2, 3},
       {keys::kTab, keys::kEnd, keys::Char('A')},
       {1, 2, 0x41},
       2,
       64},
      {"character entry takes 255 but not control codes",
       {1, 2, 3},
       {keys::kTab, keys::Char('\xFF'), keys::Char('\x07'), keys::Char('\x1f')},
       {0xFF, 2, 3},
       1,
       63},
      {"a hex digit in character entry is a character",
       {0, 0},
       {keys::kTab, keys::Char('7')},
       {'7', 0},
       1,
       63},
  };
  for (const auto& c : cases) {
    FileRun r(c.before);
    r.Dev().Keys(c.keys);
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0) << c.what;
    EXPECT_EQ(kvtest::ReadBytes(r.path), c.after) << c.what;
    const auto& snap = r.Dev().snapshots.at(0);
    EXPECT_EQ(StatusOffset(snap), c.cursor) << c.what;
    EXPECT_EQ(snap.model.cursorCol, c.col) << c.what;
  }
}

TEST(KeyLoop, EmptyFileShowsACursorAndIsNeverWritten) {
  FileRun r({});
  std::filesystem::last_write_time(
      r.path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365));
  const auto before = std::filesystem::last_write_time(r.path);
  r.Dev().Keys(
      {keys::Char('4'), keys::Char('1'), keys::kTab, keys::Char('x'), keys::kDown, keys::kEnd});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& snap = r.Dev().snapshots.at(0);
  EXPECT_EQ(vtest::WindowRow(snap, 0).substr(0, 9), "         ");
  // The buffer byte, shown and never stored.
  EXPECT_EQ(kvtest::Cells(snap, 14, 13, 2), "78");
  EXPECT_EQ(kvtest::Cells(snap, 14, 62, 1), "x");
  EXPECT_EQ(std::filesystem::file_size(r.path), 0u);
  EXPECT_EQ(std::filesystem::last_write_time(r.path), before);
  // Without typing, the cursor cell shows a zero byte.
  FileRun plain({});
  plain.Dev().Snap();
  ASSERT_EQ(plain.session.Run(), 0);
  EXPECT_EQ(kvtest::Cells(plain.Dev().snapshots.at(0), 14, 13, 2), "00");
  EXPECT_EQ(plain.Dev().snapshots.at(0).model.At(0, 14, 62).ch, 250);
}

TEST(KeyLoop, BufferSizedFilesAreWrittenBackWhole) {
  for (const std::size_t size : {16383u, 16384u, 16385u}) {
    auto bytes = vtest::Pattern(size, static_cast<std::uint32_t>(size));
    FileRun r(bytes);
    r.Dev().Keys({keys::Char('1'), keys::Char('2'), keys::kEnd, keys::Char('3'), keys::Char('4')});
    ASSERT_EQ(r.session.Run(), 0);
    bytes.front() = 0x12;
    bytes.back() = 0x34;
    EXPECT_EQ(kvtest::ReadBytes(r.path), bytes) << size;
  }
}

// A file nobody typed into is never written: paging over many buffers, a
// search and Escape leave its bytes and its modification time as they were.
TEST(KeyLoop, BrowsingNeverWritesTheFile) {
  FileRun r(vtest::Pattern(100000));
  const auto before = AgeFile(r.path);
  r.Dev().Keys(Join({Times(80, keys::kPgDn),
                     {keys::kEnd, keys::kHome},
                     Times(40, keys::kDown),
                     {keys::kF3, keys::kEscape},
                     Times(60, keys::kPgDn),
                     {keys::kPgUp}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_GT(StatusOffset(r.Snap(0)), 16384);  // the buffer did move
  EXPECT_EQ(std::filesystem::last_write_time(r.path), before);
  EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(100000));
}

// Only typed bytes go back: a byte that another program changed beside them
// keeps its new value, at a buffer move and at the end.
TEST(KeyLoop, OnlyTypedBytesAreWrittenBack) {
  const auto bytes = vtest::Pattern(100000);
  Driver d(bytes);
  d.Pass(keys::Char('a'));
  d.Pass(keys::Char('b'));  // offset 0 typed
  d.Pass(keys::kRight);
  d.Pass(keys::kRight);
  d.Pass(keys::Char('c'));
  d.Pass(keys::Char('d'));  // offset 2 typed, offset 1 not
  vtest::PokeByte(d.Path(), 1, 0x5A);
  vtest::PokeByte(d.Path(), 3, 0x5B);
  d.Pass(keys::kEnd);  // the buffer moves: the typed bytes go back
  auto want = bytes;
  want[0] = 0xAB;
  want[1] = 0x5A;
  want[2] = 0xCD;
  want[3] = 0x5B;
  EXPECT_EQ(d.File(), want);
  d.Pass(keys::Char('1'));
  vtest::PokeByte(d.Path(), 99998, 0x77);
  d.session.Dev().Keys({keys::kEscape});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  vantrel::Shutdown(*d.ed);
  want[99998] = 0x77;
  want[99999] = static_cast<std::uint8_t>(0x10 | (bytes[99999] & 0x0F));
  EXPECT_EQ(d.File(), want);
}

TEST(TypedRanges, NeighboursMergeAndCountsFromAnIndex) {
  vantrel::TypedRanges t;
  // Ranges are half open and sorted. 5 and 7 start apart, 6 joins them to 5..8, the second 5
  // changes nothing and 4 extends the range to 4..8. 9 stays alone because 8 is missing.
  for (const int i : {5, 7, 6, 9, 5, 4, 100, 0}) vantrel::MarkTyped(t, i);
  ASSERT_EQ(t.size(), 4u);
  const std::vector<std::pair<int, int>> want = {{0, 1}, {4, 8}, {9, 10}, {100, 101}};
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(std::pair(t[i].from, t[i].to), want[i]) << i;
  // Counts typed bytes at or behind the index: 1 + 4 + 1 + 1 = 7 from 0. From 6 a range counts
  // only in part: 6 and 7, then 9 and 100, make 4.
  EXPECT_EQ(vantrel::TypedFrom(t, 0), 7);
  EXPECT_EQ(vantrel::TypedFrom(t, 6), 4);
  EXPECT_EQ(vantrel::TypedFrom(t, 101), 0);
  vantrel::MarkTyped(t, 8);  // closes the gap between two ranges
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(std::pair(t[1].from, t[1].to), std::pair(4, 10));
}

TEST(KeyLoop, ABufferSwitchWritesTheEditsBeforeReadingOn) {
  const auto bytes = vtest::Pattern(100000);
  Driver d(bytes);
  d.Pass(keys::Char('e'));
  d.Pass(keys::Char('e'));
  d.Pass(keys::kPgDn);  // still inside the buffer: nothing written yet
  EXPECT_EQ(d.File(), bytes);
  d.Pass(keys::kEnd);  // the buffer moves
  auto want = bytes;
  want[0] = 0xEE;
  EXPECT_EQ(d.File(), want);
  EXPECT_EQ(d.ed->state.bufferStart, 100000 - 16384);
  d.Pass(keys::Char('0'));
  d.Pass(keys::Char('1'));
  // The buffer is pinned to the file's end: the keys there move no buffer
  // and write nothing back.
  EXPECT_EQ(d.File(), want);
  EXPECT_EQ(d.ed->state.bufferStart, 100000 - 16384);
  // Leaving writes the rest; the last byte was edited, the cursor stayed there.
  d.session.Dev().Keys({keys::kEscape});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  vantrel::Shutdown(*d.ed);
  want.back() = 0x01;
  EXPECT_EQ(d.File(), want);
}

// Another program changes the length: the typed bytes that still lie inside
// are written, the rest are counted, the file keeps the length it got.
TEST(KeyLoop, AFileShortenedMeanwhileIsNotGrownBack) {
  Driver d(vtest::Pattern(1000));
  for (const Key& k :
       {keys::Char('f'), keys::Char('f'), Key(keys::kEnd), keys::Char('1'), Key(keys::kLeft)})
    d.Pass(k);
  d.Pass(keys::kLeft);
  d.Pass(keys::Char('2'));  // offsets 0, 998 and 999 typed
  ASSERT_EQ(truncate(d.Path().c_str(), 500), 0);
  d.session.Dev().Keys({keys::kEscape});
  EXPECT_FALSE(vantrel::RunPass(*d.ed));
  try {
    vantrel::Shutdown(*d.ed);
    ADD_FAILURE() << "no failure";
  } catch (const textkit::Failure& f) {
    EXPECT_EQ(f.code, vantrel::kErrorLengthChanged);
  }
  auto want = vtest::Pattern(500);
  want[0] = 0xFF;
  EXPECT_EQ(d.File(), want);
  const vantrel::LengthChange& c = d.ed->lengthChange;
  EXPECT_EQ(std::tuple(c.before, c.now, c.written, c.notWritten), std::tuple(1000, 500, 1, 2));
}

TEST(KeyLoop, ALengthChangeIsToldWithTheCountsOfTypedBytes) {
  struct Case {
    vantrel::LengthChange change;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{1000, 500, 1, 2},
       {std::string("Ein anderes Programm hat die Länge der Datei geändert:"_cp),
        "vorher 1000 Bytes, jetzt 500 Bytes.",
        "1 getipptes Byte wurde noch in die Datei geschrieben.",
        "2 getippte Bytes lagen hinter dem neuen Dateiende und wurden nicht geschrieben."}},
      {{1, 4096, 2, 0},
       {std::string("Ein anderes Programm hat die Länge der Datei geändert:"_cp),
        "vorher 1 Byte, jetzt 4096 Bytes.",
        "2 getippte Bytes wurden noch in die Datei geschrieben.",
        "Kein getipptes Byte ging verloren."}},
      {{20, 0, 0, 1},
       {std::string("Ein anderes Programm hat die Länge der Datei geändert:"_cp),
        "vorher 20 Bytes, jetzt 0 Bytes.", "0 getippte Bytes wurden noch in die Datei geschrieben.",
        "1 getipptes Byte lag hinter dem neuen Dateiende und wurde nicht geschrieben."}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::LengthChangedLines(c.change), c.lines);
    for (const auto& l : c.lines) EXPECT_LE(l.size(), 80u);
  }
}

TEST(KeyLoop, HelpPageInABoxUntilAKey) {
  struct Case {
    std::vector<std::string> lines;
    int top, bottom;
  };
  const Case cases[] = {
      {{"Hilfe eins", "Zeile 2", "", "Zeile 4", "", "", "Zeile 7"}, 22, 30},
      {{}, 25, 26},
      {std::vector<std::string>(20, "voll"), 15, 36},
  };
  for (const auto& c : cases) {
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "f.bin", vtest::Pattern(1000));
    vtest::Session s({dir / "f.bin"});
    auto res = vtest::TestResources();
    std::string page;
    for (std::size_t i = 0; i < 20; ++i) {
      std::string l = i < c.lines.size() ? c.lines[i] : "";
      l.resize(64, ' ');
      page += l;
    }
    res.help[0] = page;
    vtest::WriteResourceFile(s.prog.Path(), res);
    s.Dev().Snap();
    s.Dev().Keys({keys::kF1});
    s.Dev().Snap();
    s.Dev().Keys({keys::kDown});  // closes the box and is not applied
    s.Dev().Snap();
    ASSERT_EQ(s.Run(), 0);
    EXPECT_EQ(s.At(1, c.top, 6).ch, 183);
    EXPECT_EQ(s.At(1, c.top, 7).ch, 184);
    EXPECT_EQ(s.At(1, c.bottom, 73).ch, 186);
    EXPECT_EQ(s.At(1, c.bottom, 8).ch, 185);
    EXPECT_EQ(s.At(1, c.top, 6).attr, 0x18);
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
      const int row = c.top + 1 + static_cast<int>(i);
      std::string want = c.lines[i];
      want.resize(64, ' ');
      EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[1], row, 8, 64), want) << row;
      EXPECT_EQ(s.At(1, row, 8).attr, 0x70);
    }
    EXPECT_EQ(s.Dev().snapshots[2].text, s.Dev().snapshots[0].text);
    EXPECT_EQ(StatusOffset(s.Dev().snapshots[2]), 0);
  }
}

// Shift+F1 shows the third page, of the keys beyond the first; a key closes it.
TEST(Help, ShiftF1ShowsTheThirdPage) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "f.bin", vtest::Pattern(1000));
  vtest::Session s({dir / "f.bin"});
  auto res = vtest::TestResources();
  for (std::size_t p = 0; p < res.help.size(); ++p) {
    res.help[p] = "Seite " + std::to_string(p + 1);
    res.help[p].resize(1280, ' ');
  }
  vtest::WriteResourceFile(s.prog.Path(), res);
  s.Dev().Snap();
  s.Dev().Keys({keys::kShiftF1});
  s.Dev().Snap();
  s.Dev().Keys({keys::kDown});  // closes the box and is not applied
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  const auto shows = [&](const std::string& what) {
    const auto& rows = s.Dev().snapshots[1].text;
    return std::any_of(rows.begin(), rows.end(),
                       [&](const std::string& row) { return row.find(what) != std::string::npos; });
  };
  EXPECT_TRUE(shows("Seite 3"));
  EXPECT_FALSE(shows("Seite 1"));
  EXPECT_EQ(s.Dev().snapshots[2].text, s.Dev().snapshots[0].text);
  EXPECT_EQ(StatusOffset(s.Dev().snapshots[2]), 0);
}

TEST(Exit, ExitImageLeftOnTheStartRowsWithTheStandardFont) {
  for (const int rows : {24, 43, 50}) {
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "f.bin", {1});
    vtest::Session s({dir / "f.bin"}, rows);
    ASSERT_EQ(s.Run(), 0);
    const auto& m = s.Con().Model();
    EXPECT_EQ(m.rows, rows == 24 ? 25 : rows);
    EXPECT_TRUE(m.romFont);
    EXPECT_EQ(s.Dev().picture.size(), 23u);
    EXPECT_EQ(s.Dev().picture.front().substr(0, 13), "ABSCHIEDSBILD");
    EXPECT_EQ(m.At(0, 1, 1).attr, 0x0E);
    EXPECT_EQ(std::pair(m.cursorRow, m.cursorCol), std::pair(23, 1));
  }
}

TEST(FatalExit, FileErrorsEndWithCode16AndTheTablesMessage) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> spoil;
    std::string message;
  };
  const Case cases[] = {
      {"vanished", [](const std::string& p) { std::filesystem::remove(p); },
       "Datei nicht gefunden!"},
      {"turned into a directory",
       [](const std::string& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       "Fehler beim Dateizugriff!"},
  };
  for (const auto& c : cases) {
    FileRun r(vtest::Pattern(10));
    r.session.settings.afterFileChoice = c.spoil;
    EXPECT_EQ(r.session.Run(), 16) << c.what;
    const auto& m = r.session.Con().Model();
    EXPECT_EQ(r.Dev().picture.size(), 1u) << c.what;
    EXPECT_EQ(r.Dev().picture.at(0).substr(0, c.message.size()), Utf8(c.message)) << c.what;
    EXPECT_EQ(m.At(0, 1, 1).attr, 0x0F);
    EXPECT_TRUE(m.romFont);
  }
  EXPECT_EQ(vantrel::FailureMessage(7), "Speicherkapazizät reicht nicht aus!"_cp);
  EXPECT_EQ(vantrel::FailureMessage(61), "Fehler beim Dateizugriff!");
  EXPECT_EQ(vantrel::FailureMessage(253), "Fehler beim Dateizugriff!");
  EXPECT_EQ(vantrel::FailureMessage(5), "Programmfehler");
}

TEST(FatalExit, AFileTooLargeToLabelIsRefusedUnchanged) {
  const std::string path = "/dev/shm/vantrel-test-huge-" + std::to_string(getpid());
  kvtest::WriteBytes(path, {1});
  if (truncate(path.c_str(), std::int64_t{1} << 49) != 0) {
    std::filesystem::remove(path);
    GTEST_SKIP() << "no sparse file of 512 TiB here";
  }
  vtest::Session s({path});
  s.settings.freeSpace = 0;
  EXPECT_EQ(s.Run(), 16);
  EXPECT_EQ(s.Dev().picture.at(0).substr(0, 14), "Datei zu gro\u00df");
  EXPECT_EQ(std::filesystem::file_size(path), std::uintmax_t{1} << 49);
  std::filesystem::remove(path);
}

// A file that cannot be written, or -r: the file is viewed. Moving works,
// typed keys beep with a note, no backup is made, nothing is written.
TEST(ReadOnly, ViewedWhenAskedForOrWhenTheFileCannotBeWritten) {
  struct Case {
    const char* what;
    std::vector<std::string> extra;  // arguments beside the name
    bool before;                     // extra before the name
    bool readOnlyMode;               // mode 0444, binding for root too
    std::string note;                // status line before the first key
  };
  const Case cases[] = {
      {"-r", {"-r"}, true, false, vantrel::ReadOnlyNote(vantrel::WriteAccess::kGranted, true)},
      {"--nur-lesen after the name",
       {"--nur-lesen"},
       false,
       false,
       vantrel::ReadOnlyNote(vantrel::WriteAccess::kGranted, true)},
      {"mode 0444",
       {},
       false,
       true,
       vantrel::ReadOnlyNote(vantrel::WriteAccess::kNoPermission, false)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    const std::string path = dir / "f.bin";
    const auto bytes = vtest::Pattern(50000);
    kvtest::WriteBytes(path, bytes);
    const auto age = AgeFile(path);
    std::vector<std::string> args = {path};
    args.insert(c.before ? args.begin() : args.end(), c.extra.begin(), c.extra.end());
    vtest::Session s(args);
    std::optional<kvtest::ReadOnlyFile> mode;
    if (c.readOnlyMode) mode.emplace(path);
    s.Dev().Snap();
    s.Dev().Keys({keys::Char('4'), keys::Char('1')});
    s.Dev().Snap();
    s.Dev().Keys({keys::kTab, keys::Char('x'), keys::kEnd});
    s.Dev().Snap();
    const int code = s.Run();
    mode.reset();
    ASSERT_EQ(code, 0);
    EXPECT_EQ(s.Dev().beeps, 3);
    EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[0], 43, 1, static_cast<int>(c.note.size())), c.note);
    const std::string keyNote(vantrel::kReadOnlyKeyNote);
    EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[1], 43, 1, static_cast<int>(keyNote.size())),
              keyNote);
    EXPECT_EQ(s.Dev().snapshots[1].model.cursorCol, 13);  // the cursor stayed on the high digit
    EXPECT_EQ(StatusOffset(s.Dev().snapshots[2]), 49999);
    EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[2], 43, vantrel::kReadOnlyMarkColumn, 11),
              vantrel::kReadOnlyMark);
    EXPECT_EQ(kvtest::Cells(s.Dev().snapshots[1], 14, 13, 2), vantrel::Hex4(bytes[0]).substr(2));
    EXPECT_EQ(kvtest::ReadBytes(path), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(path), age);
    EXPECT_FALSE(std::filesystem::exists(dir / "f.BAK"));
  }
}

TEST(ReadOnly, AnImmutableFileIsViewedUnchanged) {
  FileRun r(vtest::Pattern(10));
  const int fd = open(r.path.c_str(), O_RDONLY);
  int flags = 0;
  ASSERT_EQ(ioctl(fd, FS_IOC_GETFLAGS, &flags), 0);
  flags |= FS_IMMUTABLE_FL;
  if (ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0) {
    close(fd);
    GTEST_SKIP() << "cannot make a file immutable here";
  }
  r.Dev().Keys({keys::Char('7')});
  const int code = r.session.Run();
  flags &= ~FS_IMMUTABLE_FL;
  ioctl(fd, FS_IOC_SETFLAGS, &flags);
  close(fd);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(r.Dev().beeps, 1);
  EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(10));
  EXPECT_FALSE(std::filesystem::exists(r.dir / "f.BAK"));
}

// One editor per file: a second one on the same file is told and may view
// it or leave. It never replaces the first one's backup and never writes.
TEST(Lock, ASecondEditorIsToldAndNeverTouchesTheFileOrTheBackup) {
  const auto bytes = vtest::Pattern(100000);
  Driver first(bytes);
  first.Pass(keys::Char('1'));
  first.Pass(keys::Char('2'));
  first.Pass(keys::kEnd);  // offset 0 written back at the buffer move
  auto want = bytes;
  want[0] = 0x12;
  ASSERT_EQ(first.File(), want);
  const std::string backup = first.dir / "f.BAK";
  ASSERT_EQ(kvtest::ReadBytes(backup), bytes);
  const auto backupAge = AgeFile(backup);

  for (const bool view : {true, false}) {
    SCOPED_TRACE(view ? "view" : "leave");
    vtest::Session second({first.Path()});
    second.Dev().Snap();
    second.Dev().Keys({keys::Char('x'), view ? keys::kEnter : keys::kEscape});
    second.Dev().Snap();
    second.Dev().Keys({keys::kPgDn, keys::Char('5'), keys::Char('5')});
    ASSERT_EQ(second.Run(), 0);
    const auto& box = second.Dev().snapshots.at(0);
    const std::string title = vantrel::kLockedTitle;
    const std::string choice = vantrel::kLockedChoice;
    EXPECT_EQ(kvtest::Cells(box, 11, 13, static_cast<int>(title.size())), title);
    EXPECT_EQ(kvtest::Cells(box, 12, 13, static_cast<int>(choice.size())), choice);
    EXPECT_EQ(box.model.At(box.model.shownPage, 11, 13).attr, 0x4F);
    if (view) {
      const std::string note = vantrel::ReadOnlyNote(vantrel::WriteAccess::kLocked, false);
      EXPECT_EQ(kvtest::Cells(second.Dev().snapshots.at(1), 43, 1, static_cast<int>(note.size())),
                note);
      EXPECT_EQ(second.Dev().beeps, 2);
    } else {
      EXPECT_EQ(Everything(second.Dev()).find("Segment:"), std::string::npos);
      EXPECT_EQ(second.Dev().beeps, 0);
    }
    EXPECT_EQ(kvtest::ReadBytes(backup), bytes);
    EXPECT_EQ(std::filesystem::last_write_time(backup), backupAge);
    EXPECT_EQ(first.File(), want);
  }

  // The first one goes on and ends with all its bytes in the file.
  first.Pass(keys::Char('3'));
  first.Pass(keys::Char('4'));
  first.session.Dev().Keys({keys::kEscape});
  EXPECT_FALSE(vantrel::RunPass(*first.ed));
  vantrel::Shutdown(*first.ed);
  want.back() = 0x34;
  EXPECT_EQ(first.File(), want);
  // Its lock went with it: the next editor edits again.
  vtest::Session next({first.Path()});
  next.Dev().Keys({keys::Char('9')});
  ASSERT_EQ(next.Run(), 0);
  EXPECT_EQ(next.Dev().beeps, 0);
  EXPECT_EQ(kvtest::ReadBytes(first.Path())[0], 0x92);
}

}  // namespace
