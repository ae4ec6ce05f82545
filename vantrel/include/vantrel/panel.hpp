// panel: the box of every editor panel and dialog, drawn with the edge codes
// of the program font.
#pragma once

#include "textkit/console.hpp"

namespace vantrel {

inline constexpr char kEdgeLeft = static_cast<char>(183);
inline constexpr char kEdgeTop = static_cast<char>(184);
inline constexpr char kEdgeBottom = static_cast<char>(185);
inline constexpr char kEdgeRight = static_cast<char>(186);

// x are columns, y rows (1-based, inclusive); x2 - x1 >= 2, y2 > y1.
void PanelBox(textkit::Console& con, int x1, int y1, int x2, int y2, int innerBg, int outerBg);

}  // namespace vantrel
