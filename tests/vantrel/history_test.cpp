// Undo, redo and leaving without the edits: the history's records, and the
// editor's F5, F6 and Shift+F10 across buffer moves and searches with the
// file's bytes checked.
#include "vantrel/history.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"

namespace {

using namespace textkit::literals;

namespace keys = textkit::keys;
using textkit::Key;
using vantrel::EditRecord;
using vtest::Chars;
using vtest::FileRun;
using vtest::GoTo;
using vtest::Join;
using vtest::StatusOffset;

TEST(History, BothDigitsOfAByteAreOneStepAndANewEditEndsTheRedo) {
  vantrel::EditHistory h;
  vantrel::RecordEdit(h, 5, 0x00, 0xA0);
  vantrel::RecordEdit(h, 5, 0xA0, 0xAB);
  vantrel::RecordEdit(h, 6, 0x11, 0x22);
  ASSERT_EQ(h.records.size(), 2u);
  EXPECT_EQ(vantrel::RecordAt(h, 0), (EditRecord{5, 0x00, 0xAB}));
  EXPECT_EQ(sizeof h.records[0], 8u);     // a few bytes per edit
  h.applied = 1;                          // the second undone
  vantrel::RecordEdit(h, 5, 0xAB, 0xCC);  // not merged: the undone step ends first
  ASSERT_EQ(h.records.size(), 2u);
  EXPECT_EQ(vantrel::RecordAt(h, 1), (EditRecord{5, 0xAB, 0xCC}));
  EditRecord r;
  EXPECT_FALSE(vantrel::NextRedo(h, r));
  ASSERT_TRUE(vantrel::NextUndo(h, r));
  EXPECT_EQ(r, (EditRecord{5, 0xAB, 0xCC}));
  // The first record of an offset holds its value before the run.
  const std::int64_t far = (std::int64_t{1} << 48) - 1;
  vantrel::RecordEdit(h, far, 0x7F, 0x80);
  vantrel::RecordEdit(h, 2, 0x33, 0x44);
  EXPECT_EQ(vantrel::OriginalValues(h),
            (std::vector<EditRecord>{{2, 0x33, 0x44}, {5, 0x00, 0xCC}, {far, 0x7F, 0x80}}));
}

TEST(Undo, AcrossBufferMovesAndASearchWithTheFilesBytes) {
  const std::vector<std::uint8_t> start = vtest::Pattern(200000);
  FileRun r(start);
  // Bytes far apart, so that the buffer moves between them; the last one
  // gets only its high digit.
  r.Dev().Keys(Join(
      {GoTo("100"), Chars("aa"), GoTo("100000"), Chars("bbbbbb"), GoTo("199990"), Chars("c")}));
  r.Dev().Snap();
  // A search moves the cursor; undo goes back to each byte it restores.
  r.Dev().Keys(Join({{keys::kHome, keys::kF2}, Chars("bbbbbb"), {keys::kEnter, keys::kEnter}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kF5});
  r.Dev().Snap();
  r.Dev().Keys({keys::kF5});
  r.Dev().Snap();
  r.Dev().Keys({keys::kF6});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(1)), 100000);
  const auto& undone = r.Snap(2);
  EXPECT_EQ(StatusOffset(undone), 199990);
  EXPECT_EQ(kvtest::Cells(undone, undone.model.cursorRow, undone.model.cursorCol, 2),
            (std::string{"0123456789ABCDEF"[start[199990] >> 4],
                         "0123456789ABCDEF"[start[199990] & 15]}));
  EXPECT_EQ(undone.model.cursorCol, 13 + 3 * 6);  // 199990 % 16 is 6; the high digit
  EXPECT_EQ(StatusOffset(r.Snap(3)), 100002);
  EXPECT_EQ(kvtest::Cells(r.Snap(3), r.Snap(3).model.cursorRow, r.Snap(3).model.cursorCol, 2),
            (std::string{"0123456789ABCDEF"[start[100002] >> 4],
                         "0123456789ABCDEF"[start[100002] & 15]}));
  EXPECT_EQ(StatusOffset(r.Snap(4)), 100002);
  EXPECT_EQ(kvtest::Cells(r.Snap(4), r.Snap(4).model.cursorRow, r.Snap(4).model.cursorCol, 2),
            "BB");
  std::vector<std::uint8_t> want = start;
  want[100] = 0xAA;
  want[100000] = want[100001] = want[100002] = 0xBB;
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
}

TEST(Undo, NothingToUndoOrRedoBeepsAndMovesNothing) {
  FileRun r(vtest::Pattern(100));
  r.Dev().Keys({keys::kRight, keys::kRight, keys::kF5, keys::kF6});
  r.Dev().Snap();
  r.Dev().Keys(Join({Chars("12"), {keys::kF5, keys::kF5, keys::kF6, keys::kF6}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(r.Dev().beeps, 4);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 1);
  EXPECT_EQ(StatusOffset(r.Snap(1)), 1);
  auto want = vtest::Pattern(100);
  want[1] = 0x12;
  EXPECT_EQ(kvtest::ReadBytes(r.path), want);
}

TEST(Leave, AfterSeveralBufferMovesTheFileIsAsAtTheStart) {
  const std::vector<std::uint8_t> start = vtest::Pattern(300000);
  FileRun r(start);
  // Edits in four stretches, one undone after its buffer was written back,
  // then the question, No, and the question again.
  r.Dev().Keys(Join({Chars("11"),
                     GoTo("70000"),
                     Chars("22"),
                     GoTo("150000"),
                     Chars("3344"),
                     GoTo("299999"),
                     Chars("55"),
                     GoTo("0"),
                     {keys::kF6},
                     GoTo("70001"),
                     {keys::kF5},
                     GoTo("250000"),
                     {keys::kShiftF10}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('n')});
  r.Dev().Snap();
  r.Dev().Keys({keys::kAltQ});
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('j')});
  ASSERT_EQ(r.session.Run(), 0);
  const auto& ask = r.Snap(0);
  EXPECT_EQ(kvtest::Cells(ask, 19, 16, 28), "Ohne die Änderungen beenden?"_cp);
  // Bytes at 0, 150000, 150001 and 299999: four (the one at 70000 was undone).
  EXPECT_EQ(kvtest::Cells(ask, 21, 16, 45), "Alle 4 in diesem Lauf getippten Bytes bekomme");
  EXPECT_NE(kvtest::Cells(r.Snap(1), 19, 16, 28), "Ohne die Änderungen beenden?"_cp);
  EXPECT_EQ(StatusOffset(r.Snap(1)), 250000);
  EXPECT_EQ(kvtest::Cells(r.Snap(2), 19, 16, 28), "Ohne die Änderungen beenden?"_cp);
  EXPECT_EQ(kvtest::ReadBytes(r.path), start);
  // It ends as Escape does, with the exit image.
  EXPECT_NE(r.Dev().picture.at(0).find("ABSCHIEDSBILD"), std::string::npos);
}

TEST(Leave, WithNothingTypedItSaysSoAndWritesNothing) {
  FileRun r(vtest::Pattern(100));
  r.Dev().Keys({keys::kShiftF10});
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('J')});
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(kvtest::Cells(r.Snap(0), 21, 16, 39), "In diesem Lauf wurde kein Byte getippt;");
  EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(100));
}

}  // namespace
