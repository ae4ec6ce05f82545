// Glyph and colour choice for terminal cells.
#include "textkit/termmap.hpp"

#include <curses.h>
#include <gtest/gtest.h>

#include "textkit/cp437.hpp"

namespace textkit {
namespace {

TEST(TermMap, DefaultPaletteGivesTheMeasuredVgaColours) {
  // Nearest xterm-256 indices of the 16 VGA colours, 0-15 skipped.
  const int expected[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                            240, 63, 83, 87, 203, 207, 227, 231};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(Colour256(kDefaultPalette, c), expected[c]) << c;
  auto palette = kDefaultPalette;
  palette[1] = 63;  // blue becomes white
  EXPECT_EQ(Colour256(palette, 1), 231);
  palette[1] = 4;  // blue shown as red
  EXPECT_EQ(Colour256(palette, 1), 124);
}

TEST(TermMap, BaseColoursInCursesOrder) {
  const int expected[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(BaseColour(c), expected[c % 8]) << c;
}

TEST(TermMap, EveryCodeHasAPrintableGlyph) {
  ScreenModel m;
  const GlyphTable t = MakeGlyphTable(m, false);
  for (int c = 0; c < 256; ++c) {
    const char32_t g = t.glyph[static_cast<std::size_t>(c)];
    EXPECT_TRUE(g >= 0x20 && !(g >= 0x7F && g < 0xA0)) << c;
    EXPECT_EQ(g, Cp437ToUnicode(static_cast<std::uint8_t>(c))) << c;
  }
  EXPECT_EQ(t.glyph[0], U' ');
  EXPECT_EQ(t.glyph[1], U'☺');
  EXPECT_EQ(t.glyph[127], U'⌂');
}

TEST(TermMap, SubstitutesWhileTheOwnFontIsLoaded) {
  ScreenModel m;
  m.substitutes.full[179] = {U'\u258F', false};
  m.substitutes.full[194] = {U'\u2586', true};
  m.substitutes.full[200] = {U'\x07', false};  // a bad table must not reach the terminal
  m.substitutes.reduced[179] = {U' ', false};
  m.substitutes.reduced[194] = {U'\u2588', false};
  const Cell line{179, MakeAttr(15, 1)};
  const Cell thumb{194, MakeAttr(14, 3)};

  EXPECT_EQ(LookOf(MakeGlyphTable(m, false), line), (CellLook{U'│', 15, 1}));  // standard font

  m.romFont = false;
  const GlyphTable full = MakeGlyphTable(m, false);
  EXPECT_EQ(LookOf(full, line), (CellLook{U'\u258F', 15, 1}));
  EXPECT_EQ(LookOf(full, thumb), (CellLook{U'\u2586', 3, 14}));  // colours change places
  EXPECT_EQ(full.glyph[200], U' ');
  EXPECT_EQ(full.glyph[65], U'A');

  const GlyphTable reduced = MakeGlyphTable(m, true);
  EXPECT_EQ(LookOf(reduced, line), (CellLook{U' ', 15, 1}));
  EXPECT_EQ(LookOf(reduced, thumb), (CellLook{U'\u2588', 14, 3}));
}

TEST(TermMap, OnlyColoursThatCannotBeSeenAreShared) {
  const CellLook left{U'x', 14, 1};
  struct Case {
    CellLook look;
    CellLook shared;
  };
  const Case cases[] = {
      {{U' ', 7, 1}, {U' ', 14, 1}},             // a blank's foreground
      {{U'\u00A0', 0, 1}, {U'\u00A0', 14, 1}},   // the other blank
      {{U' ', 7, 2}, {U' ', 7, 2}},              // another background shows
      {{U'\u2588', 14, 3}, {U'\u2588', 14, 1}},  // a full block's background
      {{U'\u2588', 15, 3}, {U'\u2588', 15, 3}},  // another foreground shows
      {{U'a', 7, 1}, {U'a', 7, 1}},              // a glyph keeps both
      {{U'\u2584', 14, 3}, {U'\u2584', 14, 3}},  // so does a half block
  };
  for (const Case& c : cases) EXPECT_EQ(SharingColours(c.look, left), c.shared);
}

}  // namespace
}  // namespace textkit
