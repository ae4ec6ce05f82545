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
  int length;  // characters of the line it takes ("ß" for "ss": 1)
};

// Every place of the loaded text where the text stands, matched as
// karvello/spelling.hpp spells (case, accents, ß and ss, ä and ae alike),
// line by line in reading order. Every position a match begins at counts,
// so matches may overlap: "aa" stands three times in "aaaa".
std::vector<TextMatch> FindInText(const Browser& b, std::string_view text);

// The field: typing searches from the pane's first line, F3 goes to the
// next match, Shift+F3 to the one before; Up, Down, PgUp and PgDn scroll the
// pane. Enter leaves the field with the match marked where it is, and the
// next F3 or Shift+F3 goes on from that match; Escape leaves field and
// marks, the pane where it is. Opened by F3 (forwards) or Shift+F3
// (backwards) with the text of the last find.
void FindInCheat(Browser& b, bool backwards);

}  // namespace karvello
