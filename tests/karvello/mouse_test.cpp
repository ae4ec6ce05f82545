// The mouse on the main screen, on the headless console: clicks and wheel
// turns over the game list and the cheat text pane.
#include "textkit/mouse.hpp"

#include <gtest/gtest.h>

#include "karvello_support.hpp"

namespace {

using kvtest::AttrAt;
using kvtest::Cells;
using kvtest::Cheat;
using kvtest::Sources;
using textkit::Key;
using textkit::MakeAttr;
using textkit::MouseEvent;
namespace keys = textkit::keys;

using kvtest::Click;
using kvtest::SelectedRow;
using kvtest::ShownTopLine;
Key WheelDown(int row, int col) { return kvtest::Wheel(MouseEvent::Action::kWheelDown, row, col); }
Key WheelUp(int row, int col) { return kvtest::Wheel(MouseEvent::Action::kWheelUp, row, col); }

// The first list row's text.
std::string FirstShown(const textkit::ScreenModel& m) {
  return kvtest::Trimmed(Cells(m, m.rows == 43 ? 18 : 6, 58, 17));
}
bool PaneHasTheKeys(const textkit::ScreenModel& m) {
  return kvtest::StatusText(m).rfind("Zeilen", 0) == 0 &&
         AttrAt(m, m.rows == 43 ? 12 : 4, 3) == MakeAttr(15, 2);
}

using kvtest::RunOn;

// A click chooses the game under it; the wheel moves the rows and the
// selection by three, as far as the list goes. Clicks beside the list, on
// blank rows or with another button change nothing.
TEST(MouseList, ClickChoosesAndWheelScrollsByThree) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    int selected;
    int firstShown;
    bool shortLayout = false;
  };
  const std::vector<Case> cases = {
      {"click the third row", {Click(20, 60)}, 3, 1},
      {"click the last column of a row", {Click(31, 77)}, 14, 1},
      {"wheel down", {WheelDown(25, 60)}, 4, 4},
      {"wheel down twice, then a click",
       {WheelDown(25, 60), WheelDown(25, 60), Click(18, 58)},
       7,
       7},
      {"wheel down at the end", {keys::kEnd, WheelDown(18, 60)}, 40, 27},
      {"wheel up from the end", {keys::kEnd, WheelUp(18, 60)}, 37, 24},
      {"wheel up at the top", {WheelUp(18, 60)}, 1, 1},
      {"wheel down near the end", {keys::kEnd, keys::kPgUp, WheelDown(18, 60)}, 30, 27},
      {"right button", {Click(20, 60, 3)}, 1, 1},
      {"beside the list", {Click(20, 57), Click(17, 60), Click(32, 60), WheelDown(5, 70)}, 1, 1},
      {"25-row layout: click", {Click(8, 70)}, 3, 1, true},
      {"25-row layout: wheel", {WheelDown(17, 77)}, 4, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(
        Sources(kvtest::NumberedCheats(40)),
        [&](auto& d) {
          d.Keys(c.keys);
          d.Snap();
        },
        c.shortLayout ? std::vector<std::string>{"-CGA"} : std::vector<std::string>{});
    const auto& m = run->snap(0).model;
    EXPECT_EQ(SelectedRow(m), kvtest::NumberedName(c.selected));
    EXPECT_EQ(FirstShown(m), kvtest::NumberedName(c.firstShown));
    EXPECT_EQ(kvtest::StatusText(m), "Cheat " + std::to_string(c.selected) + " von 40");
  }
}

TEST(MouseList, ClickBelowTheLastGameKeepsTheSelection) {
  const auto run =
      RunOn(Sources({Cheat("Aladdin"), Cheat("Boulder Dash"), Cheat("Zak")}), [](auto& d) {
        d.Keys({keys::kDown, Click(25, 60)});
        d.Snap();
      });
  EXPECT_EQ(SelectedRow(run->snap(0).model), "Boulder Dash");
}

// A click in the pane gives it the keys, a click on a game gives them back
// to the list and chooses the game; the wheel over the pane scrolls it (and
// gives it the keys), over the list it scrolls the list once.
TEST(MouseTextPane, ClickGivesTheKeysAndWheelScrollsByThree) {
  std::vector<kvdata::CheatSource> games = kvtest::NumberedCheats(20);
  games.insert(games.begin(), Cheat("Aladdin", {1}, 60));
  const auto run = RunOn(Sources(games), [](auto& d) {
    d.Keys({Click(30, 20)});
    d.Snap();  // 0
    d.Keys({keys::kDown});
    d.Snap();  // 1: the keys went to the pane
    d.Keys({Click(19, 60)});
    d.Snap();  // 2
    d.Keys({keys::kUp, WheelDown(20, 10)});
    d.Snap();  // 3
    d.Keys({WheelDown(40, 53), WheelUp(18, 2)});
    d.Snap();  // 4
    d.Keys(std::vector<Key>(14, WheelDown(20, 10)));
    d.Snap();  // 5: clamped at the end
    d.Keys({WheelDown(18, 60)});
    d.Snap();  // 6
  });
  const auto& clicked = run->snap(0).model;
  EXPECT_TRUE(PaneHasTheKeys(clicked));
  EXPECT_FALSE(clicked.cursorVisible);
  EXPECT_EQ(SelectedRow(clicked), "Aladdin");
  EXPECT_EQ(ShownTopLine(run->snap(1).model), 2);

  const auto& back = run->snap(2).model;
  EXPECT_FALSE(PaneHasTheKeys(back));
  EXPECT_EQ(SelectedRow(back), "Spiel 0001");
  EXPECT_EQ(kvtest::StatusText(back), "Cheat 2 von 21");
  EXPECT_TRUE(back.cursorVisible);

  // Up chose Aladdin again, whose text starts at its top; the wheel over the
  // pane scrolled it by three.
  EXPECT_TRUE(PaneHasTheKeys(run->snap(3).model));
  EXPECT_EQ(SelectedRow(run->snap(3).model), "Aladdin");
  EXPECT_EQ(ShownTopLine(run->snap(3).model), 4);
  EXPECT_EQ(ShownTopLine(run->snap(4).model), 4);
  EXPECT_EQ(ShownTopLine(run->snap(5).model), 38);
  EXPECT_EQ(kvtest::StatusText(run->snap(5).model).substr(0, 23), "Zeilen 38 bis 60 von 60");

  const auto& listAgain = run->snap(6).model;
  EXPECT_FALSE(PaneHasTheKeys(listAgain));
  EXPECT_EQ(SelectedRow(listAgain), "Spiel 0003") << "the list moved once, by three";
  EXPECT_EQ(FirstShown(listAgain), "Spiel 0003");
}

// A mouse key is one extended key: of several in one pass only the first
// counts, letters after it wait, and it never reaches the search field.
TEST(MouseKeyBuffer, AMouseEventIsOneExtendedKey) {
  struct Case {
    const char* what;
    std::vector<Key> burst;
    const char* selected;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"two clicks in one pass: the first counts",
       {Click(19, 60), Click(22, 60)},
       "Spiel 0002",
       "Spiel 0002"},
      {"a letter behind a click waits for the next pass",
       {Click(22, 60), keys::Char('s')},
       "Spiel 0001",
       "s"},
      {"a click behind a letter is dropped", {keys::Char('s'), Click(22, 60)}, "Spiel 0001", "s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = RunOn(Sources(kvtest::NumberedCheats(10)), [&](auto& d) {
      d.Burst(c.burst);
      d.Snap();
    });
    EXPECT_EQ(SelectedRow(run->snap(0).model), c.selected);
    EXPECT_EQ(Cells(run->snap(0).model, 13, 58, 21), karvello::dbfile::Pad(c.field, 21));
  }
  // Away from the list and the pane, nothing changes.
  const auto run = RunOn(Sources(kvtest::NumberedCheats(10)), [](auto& d) {
    d.Snap();
    d.Keys({Click(1, 1), WheelUp(43, 40), Click(13, 60),
            textkit::MouseKey({.row = 42, .col = 79, .clicks = 2})});
    d.Snap();
  });
  EXPECT_EQ(run->snap(1).model.pages, run->snap(0).model.pages);
}

}  // namespace
