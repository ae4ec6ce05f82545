// panel: edges dark on the left, light on the right, as a raised panel.
#include "vantrel/panel.hpp"

#include <string>

#include "textkit/failure.hpp"

namespace vantrel {

void PanelBox(textkit::Console& con, int x1, int y1, int x2, int y2, int innerBg, int outerBg) {
  if (x2 - x1 < 2 || y2 <= y1) textkit::Fail(textkit::FailCode::kInvalidArgument, "panel size");
  const auto w = static_cast<std::size_t>(x2 - x1 - 1);
  const std::uint8_t leftAttr = textkit::MakeAttr(8, outerBg);
  const std::uint8_t rightAttr = textkit::MakeAttr(15, outerBg);
  con.ShowCursor(false);
  for (int y = y1; y <= y2; ++y) {
    con.WriteAt(y, x1, leftAttr, std::string(1, kEdgeLeft), 0);
    if (y == y1)
      con.WriteAt(y, x1 + 1, textkit::MakeAttr(15, innerBg), std::string(w, kEdgeTop), 0);
    else if (y == y2)
      con.WriteAt(y, x1 + 1, textkit::MakeAttr(8, innerBg), std::string(w, kEdgeBottom), 0);
    else
      con.WriteAt(y, x1 + 1, textkit::MakeAttr(15, innerBg), std::string(w, ' '), 0);
    con.WriteAt(y, x2, rightAttr, std::string(1, kEdgeRight), 0);
  }
}

}  // namespace vantrel
