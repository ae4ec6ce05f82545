// The probe screen drawn headless: its layout, which the terminal tests rely
// on, and a PNG of it as a test artifact (<build>/artifacts/probe.png).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "probe_screen.hpp"
#include "textkit/headless.hpp"
#include "textkit/png.hpp"

namespace {

TEST(ProbePng, ScreenLayoutAndArtifact) {
  auto h = textkit::MakeHeadless();
  h.console->SetTextRows(25);
  probe::ProbeState state;
  state.lastKey = textkit::keys::kF1;
  probe::DrawProbeScreen(*h.console, state);
  const textkit::ScreenModel& m = h.console->Model();

  // Every code once, each of the 128 colour pairs twice, nothing overlapping.
  std::set<std::pair<int, int>> places;
  for (int code = 0; code < 256; ++code) {
    const int row = probe::CodeRow(code), col = probe::CodeCol(code);
    EXPECT_TRUE(places.insert({row, col}).second) << code;
    EXPECT_EQ(m.At(0, row, col),
              (textkit::Cell{static_cast<std::uint8_t>(code), probe::CodeAttr(code)}));
    EXPECT_EQ(m.At(0, row, col - 1).attr, probe::CodeAttr(code));
    EXPECT_EQ(m.At(0, row, col + 1).attr, probe::CodeAttr(code));
    EXPECT_LT(row, probe::kEchoRow);
  }
  std::set<int> pairs;
  for (int code = 0; code < 256; ++code) pairs.insert(probe::CodeAttr(code));
  EXPECT_EQ(pairs.size(), 128u);
  EXPECT_EQ(textkit::RowText(m, 0, probe::kEchoRow).substr(0, 12), "Taste: 00 3B");
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c)
      ASSERT_NE(m.At(1, r, c), m.At(0, r, c))
          << "page 1 must differ in every cell: " << r << "," << c;

  const std::filesystem::path dir = KV_ARTIFACT_DIR;
  std::filesystem::create_directories(dir);
  const std::filesystem::path png = dir / "probe.png";
  std::filesystem::remove(png);
  textkit::WritePng(m, 0, png.string());
  std::ifstream in(png, std::ios::binary);
  char signature[8] = {};
  in.read(signature, 8);
  EXPECT_EQ(std::string(signature, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_GT(std::filesystem::file_size(png), 1000u);
}

}  // namespace
