// PrintAt never scrolls and keeps the cursor; DrawFrame in its four styles.
#include <gtest/gtest.h>

#include "textkit/box.hpp"
#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"
#include "textkit/mprint.hpp"

namespace textkit {
namespace {

struct PrintCase {
  int rows, col, row, length;
};

class PrintAtTest : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintAtTest, FillsExactlyTheCellsWithoutScrollingOrMovingTheCursor) {
  const PrintCase c = GetParam();
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(c.rows);
  con.WriteAt(1, 1, 7, "marker", 0);
  con.Locate(5, 7);
  PrintAt(con, c.row, c.col, 14, 0, std::string(static_cast<std::size_t>(c.length), '#'));
  const auto& m = con.Model();
  EXPECT_EQ(con.GetCursor(), std::make_pair(5, 7));
  EXPECT_EQ(RowText(m, 0, 1).substr(0, 6), "marker");  // nothing scrolled
  for (int col = 1; col <= 80; ++col) {
    const bool inside = col >= c.col && col < c.col + c.length;
    EXPECT_EQ(m.At(0, c.row, col).ch, inside ? '#' : ' ') << col;
    if (inside) {
      EXPECT_EQ(m.At(0, c.row, col).attr, MakeAttr(14, 0));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PrintAtTest,
                         ::testing::Values(PrintCase{43, 1, 43, 80},     // whole bottom row
                                           PrintCase{25, 4, 25, 77},     // ends in column 80
                                           PrintCase{25, 1, 25, 79},     // column 80 untouched
                                           PrintCase{50, 80, 50, 1},     // the single last cell
                                           PrintCase{25, 10, 3, 0},      // empty text: nothing
                                           PrintCase{43, 71, 25, 10}));  // row 25 of 43 rows

TEST(PrintAt, WritesOnThePrintPage) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(25);
  SetPrintPage(con, 1);
  PrintAt(con, 2, 2, 15, 1, "p1");
  SetPrintPage(con, 0);
  EXPECT_EQ(con.Model().At(1, 2, 2).ch, 'p');
  EXPECT_EQ(con.Model().At(0, 2, 2).ch, ' ');
}

TEST(DrawFrame, DoubleFrameClearsItsInside) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(25);
  for (int r = 1; r <= 25; ++r) con.WriteAt(r, 1, 7, std::string(80, 'x'), 0);
  DrawFrame(con, 3, 56, 18, 79, 11, 3, 2);
  const auto& m = con.Model();
  EXPECT_EQ(RowText(m, 0, 3).substr(0, 55), std::string(55, 'x'));
  EXPECT_EQ(m.At(0, 3, 56).ch, 201);
  EXPECT_EQ(m.At(0, 3, 79).ch, 187);
  EXPECT_EQ(m.At(0, 18, 56).ch, 200);
  EXPECT_EQ(m.At(0, 18, 79).ch, 188);
  EXPECT_EQ(m.At(0, 10, 56).ch, 186);
  for (int r = 4; r <= 17; ++r)
    for (int c = 57; c <= 78; ++c)
      ASSERT_EQ(m.At(0, r, c), (Cell{32, MakeAttr(11, 3)})) << r << "," << c;
  EXPECT_EQ(m.At(0, 10, 80).ch, 'x');
}

TEST(DrawFrame, StylesAndDegenerateHeights) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(25);
  const std::uint8_t corners[4][6] = {{218, 191, 192, 217, 196, 179},
                                      {201, 187, 200, 188, 205, 186},
                                      {214, 183, 211, 189, 196, 186},
                                      {213, 184, 212, 190, 205, 179}};
  for (int style = 1; style <= 4; ++style) {
    const int y = style * 5;
    DrawFrame(con, y, 1, y + 2, 10, 7, 0, style);
    const auto& m = con.Model();
    const auto* s = corners[style - 1];
    EXPECT_EQ(m.At(0, y, 1).ch, s[0]);
    EXPECT_EQ(m.At(0, y, 10).ch, s[1]);
    EXPECT_EQ(m.At(0, y + 2, 1).ch, s[2]);
    EXPECT_EQ(m.At(0, y + 2, 10).ch, s[3]);
    EXPECT_EQ(m.At(0, y, 5).ch, s[4]);
    EXPECT_EQ(m.At(0, y + 1, 1).ch, s[5]);
  }
  // y2 = y1: the bottom line is drawn over the top line.
  DrawFrame(con, 1, 20, 1, 25, 7, 0, 1);
  EXPECT_EQ(con.Model().At(0, 1, 20).ch, 192);
  // y2 = y1 + 1: no inner row.
  DrawFrame(con, 1, 30, 2, 35, 7, 0, 2);
  EXPECT_EQ(con.Model().At(0, 1, 30).ch, 201);
  EXPECT_EQ(con.Model().At(0, 2, 30).ch, 200);
  for (auto [x2, style] : {std::pair{1, 1}, {10, 0}, {10, 5}}) {
    try {
      DrawFrame(con, 1, 1, 3, x2, 7, 0, style);
      ADD_FAILURE();
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, 5);
    }
  }
}

}  // namespace
}  // namespace textkit
