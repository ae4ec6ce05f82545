// The input field on the headless console: typing in both modes, the cursor
// keys, the visible window of the text, the classes and the ways out.
#include "vantrel/inputfld.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/headless.hpp"
#include "textkit/mouse.hpp"

namespace {

using namespace textkit::literals;

namespace keys = textkit::keys;
using textkit::Key;
using vantrel::FieldClass;
using vtest::Chars;
using vtest::Join;
using vtest::Times;

struct Outcome {
  vantrel::FieldResult result;
  int cursorCol = 0;  // where the text cursor was before the last key
  int cursorFirst = 0;
  int beeps = 0;
  std::string shown;  // the field's cells on the snapshot, CP437
};

// Runs a field of 37 at column 30, row 18 with the keys; a snapshot is taken
// before the last key, which should leave the field.
Outcome RunField(const std::string& initial, const std::vector<Key>& keys,
                 FieldClass cls = FieldClass::kAny, bool tabEnds = true, int width = 37) {
  auto hc = textkit::MakeHeadless();
  textkit::Console& con = *hc.console;
  con.SetTextRows(43);
  con.SetColour(15, 0);
  std::vector<Key> before(keys.begin(), keys.end() - 1);
  hc.device->Keys(before);
  hc.device->Snap();
  hc.device->Keys({keys.back()});
  vantrel::FieldLayout layout;
  layout.column = 30;
  layout.row = 18;
  layout.maxLength = 37;
  layout.width = width;
  layout.fieldClass = cls;
  layout.tabEnds = tabEnds;
  Outcome o;
  o.result = vantrel::InputField(con, initial, layout);
  const auto& snap = hc.device->snapshots.at(0);
  o.cursorCol = snap.model.cursorCol;
  o.cursorFirst = snap.model.cursorFirst;
  o.beeps = hc.device->beeps;
  for (int c = 30; c < 30 + width; ++c) o.shown += static_cast<char>(snap.model.At(0, 18, c).ch);
  // Every way out hides the cursor and gives it back its shape.
  EXPECT_FALSE(con.Model().cursorVisible);
  EXPECT_EQ(con.Model().cursorFirst, 6);
  EXPECT_EQ(con.Model().cursorLast, 7);
  return o;
}

TEST(InputField, EditingKeysAndTheirEdgeCases) {
  const std::string full(37, 'x');
  struct Case {
    const char* what;
    std::string initial;
    std::vector<Key> keys;  // the last one leaves the field
    std::string text;
    int col;  // text cursor before the last key
    int beeps;
  };
  const Case cases[] = {
      {"typing overwrites from the start", "abcdef", Join({Chars("XY"), {keys::kEnter}}), "XYcdef",
       32, 0},
      {"insert mode shifts the rest", "abcdef",
       Join({{keys::kRight, keys::kInsert}, Chars("XY"), {keys::kEnter}}), "aXYbcdef", 33, 0},
      {"insert into a full field beeps", full, Join({{keys::kInsert}, Chars("Z"), {keys::kEnter}}),
       full, 30, 1},
      {"overwrite at 37 stays on 37", "",
       Join({Times(40, keys::kRight), Chars("AB"), {keys::kEnter}}), "B", 66, 0},
      {"End on blanks goes to 1",
       "",
       {keys::kRight, keys::kRight, keys::kEnd, keys::kEnter},
       "",
       30,
       0},
      {"End after the last character", "abc  ", {keys::kEnd, keys::kEnter}, "abc", 33, 0},
      {"End on a full text goes to 37", full, {keys::kEnd, keys::kEnter}, full, 66, 0},
      {"Home after End", "abc", {keys::kEnd, keys::kHome, keys::kEnter}, "abc", 30, 0},
      {"Delete at the end blanks the last",
       full,
       {keys::kEnd, keys::kDelete, keys::kEnter},
       std::string(36, 'x'),
       66,
       0},
      {"Delete in the middle closes up",
       "abcdef",
       {keys::kRight, keys::kDelete, keys::kEnter},
       "acdef",
       31,
       0},
      {"Backspace at 1 does nothing", "abc", {keys::kBackspace, keys::kEnter}, "abc", 30, 0},
      {"Backspace removes before the cursor",
       "abc",
       {keys::kRight, keys::kRight, keys::kBackspace, keys::kEnter},
       "ac",
       31,
       0},
      {"Left stops at 1", "abc", {keys::kLeft, keys::kLeft, keys::kEnter}, "abc", 30, 0},
      {"Tab is ignored when it does not end the field",
       "ab",
       {keys::kTab, keys::kRight, keys::kEnter},
       "ab",
       31,
       0},
      {"character 11 is never typed", "ab", Join({{keys::Char('\x0b')}, {keys::kEnter}}), "ab", 30,
       0},
      {"blanks at both ends are dropped", "  ab  ", {keys::kEnter}, "ab", 30, 0},
  };
  for (const auto& c : cases) {
    const bool tabEnds = std::string(c.what).find("Tab") == std::string::npos;
    const Outcome o = RunField(c.initial, c.keys, FieldClass::kAny, tabEnds);
    EXPECT_EQ(o.result.text, c.text) << c.what;
    EXPECT_EQ(o.result.exit, vantrel::kExitEnter) << c.what;
    EXPECT_EQ(o.cursorCol, c.col) << c.what;
    EXPECT_EQ(o.beeps, c.beeps) << c.what;
  }
}

TEST(InputField, WaysOutAndWhatTheyHandBack) {
  struct Case {
    Key key;
    int exit;
    std::string text;
  };
  const Case cases[] = {
      {keys::kF1, vantrel::kExitHelp, ""},       {keys::kEscape, vantrel::kExitEscape, ""},
      {keys::kUp, vantrel::kExitPrevious, "ab"}, {keys::kShiftTab, vantrel::kExitPrevious, "ab"},
      {keys::kDown, vantrel::kExitNext, "ab"},   {keys::kTab, vantrel::kExitNext, "ab"},
      {keys::kEnter, vantrel::kExitEnter, "ab"},
  };
  for (const auto& c : cases) {
    const Outcome o = RunField("", Join({Chars(" ab "), {c.key}}));
    EXPECT_EQ(o.result.exit, c.exit) << c.exit;
    EXPECT_EQ(o.result.text, c.text) << c.exit;
  }
}

TEST(InputField, ClassesFilterAndHexLettersAreStoredInLowerCase) {
  struct Case {
    FieldClass cls;
    std::string typed;
    std::string text;
  };
  const Case cases[] = {
      {FieldClass::kHex, "12 AbFgz9", "12 abf9"},
      {FieldClass::kPrintable, std::string("a\x1fÇü~"_cp), std::string("aÇ~"_cp)},
      {FieldClass::kAny, std::string("a\x1fü"_cp), std::string("a\x1fü"_cp)},
  };
  for (const auto& c : cases) {
    const Outcome o = RunField("", Join({Chars(c.typed), {keys::kEnter}}), c.cls);
    EXPECT_EQ(o.result.text, c.text) << c.typed;
  }
}

TEST(InputField, CursorShapeFollowsTheModeAndTheWindowFollowsTheCursor) {
  // Overwrite: a low cursor; insert: a tall one.
  EXPECT_EQ(RunField("", {keys::kEnter}).cursorFirst, 8);
  EXPECT_EQ(RunField("", {keys::kInsert, keys::kEnter}).cursorFirst, 1);
  // A field 10 cells wide over 37 characters scrolls to keep the cursor in view.
  const std::string text = "abcdefghijklmnopqrstuvwxyz";
  const Outcome right =
      RunField(text, Join({Times(12, keys::kRight), {keys::kEnter}}), FieldClass::kAny, true, 10);
  EXPECT_EQ(right.shown, "defghijklm");
  EXPECT_EQ(right.cursorCol, 39);
  const Outcome back =
      RunField(text, Join({Times(12, keys::kRight), Times(10, keys::kLeft), {keys::kEnter}}),
               FieldClass::kAny, true, 10);
  EXPECT_EQ(back.shown, "cdefghijkl");
  EXPECT_EQ(back.cursorCol, 30);
  // Insert at the last place lets the cursor pass it by one.
  const Outcome past =
      RunField(std::string(35, 'x'),
               Join({{keys::kInsert}, Times(36, keys::kRight), Chars("y"), {keys::kEnter}}));
  EXPECT_EQ(past.result.text, std::string(35, 'x') + " y");
  EXPECT_EQ(past.shown, std::string(34, 'x') + " y ");
  EXPECT_EQ(past.cursorCol, 66);
}

// Extended keys the field does not use go to the caller's hook, between two
// keys of the field, and the editing goes on where it was; the mouse goes to
// neither.
TEST(InputField, KeysTheFieldDoesNotUseGoToTheHook) {
  auto hc = textkit::MakeHeadless();
  textkit::Console& con = *hc.console;
  con.SetTextRows(43);
  con.SetColour(15, 0);
  hc.device->Keys(Join(
      {Chars("ab"),
       {keys::kF4, keys::kLeft, keys::kF7, textkit::MouseKey({}), keys::kInsert, keys::kShiftF3},
       Chars("c"),
       {keys::kEnter}}));
  vantrel::FieldLayout layout;
  layout.column = 30;
  layout.row = 18;
  std::vector<Key> given;
  layout.otherKey = [&given](const Key& k) { given.push_back(k); };
  const auto r = vantrel::InputField(con, "", layout);
  EXPECT_EQ(r.exit, vantrel::kExitEnter);
  EXPECT_EQ(r.text, "acb");  // Left and Insert still did their work
  EXPECT_EQ(given, (std::vector<Key>{keys::kF4, keys::kF7, keys::kShiftF3}));
}

}  // namespace
