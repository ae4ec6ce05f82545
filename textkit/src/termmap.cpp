// Glyph and colour choice for terminal cells.
#include "textkit/termmap.hpp"

#include "textkit/cp437.hpp"

namespace textkit {
namespace {

// The six levels of each axis of the xterm colour cube (indices 16-231).
constexpr std::array<int, 6> kCubeLevel = {0, 95, 135, 175, 215, 255};

constexpr int Distance(Rgb a, int r, int g, int b) {
  const int dr = a.r - r, dg = a.g - g, db = a.b - b;
  return dr * dr + dg * dg + db * db;
}

constexpr int NearestIndex(Rgb colour) {
  int best = 16;
  int bestDistance = 1 << 30;
  for (int i = 16; i < 256; ++i) {
    int r = 0, g = 0, b = 0;
    if (i < 232) {
      r = kCubeLevel[static_cast<std::size_t>((i - 16) / 36)];
      g = kCubeLevel[static_cast<std::size_t>((i - 16) / 6 % 6)];
      b = kCubeLevel[static_cast<std::size_t>((i - 16) % 6)];
    } else {
      r = g = b = 8 + 10 * (i - 232);
    }
    const int d = Distance(colour, r, g, b);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// The index of every EGA colour, worked out by the compiler: a palette
// change asks for all 256 colour pairs at once.
constexpr std::array<int, 64> kEga256 = [] {
  std::array<int, 64> t{};
  for (int c = 0; c < 64; ++c) t[static_cast<std::size_t>(c)] = NearestIndex(EgaColour(c));
  return t;
}();

// A substitute must not smuggle a control character onto the terminal.
char32_t Printable(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return U' ';
  return c;
}

}  // namespace

int Nearest256(Rgb colour) { return NearestIndex(colour); }

int Colour256(const std::array<std::uint8_t, 16>& palette, int attrColour) {
  return kEga256[palette[static_cast<std::size_t>(attrColour & 0x0F)] & 63u];
}

int BaseColour(int vga) { return kBaseColourOfVga[static_cast<std::size_t>(vga & 7)]; }

GlyphTable MakeGlyphTable(const ScreenModel& m, bool linuxConsole) {
  GlyphTable t;
  for (int c = 0; c < 256; ++c)
    t.glyph[static_cast<std::size_t>(c)] = Printable(Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  if (!m.romFont) {
    const auto& subs = linuxConsole ? m.substitutes.reduced : m.substitutes.full;
    for (const auto& [code, sub] : subs) {
      t.glyph[code] = Printable(sub.glyph);
      t.swap[code] = sub.swap;
    }
  }
  return t;
}

}  // namespace textkit
