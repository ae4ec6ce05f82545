// The console model and the headless device.
#include "textkit/console.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <array>

#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"

namespace textkit {
namespace {

TEST(Cp437, EveryCodeRoundTripsThroughUnicode) {
  for (int c = 1; c < 256; ++c) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_EQ(UnicodeToCp437(u), c) << c;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
  EXPECT_EQ(Cp437ToUtf8("\x01\x7fäß"_cp), "☺⌂äß");
  std::size_t bad = 0;
  EXPECT_EQ(Utf8ToCp437("Grüße €", &bad), "Grüße "_cp);
  EXPECT_EQ(bad, 8u);  // the euro sign has no CP437 form
}

// The code page 437 glyphs of codes 0-127 as the screen shows them: 0 blank,
// the VGA symbols for 1-31 and 127, ASCII between.
std::array<char32_t, 128> LowGlyphs() {
  std::array<char32_t, 128> g{};
  const std::u32string symbols = U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  for (std::size_t c = 0; c < 32; ++c) g[c] = symbols.at(c);
  for (std::size_t c = 32; c < 127; ++c) g[c] = static_cast<char32_t>(c);
  g[127] = U'⌂';
  return g;
}

// Codes 128-255 as the C library's own CP437 converter gives them.
std::array<char32_t, 128> HighGlyphsFromIconv() {
  std::array<char32_t, 128> g{};
  const iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv knows no CP437";
    return g;
  }
  for (std::size_t i = 0; i < g.size(); ++i) {
    char in = static_cast<char>(128 + i);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1;
    std::size_t outLeft = sizeof out;
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        outLeft != 0) {
      ADD_FAILURE() << "iconv cannot convert CP437 code " << 128 + i;
      continue;
    }
    g[i] = static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
  }
  iconv_close(cd);
  return g;
}

TEST(Cp437, EveryCodeIsTheGlyphOfTheReferenceTables) {
  const auto low = LowGlyphs();
  const auto high = HighGlyphsFromIconv();
  std::string utf8;
  for (int c = 0; c < 256; ++c) {
    const char32_t want =
        c < 128 ? low[static_cast<std::size_t>(c)] : high[static_cast<std::size_t>(c - 128)];
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(c)), want) << "code " << c;
    AppendUtf8(utf8, want);
  }
  std::string all;
  for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
  EXPECT_EQ(Cp437ToUtf8(all), utf8);
}

// The compiler's table for _cp literals and the run-time table, code by code:
// the glyph, and the code that the glyph's UTF-8 turns back into.
struct CompiledCode {
  char32_t glyph = 0;
  std::size_t length = 0;  // of the literal's CP437 bytes: 1
  char code = 0;
};

TEST(Cp437, TheLiteralTableIsTheRunTimeTable) {
  constexpr auto compiled = []() consteval {
    std::array<CompiledCode, 256> all{};
    for (int c = 0; c < 256; ++c) {
      CompiledCode& cc = all[static_cast<std::size_t>(c)];
      cc.glyph = cp437text::Glyph(c);
      const auto g = static_cast<unsigned>(cc.glyph);
      char utf8[3] = {};
      std::size_t n = 0;
      if (g < 0x80) {
        utf8[n++] = static_cast<char>(g);
      } else if (g < 0x800) {
        utf8[n++] = static_cast<char>(0xC0 | (g >> 6));
        utf8[n++] = static_cast<char>(0x80 | (g & 0x3F));
      } else {
        utf8[n++] = static_cast<char>(0xE0 | (g >> 12));
        utf8[n++] = static_cast<char>(0x80 | ((g >> 6) & 0x3F));
        utf8[n++] = static_cast<char>(0x80 | (g & 0x3F));
      }
      char out[3] = {};
      cc.length = cp437text::Convert(utf8, n, out);
      cc.code = out[0];
    }
    return all;
  }
  ();
  for (int c = 0; c < 256; ++c) {
    const CompiledCode& cc = compiled[static_cast<std::size_t>(c)];
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_EQ(cc.glyph, glyph) << "code " << c;
    EXPECT_EQ(cc.length, 1u) << "code " << c;
    EXPECT_EQ(static_cast<std::uint8_t>(cc.code), UnicodeToCp437(glyph)) << "code " << c;
  }
}

TEST(Cp437, LiteralsAreTheRunTimeConversionOfTheirText) {
  EXPECT_EQ("Grüße, Änderung, Öl, Übel: ½ ±1 ╔═╗ ☺⌂\u00A0"_cp,
            Utf8ToCp437("Grüße, Änderung, Öl, Übel: ½ ±1 ╔═╗ ☺⌂\u00A0"));
  // ASCII stays byte for byte, control codes and NUL included.
  constexpr std::string_view ascii = "a\0\t\n\x1b\x7f~"_cp;
  EXPECT_EQ(ascii, std::string_view("a\0\t\n\x1b\x7f~", 7));
  static_assert("rückwärts"_cp.size() == 9);
}

TEST(ConsoleModel, PlainOutputBeforeTheFirstModeSwitch) {
  auto h = MakeHeadless();
  h.console->Print("Init");
  h.console->PrintLine("Dataä"_cp);
  EXPECT_EQ(h.device->plainOutput, "InitDataä\n");
  EXPECT_FALSE(h.device->started);
  h.console->SetTextRows(25);
  EXPECT_TRUE(h.device->started);
  h.console->PrintLine("x");
  EXPECT_EQ(h.device->plainOutput, "InitDataä\n");
  EXPECT_EQ(h.console->Model().At(0, 1, 1).ch, 'x');
}

TEST(ConsoleModel, PrintScrollsPastTheLastRow) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(25);
  con.SetColour(14, 1);
  con.Locate(1, 1);
  con.PrintLine("top");
  con.Locate(25, 1);
  con.PrintLine("bottom");
  const auto& m = con.Model();
  EXPECT_EQ(RowText(m, 0, 24).substr(0, 6), "bottom");
  EXPECT_EQ(m.At(0, 25, 1), (Cell{32, MakeAttr(14, 1)}));
  EXPECT_EQ(con.GetCursor(), std::make_pair(25, 1));
  // Writing the 80th column of the last row scrolls as well.
  con.Locate(25, 80);
  con.Print("z");
  EXPECT_EQ(m.At(0, 24, 80).ch, 'z');
}

TEST(ConsoleModel, ReadCellFailsOutsideTheScreen) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(43);
  con.WriteAt(43, 80, 7, "Q", 0);
  EXPECT_EQ(con.ReadCell(43, 80), 'Q');
  for (auto [r, c] : {std::pair{0, 1}, {44, 1}, {1, 0}, {1, 81}}) {
    try {
      con.ReadCell(r, c);
      ADD_FAILURE() << r << "," << c;
    } catch (const Failure& f) {
      EXPECT_EQ(f.code, 5);
    }
  }
}

TEST(ConsoleModel, WriteCellsWrapsAfterColumn80AndStopsAtTheEnd) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(25);
  const std::uint8_t cells[] = {'a', 0x1F, 'b', 0x2E, 'c', 0x47};
  con.WriteCells(1, 79, cells, 3, 0);
  const auto& m = con.Model();
  EXPECT_EQ(m.At(0, 1, 79), (Cell{'a', 0x1F}));
  EXPECT_EQ(m.At(0, 1, 80), (Cell{'b', 0x2E}));
  EXPECT_EQ(m.At(0, 2, 1), (Cell{'c', 0x47}));
  con.WriteCells(25, 80, cells, 3, 1);  // only one cell fits
  EXPECT_EQ(m.At(1, 25, 80), (Cell{'a', 0x1F}));
  EXPECT_EQ(m.At(0, 25, 80).ch, 32);
}

TEST(ConsoleModel, ScrollWindowUpAndDownFillsWithTheAttribute) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(43);
  for (int r = 14; r <= 40; ++r)
    con.WriteAt(r, 3, 0x1F, std::string(1, static_cast<char>('A' + r - 14)), 0);
  con.ScrollWindow(14, 3, 40, 79, 2, 0x10);
  const auto& m = con.Model();
  EXPECT_EQ(m.At(0, 14, 3).ch, 'C');
  EXPECT_EQ(m.At(0, 39, 3), (Cell{32, 0x10}));
  EXPECT_EQ(m.At(0, 40, 3), (Cell{32, 0x10}));
  EXPECT_EQ(m.At(0, 13, 3).ch, 32);  // outside the window untouched
  con.ScrollWindow(14, 3, 40, 79, -3, 0x10);
  EXPECT_EQ(m.At(0, 17, 3).ch, 'C');
  EXPECT_EQ(m.At(0, 16, 3), (Cell{32, 0x10}));
  EXPECT_EQ(m.At(0, 14, 2).ch, 32);  // column 2 is outside the window
}

TEST(ConsoleModel, PagesFontsAndPalette) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  con.SetTextRows(43);
  con.SetPages(1, 0);
  con.SetColour(0, 7);
  con.Clear();
  const auto& m = con.Model();
  EXPECT_EQ(m.At(1, 5, 5).attr, MakeAttr(0, 7));
  EXPECT_EQ(m.At(0, 5, 5).attr, MakeAttr(7, 0));
  std::array<std::uint8_t, 2048> shapes{};
  shapes[8 * 'A'] = 0xFF;
  con.LoadCharShapes(shapes.data(), 0, 255, 8);
  EXPECT_FALSE(m.romFont);
  EXPECT_EQ(m.shapes[8 * 'A'], 0xFF);
  con.SetPalette(2, 6);
  EXPECT_EQ(m.palette[2], 6);
  con.ResetPalette();
  EXPECT_EQ(m.palette, kDefaultPalette);
  con.LoadRomFont8();
  EXPECT_TRUE(m.romFont);
  EXPECT_THROW(con.SetPalette(16, 1), Failure);
}

TEST(HeadlessDevice, BurstsSnapshotsAndTheEndOfTheScript) {
  auto h = MakeHeadless();
  Console& con = *h.console;
  HeadlessDevice& dev = *h.device;
  dev.Burst({keys::kDown, keys::Char('a')});
  dev.Snap();
  dev.Burst({keys::Char('b')});
  con.SetTextRows(25);
  EXPECT_EQ(con.ReadKeyNoWait(), keys::kDown);
  EXPECT_EQ(con.ReadKeyNoWait(), keys::Char('a'));
  EXPECT_EQ(con.ReadKeyNoWait(), Key{});  // the burst is over for this pass
  con.WriteAt(1, 1, 7, "seen", 0);
  Key k;
  while ((k = con.ReadKeyNoWait()).empty()) {
  }
  EXPECT_EQ(k, keys::Char('b'));
  ASSERT_EQ(dev.snapshots.size(), 1u);
  EXPECT_EQ(dev.snapshots[0].text[0].substr(0, 4), "seen");
  EXPECT_EQ(con.ReadKeyNoWait(), Key{});
  EXPECT_EQ(con.WaitKey(), keys::kEscape);  // the end of the script leaves the program
  EXPECT_TRUE(dev.ScriptDone());
}

TEST(HeadlessDevice, RecordsPrinterCommandsDateAndThePicture) {
  auto h = MakeHeadless({"-cga", "x"});
  Console& con = *h.console;
  EXPECT_EQ(con.CommandLine(), "-CGA X");
  EXPECT_EQ(con.Args()[0], "-cga");
  con.PrinterWriteLine("Zeile");
  con.PrinterFormFeed();
  EXPECT_EQ(h.device->printerLines, std::vector<std::string>{"Zeile"});
  EXPECT_EQ(h.device->formFeeds, 1);
  EXPECT_EQ(con.RunCommand("editor", {"/tmp/a b"}), 0);
  ASSERT_EQ(h.device->commands.size(), 1u);
  EXPECT_EQ(h.device->commands[0].args[0], "/tmp/a b");
  EXPECT_EQ(con.Today(), "10-15-1996");
  con.SetTextRows(25);
  con.Locate(3, 1);
  con.PrintLine("Ende");
  con.Finish();
  ASSERT_EQ(h.device->picture.size(), 3u);
  EXPECT_EQ(h.device->picture[2].substr(0, 4), "Ende");
}

}  // namespace
}  // namespace textkit
