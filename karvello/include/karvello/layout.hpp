// layout: where the main screen's areas stand in the two layouts, the
// 43-row one and the 25-row one (-CGA). Rows and columns are 1-based.
#pragma once

#include "karvello/state.hpp"

namespace karvello {

struct Layout {
  int listFirstRow;    // the game list's first row
  int listRows;        // rows of the list
  int listPage;        // PgUp and PgDn in the list move this far
  int listLastColumn;  // the last column a click on the list takes
  int searchRow;       // the search field
  int paneFirstRow;    // the text pane's first row
  int pageRows;        // the text pane shows pageRows + 1 lines
  int statusRow;       // the status line
  int thumbFirstRow;   // the scroll bar's first row (43 rows only), thumbRows rows
  int thumbRows;
};

inline constexpr Layout kTallLayout{18, 14, 13, 78, 13, 18, 22, 43, 17, 16};
inline constexpr Layout kShortLayout{6, 12, 12, 77, 4, 6, 16, 25, 0, 0};

// The layout the browser runs in.
inline const Layout& LayoutOf(const Browser& b) {
  return b.run.egaMode ? kTallLayout : kShortLayout;
}

}  // namespace karvello
