// The mouse in the hex window, on the headless console: clicks on a byte's
// hex digits or its character, and the wheel.
#include "textkit/mouse.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using textkit::MouseEvent;
using vtest::FileRun;
using vtest::StatusOffset;
using vtest::Times;

using kvtest::Click;
// Over the middle of the hex window.
const Key kWheelDown = kvtest::Wheel(MouseEvent::Action::kWheelDown, 20, 30);
const Key kWheelUp = kvtest::Wheel(MouseEvent::Action::kWheelUp, 20, 30);

// Window line 0 is row 14; byte j's hex pair starts in column 13 + 3j (one
// more from byte 8 on), its character in column 62 + j (63 + j from 8 on).
TEST(MouseHexWindow, ClicksPutTheCursorOnTheByteAndTheWheelMovesByThreeLines) {
  const vtest::MoveCase cases[] = {
      {"high digit of byte 5, line 2", 100, {Click(16, 28)}, 37, 28, 16, "0000:0000"},
      {"low digit of byte 5, line 2", 100, {Click(16, 29)}, 37, 29, 16, "0000:0000"},
      {"byte 12, past the middle gap", 100, {Click(14, 51)}, 12, 51, 14, "0000:0000"},
      {"the character of byte 9: character entry", 100, {Click(15, 72)}, 25, 72, 15, "0000:0000"},
      {"character entry moves by bytes",
       100,
       {Click(15, 72), keys::kRight},
       26,
       73,
       15,
       "0000:0000"},
      {"a hex digit after Tab: hex entry again",
       100,
       {keys::kTab, Click(14, 16)},
       1,
       16,
       14,
       "0000:0000"},
      {"low digit, then Right goes to the next byte",
       100,
       {Click(14, 14), keys::kRight},
       1,
       16,
       14,
       "0000:0000"},
      {"the blanks between pairs and beside the window",
       100,
       {Click(14, 15), Click(14, 36), Click(14, 37), Click(14, 61), Click(14, 12), Click(13, 20),
        Click(41, 20), Click(14, 70)},
       0,
       13,
       14,
       "0000:0000"},
      {"past the file's last byte", 100, {Click(20, 25), Click(21, 13)}, 0, 13, 14, "0000:0000"},
      {"the last byte", 100, {Click(20, 22)}, 99, 22, 20, "0000:0000"},
      {"right button", 100, {Click(16, 28, 3)}, 0, 13, 14, "0000:0000"},
      {"wheel down", 100000, {kWheelDown}, 48, 13, 14, "0000:0030"},
      {"wheel down twice, up once",
       100000,
       {kWheelDown, kWheelDown, kWheelUp},
       48,
       13,
       14,
       "0000:0030"},
      {"wheel up at the top", 100000, {kWheelUp}, 0, 13, 14, "0000:0000"},
      {"wheel in a file that fits the window: the cursor moves",
       100,
       {kWheelDown},
       48,
       13,
       17,
       "0000:0000"},
      {"wheel down past a short file's end",
       100,
       {kWheelDown, kWheelDown, kWheelDown},
       99,
       22,
       20,
       "0000:0000"},
      {"wheel down at the end", 100000, {keys::kEnd, kWheelDown}, 99999, 59, 40, "0001:84F0"},
      {"wheel up from the end", 100000, {keys::kEnd, kWheelUp}, 99951, 59, 40, "0001:84C0"},
      {"wheel near the end: the window stops, the cursor goes on",
       100000,
       {keys::kEnd, keys::kPgUp, kWheelDown},
       99615,
       59,
       16,
       "0001:84F0"},
      {"a click after the wheel", 100000, {kWheelDown, Click(14, 13)}, 48, 13, 14, "0000:0030"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FileRun r(vtest::Pattern(c.size));
    r.Dev().Keys(c.keys);
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0);
    const auto& snap = r.Dev().snapshots.at(0);
    EXPECT_EQ(StatusOffset(snap), c.offset);
    EXPECT_EQ(snap.model.cursorCol, c.col);
    EXPECT_EQ(snap.model.cursorRow, c.row);
    EXPECT_EQ(vtest::WindowRow(snap, 0).substr(0, 9), c.firstLine);
    EXPECT_EQ(snap.model.At(0, c.row, c.col).attr, 0x70);  // the inverse cell
    EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(c.size)) << "nothing written";
  }
}

// Digits typed after a click or a long wheel ride (through buffer moves)
// land in the byte under the cursor.
TEST(MouseHexWindow, TypedBytesLandWhereTheMouseLeftTheCursor) {
  FileRun r(vtest::Pattern(100000));
  r.Dev().Keys({Click(16, 29), keys::Char('7')});  // low digit of byte 37
  r.Dev().Keys({Click(15, 72), keys::Char('Q')});  // the character of byte 25
  r.Dev().Keys({Click(14, 13)});                   // back to hex entry, on byte 0
  r.Dev().Keys(Times(400, kWheelDown));            // 19200 bytes on
  r.Dev().Keys({keys::Char('c'), keys::Char('d')});
  r.Dev().Keys(Times(100, kWheelUp));  // 4800 back
  r.Dev().Keys({keys::kTab, keys::Char('e')});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  auto want = vtest::Pattern(100000);
  want[37] = static_cast<std::uint8_t>((want[37] & 0xF0) | 0x7);
  want[25] = 'Q';
  want[19200] = 0xCD;
  want[19201 - 4800] = 'e';
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
  EXPECT_EQ(StatusOffset(r.Dev().snapshots.at(0)), 19201 - 4800 + 1);
}

// The key loop drops movement keys typed ahead: a mouse event among them is
// one key. A digit behind them still types its byte.
TEST(MouseHexWindow, MouseEventsTypedAheadAreDroppedAsKeys) {
  FileRun r(vtest::Pattern(100000));
  r.Dev().Burst({kWheelDown, kWheelDown, Click(14, 13), keys::Char('1')});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Dev().snapshots.at(0)), 48);
  auto want = vtest::Pattern(100000);
  want[48] = static_cast<std::uint8_t>((want[48] & 0x0F) | 0x10);
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
}

}  // namespace
