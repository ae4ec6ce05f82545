// Blank trimming and upper case for the programs' code page 437 texts. Only
// the blank (32) is trimmed: NUL and the other control codes are glyphs in
// code page 437. Only a-z are upper-cased: the letters above 127 keep their
// codes, whatever the locale says.
#pragma once

#include <string>
#include <string_view>

namespace textkit {

// s without the blanks at its end.
std::string_view TrimRight(std::string_view s);
// s without the blanks at its start.
std::string_view TrimLeft(std::string_view s);
// s without the blanks at either end.
std::string_view Trim(std::string_view s);

// a-z as A-Z, every other code as it is.
constexpr char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
// Every character of s through UpperAscii.
std::string UpperAscii(std::string_view s);

}  // namespace textkit
