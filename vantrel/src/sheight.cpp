// sheight: the console knows its rows; no probing of cells is needed.
#include "vantrel/sheight.hpp"

namespace vantrel {

int ScreenHeight(textkit::Console& con) { return con.GetTextRows(); }

int SelectableRows(int rows) {
  if (rows < 43) return 25;
  if (rows < 50) return 43;
  return 50;
}

void EnsureStartScreen(textkit::Console& con, int startRows) {
  if (!con.Model().fullScreen) con.SetTextRows(SelectableRows(startRows));
}

}  // namespace vantrel
