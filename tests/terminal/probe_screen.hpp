// The probe's screens: every CP437 code in all 16 x 8 colour pairs, an echo
// of the last key, a second page that differs in every cell. Shared by the
// probe program and the tests that check what a terminal shows of it.
#pragma once

#include <cstdint>

#include "textkit/console.hpp"

namespace probe {

// Where the code table sits: code k is at row 3 + k / 16, column 6 + 4 (k % 16),
// in foreground k % 16 on background (k / 16) % 8, one blank of its colours
// on either side.
int CodeRow(int code);
int CodeCol(int code);
std::uint8_t CodeAttr(int code);

inline constexpr int kEchoRow = 20;    // "Taste: 00 3B"
inline constexpr int kMarkerRow = 20;  // the one cell that 'o' toggles
inline constexpr int kMarkerCol = 80;
inline constexpr int kPage1Char = 0xB1;           // page 1: every cell this code ...
inline constexpr std::uint8_t kPage1Attr = 0x4F;  // ... white on red

// Codes that the probe's own font redefines, with their substitutes: a thin
// left bar for 179 and a swapped lower block for 220; on the Linux console a
// blank and a full block.
inline constexpr int kSubstitutedLine = 179;
inline constexpr int kSubstitutedBlock = 220;
textkit::GlyphSubstitutes ProbeSubstitutes();

// Whether a terminal shows the foreground of a glyph (not of a blank) and
// its background (not of a full block): the terminal device may send a
// colour that cannot be seen as it likes.
bool ForegroundSeen(char32_t glyph);
bool BackgroundSeen(char32_t glyph);

struct ProbeState {
  textkit::Key lastKey;  // shown in the echo row
  bool marker = false;   // the toggled cell shows '*' instead of '.'
};

// The key code as the echo row shows it: bytes in hex, "00 3B" for F1.
std::string KeyHex(const textkit::Key& key);

// Draws both pages for the current number of rows; page 0 is shown.
void DrawProbeScreen(textkit::Console& con, const ProbeState& state);
// Redraws the echo row only.
void DrawEcho(textkit::Console& con, const ProbeState& state);
// Redraws the marker cell only.
void DrawMarker(textkit::Console& con, const ProbeState& state);

}  // namespace probe
