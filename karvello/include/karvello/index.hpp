// The game list's index: the records whose computer types match the
// selection, in file order (so sorted by folded name), and the name search.
#pragma once

#include <string>
#include <string_view>

#include "karvello/state.hpp"

namespace karvello {

// Rebuilds the index from every record and the computer mask.
void BuildIndex(Browser& b);

// The list position (1..IndexCount) of the first game whose folded name
// begins with the folded text, or the position after the last probe.
int FindGame(Browser& b, std::string_view typed);

// (lo + hi) / 2 to the nearest integer, an exact half to the even neighbour.
int MidpointHalfEven(int lo, int hi);

}  // namespace karvello
