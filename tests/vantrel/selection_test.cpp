// The selection on the headless console: F9's mark, the Shift keys from
// every direction, the mouse drag (and the last move of a burst), how the
// window shows the selected bytes, and the count in the status line.
#include "vantrel/selection.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "textkit/mouse.hpp"
#include "vantrel/colours.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using vantrel::ByteRange;
using vtest::FileRun;
using vtest::StatusOffset;

const std::uint8_t kSelected = textkit::MakeAttr(vantrel::colours::kSelection);
constexpr std::uint8_t kCursor = 0x70;

int HexColumn(int j) { return j < 8 ? 13 + 3 * j : 14 + 3 * j; }
int CharColumn(int j) { return j < 8 ? 62 + j : 63 + j; }

// What the window of a snapshot shows as selected: the offsets whose hex
// pair and character both carry the selection's colour or the cursor's, and
// how many bytes show it in one column only.
struct Shown {
  std::vector<std::int64_t> offsets;
  int halfMarked = 0;
};
Shown ShownSelection(const textkit::Snapshot& s) {
  Shown out;
  for (int line = 0; line < 27; ++line) {
    std::string label = vtest::WindowRow(s, line).substr(0, 9);
    if (label.find_first_not_of(' ') == std::string::npos) continue;
    std::erase(label, ':');
    const std::int64_t lineOffset = std::stoll(label, nullptr, 16);
    for (int j = 0; j < 16; ++j) {
      const auto marked = [](std::uint8_t a) { return a == kSelected || a == kCursor; };
      const bool hex = marked(s.model.At(0, 14 + line, HexColumn(j)).attr);
      const bool chr = marked(s.model.At(0, 14 + line, CharColumn(j)).attr);
      if (hex && chr) out.offsets.push_back(lineOffset + j);
      if (hex != chr) ++out.halfMarked;
    }
  }
  return out;
}

std::vector<std::int64_t> Offsets(std::int64_t first, std::int64_t last) {
  std::vector<std::int64_t> v;
  for (std::int64_t o = first; o <= last; ++o) v.push_back(o);
  return v;
}

std::string StatusRow(const textkit::Snapshot& s) { return textkit::Cp437ToUtf8(s.text.at(42)); }

struct SelectCase {
  const char* what;
  std::vector<Key> keys;
  std::optional<ByteRange> selected;  // none: nothing shows as selected
  std::int64_t cursor;
};

// Each case runs on 5000 pattern bytes; the window starts at 0 in all but
// the page cases, where only the shown part of the selection is compared.
void RunCases(const std::vector<SelectCase>& cases, std::size_t size = 5000) {
  for (const SelectCase& c : cases) {
    SCOPED_TRACE(c.what);
    FileRun r(vtest::Pattern(size));
    r.Dev().Keys(c.keys);
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0);
    const textkit::Snapshot& s = r.Snap(0);
    EXPECT_EQ(StatusOffset(s), c.cursor);
    const Shown shown = ShownSelection(s);
    EXPECT_EQ(shown.halfMarked, 0);
    std::string label = vtest::WindowRow(s, 0).substr(0, 9);
    std::erase(label, ':');
    const std::int64_t top = std::stoll(label, nullptr, 16);
    if (!c.selected) {
      EXPECT_EQ(shown.offsets, std::vector<std::int64_t>{c.cursor});
      EXPECT_EQ(StatusRow(s).find("markiert"), std::string::npos);
      continue;
    }
    EXPECT_EQ(shown.offsets,
              Offsets(std::max(c.selected->first, top), std::min(c.selected->last, top + 431)));
    const std::int64_t n = c.selected->Size();
    // Appended piece by piece: GCC 12 warns of an overlap in "lit" + string.
    std::string count(1, ' ');
    count += std::to_string(n);
    count += n == 1 ? " Byte" : " Bytes";
    count += " markiert ";
    EXPECT_NE(StatusRow(s).find(count), std::string::npos) << StatusRow(s);
    EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(size)) << "selecting writes nothing";
  }
}

TEST(Selection, F9SetsTheMarkAtTheCursorAndClearsItAgain) {
  RunCases({
      {"F9 alone: the cursor byte", {keys::kF9}, ByteRange{0, 0}, 0},
      {"F9, then Down twice: the mark stays",
       {keys::kF9, keys::kDown, keys::kDown},
       ByteRange{0, 32},
       32},
      {"the cursor before the mark", vtest::Join({vtest::GoTo("40"), {keys::kF9, keys::kUp}}),
       ByteRange{24, 40}, 24},
      {"the cursor leaves a line's last byte",
       vtest::Join({{keys::kF9}, vtest::GoTo("15"), {keys::kDown}}), ByteRange{0, 31}, 31},
      {"F9 twice: nothing", {keys::kF9, keys::kDown, keys::kF9}, std::nullopt, 16},
      {"F9 again sets a new mark",
       {keys::kF9, keys::kDown, keys::kF9, keys::kF9, keys::kDown},
       ByteRange{16, 32},
       32},
  });
}

TEST(Selection, ShiftKeysSelectFromWhereTheCursorWas) {
  const std::vector<Key> at100 = vtest::GoTo("100");
  const auto from100 = [&](std::vector<Key> k) { return vtest::Join({at100, k}); };
  RunCases({
      {"Shift+Right in hex entry: the low digit first", {keys::kShiftRight}, ByteRange{0, 0}, 0},
      {"Shift+Right three times", vtest::Times(3, keys::kShiftRight), ByteRange{0, 1}, 1},
      {"Shift+Left from the high digit", from100({keys::kShiftLeft}), ByteRange{99, 100}, 99},
      {"Shift+Right in character entry: by bytes",
       vtest::Join({{keys::kTab}, vtest::Times(3, keys::kShiftRight)}), ByteRange{0, 3}, 3},
      {"Shift+Down", from100({keys::kShiftDown}), ByteRange{100, 116}, 116},
      {"Shift+Up", from100({keys::kShiftUp}), ByteRange{84, 100}, 84},
      {"Shift+Up on the first line: to offset 0", vtest::Join({vtest::GoTo("5"), {keys::kShiftUp}}),
       ByteRange{0, 5}, 0},
      {"Shift+Home", from100({keys::kShiftHome}), ByteRange{0, 100}, 0},
      {"Shift+End", from100({keys::kShiftEnd}), ByteRange{100, 4999}, 4999},
      {"Shift+PgDn", from100({keys::kShiftPgDn}), ByteRange{100, 532}, 532},
      {"Shift+PgUp", vtest::Join({vtest::GoTo("1000"), {keys::kShiftPgUp}}), ByteRange{568, 1000},
       568},
      {"back across the mark", from100({keys::kShiftDown, keys::kShiftUp, keys::kShiftUp}),
       ByteRange{84, 100}, 84},
      {"an unshifted key keeps the mark", from100({keys::kShiftDown, keys::kDown}),
       ByteRange{100, 132}, 132},
      {"a Shift key after F9 keeps F9's mark", from100({keys::kF9, keys::kDown, keys::kShiftDown}),
       ByteRange{100, 132}, 132},
      {"unshifted keys alone select nothing", from100({keys::kDown, keys::kRight}), std::nullopt,
       116},
  });
}

TEST(Selection, AnEmptyFileHasNothingToSelect) {
  FileRun r({});
  r.Dev().Keys({keys::kF9, keys::kShiftRight, keys::kShiftDown});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusRow(r.Snap(0)).find("markiert"), std::string::npos);
  EXPECT_EQ(r.Dev().beeps, 1);  // F9
}

using kvtest::Click;
using kvtest::Drag;

// Line 0 is row 14; byte j's hex pair starts in column 13 + 3j (+1 from byte
// 8), its character in column 62 + j (+1 from byte 8).
TEST(Selection, ADragSelectsFromThePressToThePointer) {
  RunCases({
      {"press on byte 0, drag to byte 37", {Click(14, 13), Drag(16, 28)}, ByteRange{0, 37}, 37},
      {"drag back before the press", {Click(16, 28), Drag(14, 16)}, ByteRange{1, 37}, 1},
      {"into the character column", {Click(14, 13), Drag(15, 72)}, ByteRange{0, 25}, 25},
      {"onto the blanks: the byte to the left",
       {Click(14, 13), Drag(15, 37)},
       ByteRange{0, 23},
       23},
      {"below the window: one line past it, the window follows",
       {Click(40, 13), Drag(42, 13)},
       ByteRange{416, 432},
       432},
      {"above the window at the top: offset 0", {Click(16, 28), Drag(5, 28)}, ByteRange{0, 37}, 0},
      {"the right button selects nothing", {Click(14, 13), Drag(16, 28, 3)}, std::nullopt, 0},
      {"a press keeps the mark: the next drag grows the selection",
       {Click(14, 13), Drag(15, 13), Click(17, 13), Drag(18, 13)},
       ByteRange{0, 64},
       64},
      {"F9 ends it; the next drag starts at its press",
       {Click(14, 13), Drag(15, 13), keys::kF9, Click(17, 13), Drag(18, 13)},
       ByteRange{48, 64},
       64},
  });
  RunCases({{"past a short file's end: its last byte",
             {Click(14, 13), Drag(30, 40)},
             ByteRange{0, 99},
             99}},
           100);
}

// The key loop drops movement keys typed ahead; of a drag's moves the last
// must count, or the selection stops short of the pointer.
TEST(Selection, TheLastMoveOfADragBurstCounts) {
  FileRun r(vtest::Pattern(5000));
  r.Dev().Keys({Click(14, 13)});
  r.Dev().Burst({Drag(15, 13), Drag(16, 13), Drag(17, 28)});
  r.Dev().Snap();
  // A press that came ahead with its drag is where that drag starts.
  r.Dev().Keys({keys::kF9});
  r.Dev().Burst({keys::kDown, Click(20, 13), Drag(21, 13), Drag(22, 13)});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 53);
  EXPECT_EQ(ShownSelection(r.Snap(0)).offsets, Offsets(0, 53));
  EXPECT_EQ(StatusOffset(r.Snap(1)), 128);
  EXPECT_EQ(ShownSelection(r.Snap(1)).offsets, Offsets(96, 128));
}

// The band covers the blanks between selected bytes of a line (both
// columns), and nothing beyond its ends; the cursor keeps its inverse cell
// and a search hit inside the selection its red.
TEST(Selection, TheWindowShowsOneBandUnderTheCursorAndTheHit) {
  auto bytes = vtest::Pattern(5000);
  for (int i = 0; i < 3; ++i)
    bytes[static_cast<std::size_t>(300 + i)] = std::uint8_t(0x11 * (i + 1));
  FileRun r(bytes);
  r.Dev().Keys(vtest::Join({vtest::GoTo("40"), {keys::kF9, keys::kUp}}));
  r.Dev().Snap();
  // A new mark at 600, the cursor at 10, and from there the search finds
  // 11 22 33 at 300: the cursor goes there and the window scrolls by 5 lines.
  r.Dev().Keys(vtest::Join({{keys::kF9},
                            vtest::GoTo("600"),
                            {keys::kF9},
                            vtest::GoTo("10"),
                            {keys::kF2},
                            vtest::Chars("332211"),
                            {keys::kEnter, keys::kEnter}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto attr = [](const textkit::Snapshot& snap, int row, int col) {
    return snap.model.At(0, row, col).attr;
  };
  const std::uint8_t hexPair = textkit::MakeAttr(vantrel::colours::kHexPair);
  const std::uint8_t charCell = textkit::MakeAttr(vantrel::colours::kCharColumn);
  const textkit::Snapshot& s = r.Snap(0);
  EXPECT_EQ(StatusOffset(s), 24);
  EXPECT_EQ(ShownSelection(s).offsets, Offsets(24, 40));
  EXPECT_EQ(attr(s, 15, HexColumn(8)), kCursor);
  EXPECT_EQ(attr(s, 15, 40), kSelected);  // between bytes 24 and 25
  EXPECT_EQ(attr(s, 15, 37), hexPair);    // before byte 24
  EXPECT_EQ(attr(s, 15, 70), charCell);   // before its character
  for (int col : {15, 36, 37, 70})        // blanks inside the band on the next line
    EXPECT_EQ(attr(s, 16, col), kSelected) << col;
  EXPECT_EQ(attr(s, 16, 40), hexPair);  // after byte 40
  EXPECT_EQ(attr(s, 16, HexColumn(9)), hexPair);
  EXPECT_EQ(attr(s, 16, CharColumn(9)), charCell);

  const textkit::Snapshot& hit = r.Snap(1);
  EXPECT_EQ(StatusOffset(hit), 300);
  EXPECT_EQ(vtest::WindowRow(hit, 0).substr(0, 9), "0000:0050");
  std::vector<std::int64_t> selected = Offsets(303, 511);  // to the window's end
  selected.insert(selected.begin(), 300);                  // the cursor; then the hit's red
  EXPECT_EQ(ShownSelection(hit).offsets, selected);
  const std::uint8_t red = textkit::MakeAttr(vantrel::colours::kSearchHit);
  EXPECT_EQ(attr(hit, 27, HexColumn(12)), kCursor);
  EXPECT_EQ(attr(hit, 27, HexColumn(13)), red);
  EXPECT_EQ(attr(hit, 27, CharColumn(14)), red);
  EXPECT_EQ(attr(hit, 27, HexColumn(15)), kSelected);
  EXPECT_EQ(attr(hit, 27, HexColumn(11)), hexPair);
}

TEST(Selection, TheStatusLineCountsTheSelectedBytesInItsMiddle) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<Key> keys;
    int column;        // where the count begins
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {"one byte", {}, {keys::kF9}, 35, " 1 Byte markiert "},
      {"a window", {}, {keys::kF9, keys::kPgDn}, 35, " 433 Bytes markiert "},
      {"the whole file: further left", {}, {keys::kF9, keys::kEnd}, 34, " 100000 Bytes markiert "},
      {"beside the read-only mark", {"-r"}, {keys::kF9, keys::kEnd}, 46, " 100000 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvtest::ScratchDir dir;
    kvtest::WriteBytes(dir / "f.bin", vtest::Pattern(100000));
    std::vector<std::string> args = c.args;
    args.push_back(dir / "f.bin");
    vtest::Session session(args);
    session.Dev().Keys(c.keys);
    session.Dev().Snap();
    ASSERT_EQ(session.Run(), 0);
    const textkit::Snapshot& s = session.Dev().snapshots.at(0);
    const std::string row = StatusRow(s);
    const std::string cp = textkit::Utf8ToCp437(c.text);
    EXPECT_EQ(s.text.at(42).substr(static_cast<std::size_t>(c.column - 1), cp.size()), cp) << row;
    for (std::size_t i = 0; i < cp.size(); ++i)
      EXPECT_EQ(s.model.At(0, 43, c.column + static_cast<int>(i)).attr, kSelected) << i;
    EXPECT_EQ(s.model.At(0, 43, c.column - 1).attr, c.args.empty() ? 0x0E : 0x4F);
    // The line's own text stays whole.
    EXPECT_EQ(row.substr(0, 10), " Segment: ");
    EXPECT_EQ(row.substr(56, 10), "Position: ");
  }
}

// Where the words do not fit, the digits; where those do not, a rounded-down
// figure; never more than the room.
TEST(Selection, TheCountTextFitsItsRoom) {
  struct Case {
    std::int64_t count;
    int room;
    std::string text;  // UTF-8
  };
  const Case cases[] = {
      {1, 32, " 1 Byte markiert "},
      {432, 20, " 432 Bytes markiert "},
      {432, 19, " 432 "},
      {123456789, 11, " 123456789 "},
      {1234567890, 11, " ≈1177 MB "},
      {std::int64_t{5} << 30, 11, " ≈5120 MB "},
      {std::int64_t{1} << 48, 11, " ≈256 TB "},
      {std::int64_t{1} << 48, 24, " 281474976710656 "},
      {std::int64_t{1} << 48, 8, ""},
  };
  for (const Case& c : cases) {
    const std::string got = vantrel::SelectionCountText(c.count, c.room);
    EXPECT_EQ(textkit::Cp437ToUtf8(got), c.text) << c.count << " in " << c.room;
    EXPECT_LE(static_cast<int>(got.size()), c.room);
  }
}

TEST(Selection, ChangedRunsBetweenTwoSelections) {
  using R = std::optional<ByteRange>;
  using V = std::vector<ByteRange>;
  EXPECT_EQ(vantrel::SelectionChange(R{}, R{}), V{});
  EXPECT_EQ(vantrel::SelectionChange(R{}, ByteRange{3, 9}), (V{{3, 9}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, R{}), (V{{3, 9}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{3, 9}), V{});
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{3, 12}), (V{{10, 12}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{1, 9}), (V{{1, 2}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{5, 7}), (V{{3, 4}, {8, 9}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{20, 30}), (V{{3, 9}, {20, 30}}));
  EXPECT_EQ(vantrel::SelectionChange(ByteRange{3, 9}, ByteRange{9, 30}), (V{{3, 8}, {10, 30}}));
}

}  // namespace
