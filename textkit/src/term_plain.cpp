// Plain output of the terminal device: colour sequences, the closing picture.
#include "term_plain.hpp"

#include <unistd.h>

#include <optional>

#include "textkit/cp437.hpp"
#include "textkit/fileio.hpp"

namespace textkit {

// Turns cell colours and the shown page into strings of terminfo sequences and UTF-8: PictureText
// looks up each cell's glyph and colours and calls ColourSequence where the colours change, while
// WriteToTerminal alone sends bytes out.
std::string ColourSequence(const TermCaps& caps, const CellLook& look,
                           const std::array<std::uint8_t, 16>& palette) {
  std::string s;
  const int colours = caps.colours;
  if (colours >= 256 && caps.pairs >= 257) {
    s += CapWith(caps.setaf, Colour256(palette, look.fg));
    s += CapWith(caps.setab, Colour256(palette, look.bg));
  } else if (colours >= 8) {
    if (look.fg >= 8) s += caps.bold;
    s += CapWith(caps.setaf, BaseColour(look.fg));
    s += CapWith(caps.setab, BaseColour(look.bg));
  } else {
    if (look.fg >= 8) s += caps.bold;
    // Backgrounds other than 0 look alike here: 1 and 7 both become reverse video.
    if (look.bg != 0) s += caps.rev;
  }
  return s;
}

std::string PictureText(const ScreenModel& m, bool linuxConsole, const TermCaps* colourCaps,
                        int width) {
  const GlyphTable glyphs = MakeGlyphTable(m, linuxConsole);
  const bool colour = colourCaps != nullptr;
  std::string out;
  for (int r = 1; r <= PictureRows(m); ++r) {
    int end = width;
    while (end > 0) {
      const CellLook look = LookOf(glyphs, m.At(m.shownPage, r, end));
      if (look.glyph != U' ' && look.glyph != 0xA0) break;
      // In colour, a blank with a background other than 0 shows, so trimming stops there.
      if (colour && look.bg != 0) break;
      --end;
    }
    std::optional<CellLook> current;
    for (int c = 1; c <= end; ++c) {
      const CellLook look = LookOf(glyphs, m.At(m.shownPage, r, c));
      if (colour && (!current || current->fg != look.fg || current->bg != look.bg)) {
        // ColourSequence only switches bold and reverse on; without this reset, going from fg 12
        // to 4 could stay bold.
        out += colourCaps->sgr0;
        out += ColourSequence(*colourCaps, look, m.palette);
        current = look;
      }
      AppendUtf8(out, look.glyph);
    }
    // Each row ends reset, which is why current starts empty in every row.
    if (colour) out += colourCaps->sgr0;
    out += '\n';
  }
  return out;
}

void WriteToTerminal(std::string_view bytes) {
  static_cast<void>(WriteFully(STDOUT_FILENO, bytes));
}

}  // namespace textkit
