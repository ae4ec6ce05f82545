// Finding a text in the selected game's cheat (F3, Shift+F3): a field on the
// status line; the pane scrolls to a match and marks every match it shows.
#pragma once

#include <string_view>
#include <vector>

#include "karvello/state.hpp"

namespace karvello {

struct TextMatch {
  int line;    // 1-based line of the loaded text
  int column;  // 0-based offset in the line
};

// Every place of the loaded text where the text stands, folded like the
// type-ahead (case and accents alike), line by line in reading order.
std::vector<TextMatch> FindInText(const Browser& b, std::string_view text);

// The field: typing searches from the pane's first line, F3 and Enter go to
// the next match, Shift+F3 to the one before; Up, Down, PgUp and PgDn scroll
// the pane; Escape leaves field and marks, the pane where it is. Opened by
// F3 (forwards) or Shift+F3 (backwards) with the text of the last find.
void FindInCheat(Browser& b, bool backwards);

}  // namespace karvello
