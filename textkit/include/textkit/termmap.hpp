// How a console cell looks on a terminal: the glyph that stands for its code
// and the colours that stand for its attribute. Pure functions, shared by the
// terminal device and its tests.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "textkit/console.hpp"
#include "textkit/egacolour.hpp"

namespace textkit {

// The nearest colour of the xterm 256-colour palette, 16-255 only: the
// entries 0-15 are theme colours and differ from terminal to terminal.
int Nearest256(Rgb colour);

// The 256-colour index of an attribute colour (0-15) through the palette.
int Colour256(const std::array<std::uint8_t, 16>& palette, int attrColour);

// The base colour of the terminal (terminfo's setaf numbers, the same as
// curses' COLOR_BLACK ... COLOR_WHITE) of a VGA colour 0-15; the bright half
// folds onto the dark one.
int BaseColour(int vga);
// The VGA order black, blue, green, cyan, red, magenta, brown, white in the
// terminal's order black, red, green, yellow, blue, magenta, cyan, white.
inline constexpr std::array<int, 8> kBaseColourOfVga = {0, 4, 2, 6, 1, 5, 3, 7};

// What a terminal shows for one cell.
struct CellLook {
  char32_t glyph = U' ';  // never a control character
  int fg = 7;             // attribute colours 0-15; bg too may be bright after a swap
  int bg = 0;
  bool operator==(const CellLook&) const = default;
};

// The glyph of every code under the model's current font: the CP437 glyph,
// or while the program's own shapes are loaded its substitute (the reduced
// table on the Linux console). swap marks codes whose colours change places.
struct GlyphTable {
  std::array<char32_t, 256> glyph{};
  std::array<bool, 256> swap{};
  bool operator==(const GlyphTable&) const = default;
};
GlyphTable MakeGlyphTable(const ScreenModel& m, bool linuxConsole);

// Inline: the renderer asks for every cell of every changed row.
inline CellLook LookOf(const GlyphTable& glyphs, Cell cell) {
  CellLook look{glyphs.glyph[cell.ch], AttrFg(cell.attr), AttrBg(cell.attr)};
  if (glyphs.swap[cell.ch]) std::swap(look.fg, look.bg);
  return look;
}

// The look with the colour that cannot be seen taken from the cell to its
// left: the foreground of a blank on the same background, the background of
// a full block in the same foreground. The terminal then needs no colour
// change for it.
inline CellLook SharingColours(CellLook look, const CellLook& left) {
  if ((look.glyph == U' ' || look.glyph == U'\u00A0') && look.bg == left.bg) look.fg = left.fg;
  if (look.glyph == U'\u2588' && look.fg == left.fg) look.bg = left.bg;
  return look;
}

}  // namespace textkit
