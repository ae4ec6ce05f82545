// The shipped screen images as the programs show them: each is drawn on a
// headless console in the font and palette it is shown with, together with
// the texts the program writes over it, and saved as a PNG picture in
// <build>/artifacts/ for people to look at. The checks make sure that every
// image leaves room for those texts and uses no code that the program's own
// font turns into a frame piece.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kvdata/sources.hpp"
#include "textkit/console.hpp"
#include "textkit/font8.hpp"
#include "textkit/headless.hpp"
#include "textkit/mprint.hpp"
#include "textkit/png.hpp"
#include "tools_support.hpp"

namespace {

struct Overlay {
  int row, col;
  std::string text;
  int fg, bg;
};

struct ImageCase {
  std::string name;    // PNG file name
  std::string source;  // below data/
  std::string font;    // below data/; empty: the standard set
  int rows;
  std::vector<Overlay> overlays;  // what the program writes over the image
  std::set<int> ownCodes;         // codes the loaded font draws as frame pieces
  bool lastRowBlank;              // the shell prompt follows the picture
};

std::set<int> BrowserCodes() {
  std::set<int> s{244, 245};
  for (int c = 179; c <= 210; ++c) s.insert(c);
  return s;
}

std::vector<ImageCase> Cases() {
  const std::vector<Overlay> title = {{8, 2, "F1 - Hilfe", 8, 7}, {8, 75, "V8.40", 8, 7}};
  const std::vector<Overlay> header = {{2, 75, "V8.21", 8, 7},
                                       {2, 1, " F1 - Hilfe", 8, 7},
                                       {3, 1, " F2 - Suchen", 8, 7},
                                       {4, 1, " F3 - Weiter", 8, 7},
                                       // room for the maker line, whose text is the editor's
                                       {8, 28, std::string(53, ' '), 0, 7}};
  const std::set<int> editorCodes{169, 179, 180, 181, 182, 183, 184, 185, 186, 202, 203, 204, 205};
  return {
      {"karvello-title.png", "karvello/pc/title.txt", "fonts/karvello.font", 8, title,
       BrowserCodes(), false},
      {"karvello-konsole-title.png", "karvello/konsole/title.txt", "fonts/karvello.font", 8, title,
       BrowserCodes(), false},
      {"karvello-closing.png", "karvello/pc/closing.txt", "", 23, {}, {}, true},
      {"karvello-konsole-closing.png", "karvello/konsole/closing.txt", "", 23, {}, {}, true},
      {"vantrel-header.png", "vantrel/header.txt", "fonts/vantrel.font", 8, header, editorCodes,
       false},
      {"vantrel-exit.png", "vantrel/exit.txt", "", 23, {}, {}, true},
  };
}

std::string Data(const std::string& rel) { return std::string(KV_SOURCE_DIR) + "/data/" + rel; }

TEST(ScreenImages, LeaveRoomForTheProgramsTextsAndArePictured) {
  std::filesystem::create_directories(KV_ARTIFACTS);
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.source);
    const auto cells = kvdata::ParseImage(kvtest::ReadText(Data(c.source)), c.rows, Data(c.source));
    const auto at = [&](int row, int col) {
      const auto i = static_cast<std::size_t>(((row - 1) * 80 + col - 1) * 2);
      return textkit::Cell{cells[i], cells[i + 1]};
    };
    for (const auto& o : c.overlays)
      for (int col = o.col; col < o.col + static_cast<int>(o.text.size()); ++col)
        EXPECT_EQ(at(o.row, col), (textkit::Cell{' ', at(o.row, col).attr}))
            << "the program writes over row " << o.row << " column " << col;
    for (int row = 1; row <= c.rows; ++row)
      for (int col = 1; col <= 80; ++col) {
        EXPECT_FALSE(c.ownCodes.count(at(row, col).ch))
            << "code " << int(at(row, col).ch) << " at row " << row << " column " << col
            << " is a frame piece in the program's font";
        if (c.lastRowBlank && row == c.rows) {
          EXPECT_EQ(at(row, col).ch, ' ') << "the shell prompt follows on the last row";
        }
      }

    auto h = textkit::MakeHeadless();
    textkit::Console& con = *h.console;
    con.SetTextRows(43);
    if (!c.font.empty()) {
      const auto font = kvdata::ParseFont(kvtest::ReadText(Data(c.font)), Data(c.font));
      con.LoadCharShapes(font.data(), 0, 255, 8);
      if (c.font == "fonts/karvello.font") con.SetPalette(2, 6);  // the browser's panel colour
    }
    con.WriteCells(1, 1, cells.data(), c.rows * 80, 0);
    for (const auto& o : c.overlays) textkit::PrintAt(con, o.row, o.col, o.fg, o.bg, o.text);
    textkit::ScreenModel picture = con.Model();
    picture.rows = c.rows;
    const std::string png = std::string(KV_ARTIFACTS) + "/" + c.name;
    textkit::WritePng(picture, 0, png);
    EXPECT_GT(std::filesystem::file_size(png), 1000u);
  }
}

}  // namespace
