// Going to an offset: the forms of the go-to field and -o as a table, the F4
// box with its repeat, notes and messages, and the start option.
#include "vantrel/jump.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "vantrel/colours.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using vantrel::JumpError;
using vantrel::JumpNote;
using vtest::Chars;
using vtest::FileRun;
using vtest::GoTo;
using vtest::Join;
using vtest::StatusOffset;

TEST(Jump, FormsResolvedFromACursorInAFileOf10000Bytes) {
  struct Case {
    const char* text;
    JumpError error;
    std::int64_t offset;  // from cursor 5000, last offset 9999
    JumpNote note = JumpNote::kNone;
  };
  const Case cases[] = {
      {"$1F00", JumpError::kNone, 0x1F00},
      {"0x1f00", JumpError::kNone, 0x1F00},
      {"0X1F00", JumpError::kNone, 0x1F00},
      {"1f00h", JumpError::kNone, 0x1F00},
      {"1F00H", JumpError::kNone, 0x1F00},
      {"7936", JumpError::kNone, 7936},
      {"  7936  ", JumpError::kNone, 7936},
      {"0", JumpError::kNone, 0},
      {"+100", JumpError::kNone, 5100},
      {"-$10", JumpError::kNone, 4984},
      {"- 0x10", JumpError::kNone, 4984},
      {"+0", JumpError::kNone, 5000},
      {"50%", JumpError::kNone, 5000},
      {"12.5%", JumpError::kNone, 1250},
      {"0%", JumpError::kNone, 0},
      {"100%", JumpError::kNone, 9999},  // the end, not past it
      {"+10%", JumpError::kNone, 6000},
      {"-60%", JumpError::kNone, 0, JumpNote::kBeforeStart},
      {"150%", JumpError::kNone, 9999, JumpNote::kPastEnd},
      {"10000", JumpError::kNone, 9999, JumpNote::kPastEnd},
      {"9999", JumpError::kNone, 9999},
      {"+5000", JumpError::kNone, 9999, JumpNote::kPastEnd},
      {"-5001", JumpError::kNone, 0, JumpNote::kBeforeStart},
      {"-5000", JumpError::kNone, 0},  // exactly the first byte: no note
      {"-$1388", JumpError::kNone, 0},
      {"-50%", JumpError::kNone, 0},
      {"$7FFFFFFFFFFFFFFF", JumpError::kNone, 9999, JumpNote::kPastEnd},
      {"-9223372036854775807", JumpError::kNone, 0, JumpNote::kBeforeStart},
      {"$8000000000000000", JumpError::kTooLarge, 0},
      {"99999999999999999999", JumpError::kTooLarge, 0},
      {"2000000%", JumpError::kTooLarge, 0},
      {"", JumpError::kEmpty, 0},
      {"   ", JumpError::kEmpty, 0},
      {"1f00", JumpError::kBadForm, 0},  // hex needs its mark
      {"$", JumpError::kBadForm, 0},
      {"0x", JumpError::kBadForm, 0},
      {"h", JumpError::kBadForm, 0},
      {"$1G", JumpError::kBadForm, 0},
      {"0x1fh", JumpError::kBadForm, 0},
      {"+", JumpError::kBadForm, 0},
      {"++1", JumpError::kBadForm, 0},
      {"1 2", JumpError::kBadForm, 0},
      {"%", JumpError::kBadForm, 0},
      {"1.%", JumpError::kBadForm, 0},
      {"1.2345%", JumpError::kBadForm, 0},
      {"1.5", JumpError::kBadForm, 0},
      {"-1.5", JumpError::kBadForm, 0},
  };
  for (const Case& c : cases) {
    const vantrel::JumpParse p = vantrel::ParseJump(c.text);
    EXPECT_EQ(p.error, c.error) << c.text;
    if (p.error != JumpError::kNone) {
      EXPECT_FALSE(vantrel::JumpErrorText(p.error).empty());
      continue;
    }
    const vantrel::JumpTarget t = vantrel::ResolveJump(p.request, 5000, 9999);
    EXPECT_EQ(t.offset, c.offset) << c.text;
    EXPECT_EQ(t.note, c.note) << c.text;
  }
}

TEST(Jump, SharesOfLargeAndEmptyFiles) {
  // The parse error is not looked at, so pass only forms that the table above accepts.
  const auto at = [](const char* text, std::int64_t last) {
    return vantrel::ResolveJump(vantrel::ParseJump(text).request, 0, last);
  };
  // The last offset of a file of 2^48 bytes. That size times 100000 thousandths of a percent is
  // about 2.8e19, more than a signed 64-bit integer holds, so a share worked out by that plain
  // product would go wrong here.
  const std::int64_t big = (std::int64_t{1} << 48) - 1;
  EXPECT_EQ(at("50%", big).offset, std::int64_t{1} << 47);
  EXPECT_EQ(at("100%", big).offset, big);
  // Three decimals still count, where the table refuses four: 0.001% of 100000 bytes is 1.
  EXPECT_EQ(at("0.001%", 99999).offset, 1);
  EXPECT_EQ(at("999999%", big).note, JumpNote::kPastEnd);
  // An empty file has only offset 0 for the cursor.
  EXPECT_EQ(at("50%", -1).offset, 0);
  // Offset 0 lies past a last offset of -1 as well, yet it gets no note, as the cursor has nowhere
  // else to be.
  EXPECT_EQ(at("0", -1).note, JumpNote::kNone);
  EXPECT_EQ(at("1", -1).note, JumpNote::kPastEnd);
}

TEST(Jump, OffsetOptionAndTheArgumentsWithoutIt) {
  using V = std::vector<std::string>;
  const auto o = vantrel::FindOffsetOption(V{"-o", "$10", "f.bin"});
  EXPECT_TRUE(o.given);
  EXPECT_EQ(o.value, "$10");
  // Both words must go, or the "$10" would be left standing among the file names.
  EXPECT_EQ(vantrel::WithoutOffsetOption(V{"-o", "$10", "f.bin"}), V{"f.bin"});
  EXPECT_EQ(vantrel::FindOffsetOption(V{"f.bin", "--offset=50%"}).value, "50%");
  EXPECT_EQ(vantrel::WithoutOffsetOption(V{"f.bin", "--offset=50%"}), V{"f.bin"});
  // An option at the very end and an empty value after the equals sign both count as missing,
  // which is kept apart from no option at all.
  EXPECT_TRUE(vantrel::FindOffsetOption(V{"f.bin", "-o"}).missingValue);
  EXPECT_TRUE(vantrel::FindOffsetOption(V{"--offset="}).missingValue);
  EXPECT_FALSE(vantrel::FindOffsetOption(V{"f.bin"}).given);
}

TEST(GoTo, EnterJumpsAndCentresAndF4EnterRepeatsARelativeJump) {
  FileRun r(vtest::Pattern(100000));
  r.Dev().Keys({keys::kF4});
  r.Dev().Snap();
  r.Dev().Keys(Join({Chars("$4D59"), {keys::kEnter}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kF4});
  r.Dev().Snap();
  // The field offers the last text; a new relative one, then it again.
  r.Dev().Keys(Join({{keys::kF4}, {keys::kEscape}, GoTo("+$100")}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kF4, keys::kEnter});
  r.Dev().Snap();
  r.Dev().Keys(GoTo("50%"));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& box = r.Snap(0);
  EXPECT_EQ(kvtest::Cells(box, 20, 19, 15), "Gehe zu Offset:");
  EXPECT_EQ(box.model.At(0, 19, 16).ch, 183);
  EXPECT_TRUE(box.model.cursorVisible);
  EXPECT_EQ(std::pair(box.model.cursorRow, box.model.cursorCol), std::pair(23, 20));
  // As a search hit: the line in the middle of the window.
  const auto& hit = r.Snap(1);
  EXPECT_EQ(StatusOffset(hit), 0x4D59);
  EXPECT_EQ(vtest::WindowRow(hit, 0).substr(0, 9), "0000:4C80");
  EXPECT_EQ(hit.model.cursorRow, 27);
  EXPECT_NE(kvtest::Cells(hit, 20, 19, 15), "Gehe zu Offset:");
  EXPECT_EQ(kvtest::Cells(r.Snap(2), 23, 20, 6), "$4D59 ");
  EXPECT_EQ(r.Snap(2).model.At(0, 23, 24).attr, textkit::MakeAttr(vantrel::colours::kOfferedText));
  EXPECT_EQ(r.Snap(2).model.At(0, 23, 25).attr, textkit::MakeAttr(vantrel::colours::kInputField));
  EXPECT_EQ(StatusOffset(r.Snap(3)), 0x4D59 + 0x100);
  EXPECT_EQ(StatusOffset(r.Snap(4)), 0x4D59 + 0x200);
  EXPECT_EQ(StatusOffset(r.Snap(5)), 50000);
  // Nothing was typed into the file.
  EXPECT_EQ(kvtest::ReadBytes(r.path), vtest::Pattern(100000));
}

TEST(GoTo, PastTheEndANoteAndBadInputTheFieldAgain) {
  FileRun r(vtest::Pattern(1000));
  r.Dev().Keys(GoTo("5000"));
  r.Dev().Snap();
  r.Dev().Keys({keys::kLeft});
  r.Dev().Snap();
  r.Dev().Keys(GoTo("1f00"));
  r.Dev().Snap();
  // Mended in the same field: the text is still there, selected until a key
  // that edits it.
  r.Dev().Keys({keys::kHome});
  r.Dev().Snap();
  r.Dev().Keys(Join({Chars("$"), {keys::kEnter}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kF4, keys::kEscape});
  r.Dev().Snap();
  // From 999 back to offset 0 exactly, and one byte further.
  r.Dev().Keys(GoTo("-999"));
  r.Dev().Snap();
  r.Dev().Keys(Join({GoTo("+5"), GoTo("-6")}));
  r.Dev().Snap();
  // Typing after the message replaces the bad text.
  r.Dev().Keys(Join({GoTo("x"), Chars("500"), {keys::kEnter}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const std::string note = textkit::Cp437ToUtf8(vantrel::JumpNoteText(JumpNote::kPastEnd));
  EXPECT_EQ(r.Snap(0).text.at(42).rfind(note, 0), 0u);
  EXPECT_NE(r.Snap(0).model.cursorRow, 0);
  EXPECT_EQ(StatusOffset(r.Snap(1)), 998);
  const auto& bad = r.Snap(2);
  EXPECT_EQ(
      bad.text.at(42).rfind(textkit::Cp437ToUtf8(vantrel::JumpErrorText(JumpError::kBadForm)), 0),
      0u);
  EXPECT_EQ(kvtest::Cells(bad, 23, 20, 5), "1f00 ");
  EXPECT_EQ(bad.model.cursorRow, 23);
  EXPECT_GE(r.Dev().beeps, 1);
  const auto attrs = [](const textkit::Snapshot& s, int from, int to) {
    std::vector<std::uint8_t> a;
    for (int col = from; col <= to; ++col) a.push_back(s.model.At(s.model.shownPage, 23, col).attr);
    return a;
  };
  const std::uint8_t selected = textkit::MakeAttr(vantrel::colours::kOfferedText);
  const std::uint8_t field = textkit::MakeAttr(vantrel::colours::kInputField);
  EXPECT_EQ(attrs(bad, 20, 24),
            (std::vector<std::uint8_t>{selected, selected, selected, selected, field}));
  EXPECT_EQ(attrs(r.Snap(3), 20, 24), std::vector<std::uint8_t>(5, field));
  EXPECT_EQ(kvtest::Cells(r.Snap(3), 23, 20, 5), "1f00 ");
  // $1f00 is past the end of 1000 bytes as well.
  EXPECT_EQ(r.Snap(4).text.at(42).rfind(note, 0), 0u);
  // Escape leaves the cursor where it was.
  EXPECT_EQ(StatusOffset(r.Snap(5)), 999);
  const std::string before = textkit::Cp437ToUtf8(vantrel::JumpNoteText(JumpNote::kBeforeStart));
  // On the first byte exactly the status line shows the position, no note.
  ASSERT_NE(r.Snap(6).text.at(42).find("Position:"), std::string::npos) << r.Snap(6).text.at(42);
  EXPECT_EQ(StatusOffset(r.Snap(6)), 0);
  EXPECT_EQ(r.Snap(7).text.at(42).rfind(before, 0), 0u) << r.Snap(7).text.at(42);
  EXPECT_EQ(StatusOffset(r.Snap(8)), 500);
}

// The editor started with these arguments, "F" standing for a file of n
// pattern bytes; the cursor offset of the first screen, or -1.
struct StartRun {
  StartRun(std::vector<std::string> args, std::size_t n) {
    for (std::string& a : args)
      if (a == "F") a = dir / "f.bin";
    kvtest::WriteBytes(dir / "f.bin", vtest::Pattern(n));
    session = std::make_unique<vtest::Session>(args);
    session->Dev().Snap();
    exitCode = session->Run();
  }
  kvtest::ScratchDir dir;
  std::unique_ptr<vtest::Session> session;
  int exitCode = -1;
};

TEST(GoTo, StartOptionPutsTheCursorThereAndABadOneEndsWithCode2) {
  struct Case {
    std::vector<std::string> args;
    std::int64_t offset;
  };
  const Case cases[] = {
      {{"-o", "0x4D59", "F"}, 0x4D59}, {{"--offset=75%", "F"}, 75000}, {{"F", "-o", "+9"}, 9},
      {{"F", "--offset=0"}, 0},        {{"-o", "$FFFF", "F"}, 0xFFFF},
  };
  for (const Case& c : cases) {
    StartRun r(c.args, 100000);
    ASSERT_EQ(r.exitCode, 0) << c.args[0];
    const auto& snap = r.session->Dev().snapshots.at(0);
    EXPECT_EQ(StatusOffset(snap), c.offset) << c.args[0];
    char pair[8];
    std::snprintf(pair, sizeof pair, "%02X",
                  vtest::Pattern(100000).at(static_cast<std::size_t>(c.offset)));
    EXPECT_EQ(kvtest::Cells(snap, snap.model.cursorRow, snap.model.cursorCol, 2), pair);
  }
  StartRun centred({"-o", "0x4D59", "F"}, 100000);
  EXPECT_EQ(vtest::WindowRow(centred.session->Dev().snapshots.at(0), 0).substr(0, 9), "0000:4C80");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-o", "1f00", "F"}, std::vector<std::string>{"F", "-o"},
        std::vector<std::string>{"--offset=", "F"}}) {
    StartRun r(args, 10);
    EXPECT_EQ(r.exitCode, 2) << args[0];
    EXPECT_FALSE(r.session->Dev().started);
    EXPECT_EQ(kvtest::ReadBytes(r.dir / "f.bin"), vtest::Pattern(10));
  }
}

}  // namespace
