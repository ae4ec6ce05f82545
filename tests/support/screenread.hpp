// The headless console from the tests' side: mouse keys to send, and the
// cells of a screen model's shown page read back.
#pragma once

#include <cstdint>
#include <string>

#include "textkit/console.hpp"
#include "textkit/headless.hpp"
#include "textkit/mouse.hpp"

namespace kvtest {

// A press of button (1 left, 2 middle, 3 right) on the cell (row, col);
// clicks 2 makes it the second press of a double click.
textkit::Key Click(int row, int col, int button = 1, int clicks = 1);
// A turn of the wheel (kWheelUp or kWheelDown) over the cell (row, col).
textkit::Key Wheel(textkit::MouseEvent::Action a, int row, int col);
// The pointer dragged to the cell (row, col) with the button held.
textkit::Key Drag(int row, int col, int button = 1);

// A cell of the shown page (1-based).
textkit::Cell CellAt(const textkit::ScreenModel& m, int row, int col);
std::uint8_t CharAt(const textkit::ScreenModel& m, int row, int col);
std::uint8_t AttrAt(const textkit::ScreenModel& m, int row, int col);
// CP437 text of the cells (row, col .. col + len - 1) of the shown page.
std::string Cells(const textkit::ScreenModel& m, int row, int col, int len);
// The same of a snapshot's shown page.
std::string Cells(const textkit::Snapshot& s, int row, int col, int len);
// The text without its leading and trailing blanks.
std::string Trimmed(const std::string& s);

}  // namespace kvtest
