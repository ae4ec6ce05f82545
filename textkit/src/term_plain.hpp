// Plain output of the terminal device: what goes to the terminal past
// ncurses, as terminfo sequences and UTF-8. The colours of the plain lines
// before the full screen, the picture left behind in the normal screen at
// the end, and raw bytes such as the cursor styles and size requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "termcaps.hpp"
#include "textkit/console.hpp"
#include "textkit/termmap.hpp"

namespace textkit {

// The terminfo sequences for a cell's colours, in the full screen's mapping:
// 256 colours through the palette, 8 with bold for the bright foregrounds, or
// bold and reverse video.
std::string ColourSequence(const TermCaps& caps, const CellLook& look,
                           const std::array<std::uint8_t, 16>& palette);

// The shown page, rows 1..PictureRows(m) and at most width columns, as lines
// of UTF-8 with blank cells at a row's end left out; in colour through
// colourCaps, or without colours when it is nullptr.
std::string PictureText(const ScreenModel& m, bool linuxConsole, const TermCaps* colourCaps,
                        int width);

// Bytes straight to the terminal (standard output), past ncurses and stdio.
// Terminal output has no one to report a failed write to.
void WriteToTerminal(std::string_view bytes);

}  // namespace textkit
