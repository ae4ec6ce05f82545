// The hex window's pieces on their own: tables, offsets, the status line,
// scrolling against repainting, and the edited file's guards.
#include "vantrel/hexwin.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture.hpp"
#include "textkit/failure.hpp"
#include "vantrel/writeback.hpp"

namespace {

using vantrel::Editor;

// An editor on a 43-row headless screen over a file of the given bytes,
// tables built and the first buffer loaded, as the start-up leaves it.
struct WindowFixture {
  explicit WindowFixture(const std::vector<std::uint8_t>& bytes)
      : hc(textkit::MakeHeadless({}, 43)), ed(*hc.console, {}) {
    kvtest::WriteBytes(dir / "f.bin", bytes);
    vantrel::BuildHexTables(ed);
    vantrel::InitColumns(ed);
    hc.console->SetTextRows(43);
    ed.file.Open(dir / "f.bin");
    ed.state.lastOffset = ed.file.Length() - 1;
    vantrel::LoadBuffer(ed, 0);
  }
  const textkit::ScreenModel& M() const { return hc.console->Model(); }
  textkit::Cell At(int row, int col) const { return M().At(0, row, col); }
  kvtest::ScratchDir dir;
  textkit::HeadlessConsole hc;
  Editor ed;
};

TEST(DisplayTables, HexPairsAndDotsForEveryValue) {
  WindowFixture f({});
  const auto& t = f.ed.tables;
  for (int v = 0; v < 256; ++v) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", v);
    EXPECT_EQ(t.hexPairText[static_cast<std::size_t>(v)], hex);
    // Dots are expected below 32, at 169 and from 179 to 218, so 178 and 219 show themselves. The
    // cast below keeps values above 127 from comparing as negative where char is signed.
    const bool dot = v < 32 || v == 169 || (v >= 179 && v <= 218);
    EXPECT_EQ(static_cast<unsigned char>(t.displayChar[static_cast<std::size_t>(v)]), dot ? 250 : v)
        << v;
  }
  // Hex pairs are three columns apart, with one extra column before byte 8: 13 + 3 * 7 = 34, but
  // 14 + 3 * 8 = 38. The characters have the same extra column: 62 + 7 = 69, but 63 + 8 = 71.
  EXPECT_EQ(t.hexColumn[0], 13);
  EXPECT_EQ(t.hexColumn[7], 34);
  EXPECT_EQ(t.hexColumn[8], 38);
  EXPECT_EQ(t.hexColumn[15], 59);
  EXPECT_EQ(t.charColumn[7], 69);
  EXPECT_EQ(t.charColumn[8], 71);
  EXPECT_EQ(t.charColumn[15], 78);
}

TEST(Hex4, LowSixteenBits) {
  EXPECT_EQ(vantrel::Hex4(0), "0000");
  EXPECT_EQ(vantrel::Hex4(0x1170), "1170");
  EXPECT_EQ(vantrel::Hex4(0xABCDE), "BCDE");
}

TEST(StatusLine, LayoutUpToFiveDigitSegmentsAndWiderBeyond) {
  struct Case {
    std::int64_t offset;
    std::string text;
  };
  const std::string gap33(33, ' ');
  const Case cases[] = {
      {70000, " Segment:     1 ($0001)" + gap33 + "Position:  4464 ($1170) "},
      {0, " Segment:     0 ($0000)" + gap33 + "Position:     0 ($0000) "},
      {0xFFFFFFFF, " Segment: 65535 ($FFFF)" + gap33 + "Position: 65535 ($FFFF) "},
      // Past 4 GiB the segment's hex needs a fifth digit, taken from the gap.
      {std::int64_t{1} << 32,
       " Segment: 65536 ($10000)" + std::string(32, ' ') + "Position:     0 ($0000) "},
      {(std::int64_t{1} << 40) + 5,
       " Segment: 16777216 ($1000000)" + std::string(27, ' ') + "Position:     5 ($0005) "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::StatusLineText(c.offset), c.text) << c.offset;
    EXPECT_EQ(vantrel::StatusLineText(c.offset).size(), 80u);
  }
}

TEST(LineOffset, EightDigitsWithColonWiderPastFourGiB) {
  struct Case {
    std::int64_t line, last;
    int column;
    std::string text;
  };
  // The file's last offset sets the width, not the line's own. Up to nine digits keep the colon;
  // from ten on it is left out. Twelve digits starting in column 1 end in column 12, just before
  // the first hex pair at 13.
  const Case cases[] = {
      {0x1A3F0, 0x20000, 3, "0001:A3F0"},
      {0xFFFFFFF0, 0xFFFFFFFF, 3, "FFFF:FFF0"},
      {std::int64_t{0x100000000}, std::int64_t{0x100000100}, 2, "10000:0000"},
      {0x10, std::int64_t{0x100000100}, 2, "00000:0010"},  // one width for the whole file
      {std::int64_t{0x1234567890}, std::int64_t{0x1234567890}, 2, "1234567890"},
      {std::int64_t{0x123456789A0}, std::int64_t{0x123456789AF}, 1, "123456789A0"},
      {std::int64_t{0xFFFFFFFFFFF0}, vantrel::kMaxShownOffset, 1, "FFFFFFFFFFF0"},
  };
  for (const auto& c : cases) {
    const auto f = vantrel::LineOffsetText(c.line, c.last);
    EXPECT_EQ(f.column, c.column) << c.text;
    EXPECT_EQ(f.text, c.text);
    // The field always ends before the first hex pair and leaves a blank when it can.
    EXPECT_LE(f.column + static_cast<int>(f.text.size()), 13);
  }
}

// Moves the window by n lines from a painted state and reports which rows
// were drawn anew: a marker put in column 3 of every row survives (moved
// along with a scroll) only on rows that were not drawn.
struct ScrollResult {
  std::vector<int> drawnLines;
  bool markersMoved = false;  // column 79 followed the scroll
};

ScrollResult MoveWindow(int n) {
  WindowFixture f(vtest::Pattern(200000));
  auto& st = f.ed.state;
  st.windowTop = 16 * 1000;
  // The cursor goes to the top line here and again after the move, so it lies inside the window
  // and FollowCursor has no reason to shift windowTop.
  st.cursorOffset = st.windowTop;
  vantrel::FollowCursor(f.ed);  // buffer around the window
  vantrel::DrawWindow(f.ed);
  // Column 3 begins the offset field, so drawing a line overwrites its marker. Column 79 lies past
  // the last character column, 78, and gets a different character in each row, starting with A in
  // row 14, which shows where a row came from.
  for (int row = 14; row <= 40; ++row) {
    f.hc.console->WriteAt(row, 3, 0x1F, "#", 0);
    f.hc.console->WriteAt(row, 79, 0x1F, std::string(1, static_cast<char>('A' + row - 14)), 0);
  }
  st.windowTop += 16 * n;
  st.cursorOffset = st.windowTop;
  vantrel::FollowCursor(f.ed);
  vantrel::DrawWindow(f.ed);
  ScrollResult r;
  r.markersMoved = true;
  for (int line = 0; line < 27; ++line) {
    const int row = line + 14;
    if (f.At(row, 3).ch != '#') r.drawnLines.push_back(line);
    // After a scroll by n, a row holds what row + n held: for n = 1, row 14 must show the B of row
    // 15, and row 40 a blank, since row 41 is outside the window. From 24 lines on nothing scrolls
    // and the letters stay put.
    const int from = row + (std::abs(n) < 24 ? n : 0);
    const textkit::Cell c79 = f.At(row, 79);
    if (from >= 14 && from <= 40) {
      if (c79.ch != 'A' + from - 14) r.markersMoved = false;
    } else if (c79.ch != ' ' || c79.attr != 0x10) {
      r.markersMoved = false;
    }
    // Whatever was drawn or moved, every line shows its own offset and bytes.
    const std::int64_t offset = st.windowTop + 16 * line;
    char label[16];
    std::snprintf(label, sizeof label, "%04llX:%04llX",
                  static_cast<unsigned long long>(offset >> 16),
                  static_cast<unsigned long long>(offset & 0xFFFF));
    std::string shown;
    for (int col = 3; col <= 11; ++col) shown += static_cast<char>(f.At(row, col).ch);
    // A row that kept its marker has no complete offset to compare; its last byte is still checked
    // below.
    if (f.At(row, 3).ch != '#') {
      EXPECT_EQ(shown, label) << "n=" << n << " line " << line;
    }
    const auto b =
        static_cast<std::size_t>(vtest::Pattern(200000)[static_cast<std::size_t>(offset + 15)]);
    EXPECT_EQ(f.At(row, 59).ch, f.ed.tables.hexPairText[b][0]);
  }
  return r;
}

TEST(DrawWindow, ScrollsByFewerThan24LinesAndRepaintsOtherwise) {
  struct Case {
    int n;
    std::vector<int> drawn;
  };
  std::vector<int> all(27);
  for (int i = 0; i < 27; ++i) all[static_cast<std::size_t>(i)] = i;
  const Case cases[] = {
      {1, {25, 26}},
      {5, {21, 22, 23, 24, 25, 26}},
      {23,
       {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
      {24, all},
      {40, all},
      {-1, {0, 1}},
      {-23, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
      {-24, all},
  };
  for (const auto& c : cases) {
    const ScrollResult r = MoveWindow(c.n);
    EXPECT_EQ(r.drawnLines, c.drawn) << "n=" << c.n;
    EXPECT_TRUE(r.markersMoved) << "n=" << c.n;
  }
}

TEST(DrawWindow, BlanksTheRowsBelowTheLastLine) {
  WindowFixture f(vtest::Pattern(100));  // 7 lines
  // Columns 2 to 79 start out filled, so a blank found later was put there by DrawWindow.
  for (int row = 14; row <= 40; ++row) f.hc.console->WriteAt(row, 2, 0x4E, std::string(78, 'X'), 0);
  vantrel::DrawWindow(f.ed);
  EXPECT_EQ(f.At(20, 11).ch, '0');  // line 6 holds offsets 96-99
  EXPECT_EQ(f.At(20, 25).ch, ' ');  // its byte 4 does not exist
  for (int row = 21; row <= 40; ++row)
    for (int col = 2; col <= 79; ++col) {
      ASSERT_EQ(f.At(row, col).ch, ' ') << row << "," << col;
      ASSERT_EQ(f.At(row, col).attr, 0x10);
    }
}

TEST(FollowCursor, BufferCentredOnTheWindowAndPinnedAtTheEnds) {
  WindowFixture f(vtest::Pattern(100000));
  auto& st = f.ed.state;
  struct Case {
    std::int64_t cursor, top, bufferStart;
  };
  const Case cases[] = {
      {50000, (50000 / 16 - 26) * 16, (50000 / 16 - 26) * 16 - 8192},
      {99999, (99999 / 16 - 26) * 16, 100000 - 16384},
      {100, 96, 0},
  };
  for (const auto& c : cases) {
    st.cursorOffset = c.cursor;
    vantrel::FollowCursor(f.ed);
    EXPECT_EQ(st.windowTop, c.top);
    EXPECT_EQ(st.bufferStart, c.bufferStart);
    const auto want = vtest::Pattern(100000);
    EXPECT_EQ(st.buffer[static_cast<std::size_t>(c.cursor - st.bufferStart)],
              want[static_cast<std::size_t>(c.cursor)]);
  }
}

TEST(HighlightFound, MarksTheHitInRedAsFarAsTheWindowReaches) {
  WindowFixture f(vtest::Pattern(1000));
  auto& st = f.ed.state;
  vantrel::DrawWindow(f.ed);
  st.cursorOffset = 16 * 25 + 10;  // line 25, byte 10
  st.foundLength = 30;             // 22 bytes lie in the window
  vantrel::HighlightFound(f.ed);
  EXPECT_EQ(st.foundLength, 0);
  int red = 0;
  for (int row = 14; row <= 40; ++row)
    for (int j = 0; j < 16; ++j) {
      const int hexCol = j < 8 ? 3 * j + 13 : 3 * j + 14;
      const int charCol = j < 8 ? j + 62 : j + 63;
      const int offset = (row - 14) * 16 + j;
      const bool hit = offset >= 16 * 25 + 10 && offset < 16 * 25 + 40;
      EXPECT_EQ(f.At(row, hexCol).attr, hit ? 0x1C : 0x1E) << offset;
      EXPECT_EQ(f.At(row, hexCol + 1).attr, hit ? 0x1C : 0x1E) << offset;
      EXPECT_EQ(f.At(row, charCol).attr, hit ? 0x1C : 0x1B) << offset;
      red += hit;
    }
  EXPECT_EQ(red, 22);
}

TEST(EditFile, WritesStayInsideAndFailuresCarryFileCodes) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "f", vtest::Pattern(100));
  vantrel::EditFile file;
  file.Open(dir / "f");
  const std::vector<std::uint8_t> some(10, 0xAA);
  const auto code = [&](auto&& f) {
    try {
      f();
    } catch (const textkit::Failure& e) {
      return e.code;
    }
    return 0;
  };
  EXPECT_EQ(code([&] { file.WriteAt(95, some.data(), some.size()); }), 63);
  EXPECT_EQ(kvtest::ReadBytes(dir / "f").size(), 100u);
  // Another program shortened the file: writing would grow it back.
  ASSERT_EQ(truncate((dir / "f").c_str(), 50), 0);
  EXPECT_EQ(code([&] { file.WriteAt(0, some.data(), some.size()); }), 75);
  EXPECT_EQ(kvtest::ReadBytes(dir / "f").size(), 50u);
  // Deleted meanwhile: the edits would go nowhere.
  ASSERT_EQ(unlink((dir / "f").c_str()), 0);
  EXPECT_EQ(code([&] { file.WriteAt(0, some.data(), some.size()); }), 53);
  EXPECT_EQ(code([&] {
              vantrel::EditFile g;
              g.Open(dir / "missing");
            }),
            53);
  EXPECT_EQ(code([&] {
              vantrel::EditFile g;
              g.Open(dir.Path());
            }),
            75);
  // A full disk.
  const int full = open("/dev/full", O_RDWR);
  ASSERT_GE(full, 0);
  vantrel::EditFile dev;
  dev.Adopt(full, 1 << 20);
  EXPECT_EQ(code([&] { dev.WriteAt(0, some.data(), some.size()); }), 61);
}

}  // namespace
