// convert: hex number, decimal number, byte list and characters.
#include "vantrel/convert.hpp"

#include <cmath>
#include <cstdio>

#include "textkit/text.hpp"

namespace vantrel {
namespace {

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

// Whole groups of three: a byte list of n groups is 3n - 1 or 3n long, so
// the old program's rounding of length / 3 is the same as this.
std::size_t GroupCount(std::size_t length) { return (length + 1) / 3; }

// x rounded to a 24-bit mantissa, ties to even: single precision without
// its exponent limit. Sums of such values in double and then rounded are the
// float sums exactly (53 >= 2 x 24 + 2 bits, so the double rounding is safe).
double RoundToSingle(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  int e = 0;
  std::frexp(x, &e);
  return std::ldexp(std::nearbyint(std::ldexp(x, 24 - e)), e - 24);
}

}  // namespace

std::string HexNumberToByteList(std::string_view hex, ByteOrder order) {
  std::string x = hex.empty() ? std::string("00") : std::string(hex);
  if (x.size() % 2 == 1) x.insert(0, 1, '0');
  std::string out;
  for (std::size_t i = 0; i < x.size(); i += 2) {
    if (!out.empty()) out += ' ';
    // Little-endian takes the pairs from the right.
    out += x.substr(order == ByteOrder::kBig ? i : x.size() - i - 2, 2);
  }
  return out;
}

std::string ByteListToHexNumber(std::string_view byteList, ByteOrder order) {
  const std::string_view b = textkit::Trim(byteList);
  const std::size_t n = GroupCount(b.size());
  std::string out;
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t from = 3 * (i - 1) + 2;  // the group's 0-based distance from either end
    if (from > b.size()) break;
    out += b.substr(order == ByteOrder::kBig ? from - 2 : b.size() - from, 2);
  }
  return out;
}

std::string NormalizeByteList(std::string_view text) {
  std::string x;
  for (const char c : std::string(text) + " ")
    if (c != ' ' || x.empty() || x.back() != ' ') x += c;
  std::string out;
  std::size_t from = 0;
  for (std::size_t at; (at = x.find(' ', from)) != std::string::npos; from = at + 1) {
    std::string word = x.substr(from, at - from);
    if (word.size() % 2 == 1) word.insert(0, 1, '0');
    for (std::size_t i = 0; i < word.size(); i += 2) out += word.substr(i, 2) + " ";
  }
  return out.empty() ? " " : out;
}

std::string CharsToByteList(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto v = static_cast<unsigned char>(c);
    out += kHexDigits[v >> 4];
    out += kHexDigits[v & 15];
    out += ' ';
  }
  return out;
}

CharsAndBytes ByteListToChars(std::string_view byteList, const std::array<char, 256>& displayChar) {
  CharsAndBytes out;
  const std::size_t n = GroupCount(byteList.size());
  for (std::size_t i = 0; i < n; ++i) {
    const std::string pair = textkit::UpperAscii(byteList.substr(3 * i, 2));
    const double v = HexDigitsToValue(pair);
    // Only well-formed pairs name a byte; anything else names none.
    if (pair.size() != 2 || pair.find_first_not_of(kHexDigits) != std::string::npos) continue;
    const auto b = static_cast<std::size_t>(v);
    out.chars += displayChar[b];
    out.bytes += static_cast<char>(b);
  }
  return out;
}

double HexDigitsToValue(std::string_view hex) {
  double sum = 0;
  double weight = 1;
  for (std::size_t i = hex.size(); i-- > 0;) {
    const auto at = kHexDigits.find(textkit::UpperAscii(hex[i]));
    const double digit = at == std::string_view::npos ? -1.0 : static_cast<double>(at);
    if (digit != 0) sum = RoundToSingle(sum + digit * weight);
    weight *= 16;
  }
  return sum;
}

std::string FormatDecimal(double value) {
  char buf[64];
  if (!std::isfinite(value)) return value < 0 ? "-Inf" : "Inf";
  if (std::fabs(value) < 1e7) {
    std::snprintf(buf, sizeof buf, "%.0f", std::nearbyint(value) + 0.0);
    std::string s = buf;
    return s == "-0" ? "0" : s;
  }
  std::snprintf(buf, sizeof buf, "%.6E", value);
  std::string s = buf;
  const auto e = s.find('E');
  std::string mantissa = s.substr(0, e);
  while (mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.back() == '.') mantissa.pop_back();
  return mantissa + s.substr(e);
}

std::optional<DecimalValue> ReadDecimal(std::string_view text) {
  std::string t;
  for (const char c : text)
    if (c != ' ') t += c;
  std::size_t i = 0;
  DecimalValue v;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) v.negative = t[i++] == '-';
  constexpr std::uint64_t kMax = ~std::uint64_t{0};
  std::uint64_t whole = 0;
  bool tooLarge = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    const auto d = static_cast<std::uint64_t>(t[i] - '0');
    if (whole > (kMax - d) / 10)
      tooLarge = true;
    else
      whole = whole * 10 + d;
  }
  int firstFraction = -1;  // the digit after the point, -1 for none
  bool restNonZero = false;
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (firstFraction < 0)
        firstFraction = t[i] - '0';
      else if (t[i] != '0')
        restNonZero = true;
    }
  }
  // Halves go to the even neighbour.
  if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || whole % 2 == 1))) {
    if (whole == kMax)
      tooLarge = true;
    else
      ++whole;
  }
  if (tooLarge || (v.negative && whole > (std::uint64_t{1} << 63))) return std::nullopt;
  v.magnitude = whole;
  if (v.magnitude == 0) v.negative = false;
  return v;
}

std::string DecimalToHex(const DecimalValue& v) {
  char buf[32];
  if (!v.negative) {
    std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(v.magnitude));
  } else if (v.magnitude <= (std::uint64_t{1} << 31)) {
    const auto twos = static_cast<std::uint32_t>((std::uint64_t{1} << 32) - v.magnitude);
    std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(twos));
  } else {
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(-v.magnitude));
  }
  return buf;
}

std::string DecimalText(const DecimalValue& v) {
  std::string text = v.negative ? "-" : "";
  text += std::to_string(v.magnitude);
  return text;
}

}  // namespace vantrel
