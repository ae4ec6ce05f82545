// The main screen in its two layouts: mode, font and palette, the title
// area, the frames and panels, and the status line, the browser's one
// message line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "karvello/state.hpp"

namespace karvello {

// Font and substitute codes of the 43-row layout.
namespace glyph {
inline constexpr std::uint8_t kBevelLeft = 179;
inline constexpr std::uint8_t kBevelBottom = 180;
inline constexpr std::uint8_t kBevelTop = 181;
inline constexpr std::uint8_t kBevelRight = 182;
inline constexpr std::uint8_t kPanelLeft = 183;
inline constexpr std::uint8_t kPanelTop = 184;
inline constexpr std::uint8_t kPanelBottom = 185;
inline constexpr std::uint8_t kPanelRight = 186;
inline constexpr std::uint8_t kThumbFirst = 194;   // minus the eighth-offset 0..7
inline constexpr std::uint8_t kThumbSecond = 202;  // minus the eighth-offset 1..7
inline constexpr std::uint8_t kBevelTopLeft = 202;
inline constexpr std::uint8_t kBevelTopRight = 203;
inline constexpr std::uint8_t kBevelBottomLeft = 204;
inline constexpr std::uint8_t kBevelBottomRight = 205;
inline constexpr std::uint8_t kMoreAbove = 209;
inline constexpr std::uint8_t kMoreBelow = 210;
}  // namespace glyph

// The maker line of the title area and the usage text.
inline constexpr std::string_view kMakerLine = "(c) 1996 das Karvello-Team";

// Mode, colours, font and palette of the layout; clears and draws the title.
void PrepareScreen(Browser& b);
void DrawHeader(Browser& b);
// Frames and panels; blanks the status line.
void DrawLayout(Browser& b);
// The two box painters of the 43-row layout.
void DrawPanel(Browser& b, int row1, int col1, int row2, int col2, int bg);
void DrawBevelBox(Browser& b, int row1, int col1, int row2, int col2, bool raised);
// A centred message in the status line, with the text pane's scroll marks.
void ShowStatus(Browser& b, std::string_view text);

// A message held back for the status line (one that the key's own counter
// would overwrite at once): shown now, then forgotten.
void ShowHeldStatus(Browser& b);

// The next key for a screen that reads its own keys (the computer dialog,
// the help): characters typed ahead in the pass that opened it come first,
// in the order typed, then the keyboard. Left in the key buffer, they would
// reach the list only after the screen closed (an Escape would end the
// browser).
textkit::Key NextKey(Browser& b);
// The oldest key typed ahead, taken from the queue; no key when none is.
textkit::Key TakePendingKey(RunState& r);
// A refresh of both sides of the screen, due once the keys typed ahead
// until now have been taken (a screen that another program or a dialog
// has drawn over asks for it); TakeRefresh says whether it is due now, and
// takes it.
void QueueRefresh(RunState& r);
bool TakeRefresh(RunState& r);

// The status line's row: 43 or 25.
int StatusRow(const Browser& b);

// " " followed by the decimal digits, as numbers stand in status texts.
std::string Number(int n);

}  // namespace karvello
