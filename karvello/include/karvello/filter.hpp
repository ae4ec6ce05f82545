// The full-text filter (F4): a field in place of the search field; the list
// shows only the games of the computer selection whose name or cheat text
// holds every word typed (in any order, spelt as karvello/spelling.hpp
// matches: case, accents and the German ß, ae, oe, ue alike). It
// reads the records and texts from the database as it goes: no index file,
// and the memory it takes does not grow with the texts.
#pragma once

#include <string_view>
#include <vector>

#include "karvello/state.hpp"

namespace karvello {

// The words of a text as SpellingKeys, split at blanks (and control codes).
std::vector<std::string> FilterWords(std::string_view text);

// The list positions of base whose game holds every word, from the
// candidates (one bit per position of base; empty = all).
std::vector<std::uint64_t> GamesWithWords(Browser& b, const std::vector<std::string>& folded,
                                          const std::vector<std::uint64_t>& candidates);

// The field, modal: every key changes the list at once. Enter, or F4 with
// words, keeps the filter; F4 with an empty field and Escape end it and
// select again the game of before.
void RunFilter(Browser& b);

// After the index was built anew (F2): the filter in force applied to it;
// when no game of the new selection holds its words, the filter ends (false).
bool ReapplyFilter(Browser& b);

// "Filter: 12 von 1934" above the search field while a filter is on or
// typed, else what the layout shows there.
void DrawFilterHeader(Browser& b);

}  // namespace karvello
