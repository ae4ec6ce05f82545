// convert: the search dialog's value conversions between a hex number, a
// decimal number, a byte list and characters. Pure text in, text out; no
// console, so they can be table-tested and fuzzed.
//
// A byte list is two-digit lower-case hex groups separated by single blanks
// ("41 42 43"), sometimes with one blank at the end; it is the common form
// from which the other representations are made.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The order in which a number's bytes lie in the file.
enum class ByteOrder {
  kLittle,  // least significant byte first: the dialog's start
  kBig,     // most significant byte first
};

// "1234" gives "34 12": groups from the right, least significant byte first,
// no trailing blank. Empty counts as "00"; an odd length gets a leading "0".
// Big-endian keeps the groups in the number's order: "1234" gives "12 34",
// "123" gives "01 23" (the same bytes, the other way round).
std::string HexNumberToByteList(std::string_view hex, ByteOrder order = ByteOrder::kLittle);
// "34 12" gives "1234": the groups read from the last to the first;
// big-endian reads them from the first to the last.
std::string ByteListToHexNumber(std::string_view byteList, ByteOrder order = ByteOrder::kLittle);
// "1 ab 2345" gives "01 ab 23 45 ": blank runs collapsed, odd words padded
// with a leading "0", cut into pairs, each pair followed by one blank.
std::string NormalizeByteList(std::string_view text);
// "AB" gives "41 42 ": each character's upper-case hex pair and a blank.
std::string CharsToByteList(std::string_view text);

// The characters shown for a byte list and the bytes themselves.
struct CharsAndBytes {
  std::string chars;  // CP437, one display character per byte
  std::string bytes;  // the raw bytes: the search string
};
// displayChar maps a byte to the character the window shows for it.
CharsAndBytes ByteListToChars(std::string_view byteList, const std::array<char, 256>& displayChar);

// The value of a text of hex digits summed in single precision from the
// last digit (weight 1) to the first, as the float sum of the old program:
// a 24-bit mantissa rounded to nearest after every step. The exponent is
// not limited, so 37 digits do not overflow. A character that is not a hex
// digit contributes -1 times its weight.
double HexDigitsToValue(std::string_view hex);

// The writing rule for decimal values: magnitudes below 10,000,000 as plain
// digits, larger ones with seven significant digits in exponent form with
// trailing zeros dropped (1E+07, 1.677722E+07); a minus sign leads.
std::string FormatDecimal(double value);

// The decimal text read as a number: blanks skipped anywhere, an optional
// sign, digits, an optional point and fraction; reading stops at the first
// character that does not fit; no digits reads as 0. Rounded to a whole
// number, halves to the even neighbour. Empty when the value lies outside
// -2^63 .. 2^64 - 1.
struct DecimalValue {
  bool negative = false;
  std::uint64_t magnitude = 0;
};
std::optional<DecimalValue> ReadDecimal(std::string_view text);
// The value in lower-case hex: negative values as two's complement, 8 digits
// from -2^31 to -1 and 16 below; others with as few digits as they need.
std::string DecimalToHex(const DecimalValue& v);
// The value as plain decimal digits ("-5", "4660").
std::string DecimalText(const DecimalValue& v);

}  // namespace vantrel
