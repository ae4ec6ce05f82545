// Matching a typed text the way German is written on any keyboard: case and
// accents alike (folded like the type-ahead), ß also as ss, and ä, ö, ü also
// as ae, oe, ue. The find in the cheat (F3) and the filter (F4) match so.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace karvello {

// A typed text in the form patterns are made of: letters upper case and
// accents folded, but Ä, Ö, Ü (either case) and ß kept apart from their base
// letters, since only they have a second spelling.
std::string SpellingKeys(std::string_view typed);

// One way of writing the text: for each of its characters, the codes of a
// text that match it, and the character found first when scanning (the one
// with the fewest codes).
struct Spelling {
  std::vector<std::bitset<256>> codes;
  std::size_t anchor = 0;
  std::vector<char> anchorCodes;
};

// Every spelling of a typed text (a few dozen at most).
struct Pattern {
  std::vector<Spelling> spellings;
  bool complete = true;  // false: a text of many pairs, only its first spellings kept
};

// From the keys of SpellingKeys: "AE" also as Ä, "SS" as ß, Ä also as "AE",
// ß as "SS", and a last "S" also as ß (so that the text typed so far finds
// "Straße" while "strass" is being typed).
Pattern MakePattern(std::string_view keys);

// The length of the longest match that begins at text[at]; 0 for none.
std::size_t MatchAt(const Pattern& p, std::string_view text, std::size_t at);

// Whether the text holds a match anywhere.
bool Contains(const Pattern& p, std::string_view text);

// Whether every text that holds the keys `longer` also holds `shorter`: it
// stands in it, and not right behind the first half of a pair (the "E" of
// "AE" or the second "S" of "SS"), whose match may be one character of the
// text.
bool StandsIn(std::string_view shorter, std::string_view longer);

}  // namespace karvello
