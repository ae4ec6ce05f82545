// Fuzz target: the search dialog's conversions. The first byte picks the
// field Enter is pressed in (hex number, decimal, byte list, characters);
// the rest, at most the field's 37 characters, is its text. The dialog's
// rule must give four texts and a search string that agree: the search
// string is the value typed, read back the way the field says (the hex
// number's bytes from the least significant, the decimal's two's complement,
// the byte list's pairs, the characters themselves), and every conversion
// that the dialog's rule chains must come back to where it started.
#include <algorithm>

#include "fuzz_support.hpp"
#include "textkit/headless.hpp"
#include "vantrel/convert.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/searchdlg.hpp"
#include "vantrel/state.hpp"

namespace {

using Outcome = vantrel::DialogValue::Outcome;

const std::array<char, 256>& DisplayChars() {
  static const std::array<char, 256> table = [] {
    auto hc = textkit::MakeHeadless({}, 50);
    vantrel::Editor ed(*hc.console, vantrel::Settings{});
    vantrel::BuildHexTables(ed);
    return ed.tables.displayChar;
  }();
  return table;
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool OnlyHexAndBlanks(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || IsHexDigit(c); });
}
unsigned HexValue(char c) {
  return c <= '9' ? static_cast<unsigned>(c - '0') : static_cast<unsigned>((c | 0x20) - 'a') + 10;
}

std::string Without(std::string s, char gone) {
  s.erase(std::remove(s.begin(), s.end(), gone), s.end());
  return s;
}

// The bytes as an unsigned number, least significant first.
unsigned __int128 LittleEndian(const std::string& bytes) {
  unsigned __int128 v = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

void CheckChars(const vantrel::DialogValue& v) {
  const auto& dc = DisplayChars();
  std::string shown;
  for (const char b : v.searchString) shown += dc[static_cast<unsigned char>(b)];
  KV_REQUIRE(v.texts[3] == shown, "characters shown for the search string");
}

void HexNumber(const std::string& text, const vantrel::DialogValue& v) {
  const std::string hex = Without(text, ' ');
  if (!std::all_of(hex.begin(), hex.end(), IsHexDigit)) return;
  KV_REQUIRE(v.outcome == Outcome::kSearch, "a hex number always searches");
  const std::string padded = hex.empty() ? "00" : (hex.size() % 2 ? "0" + hex : hex);
  KV_REQUIRE(vantrel::ByteListToHexNumber(vantrel::HexNumberToByteList(padded)) == padded,
             "hex number round trip of " + padded);
  KV_REQUIRE(v.searchString.size() == padded.size() / 2, "bytes of the hex number " + padded);
  for (std::size_t i = 0; i < v.searchString.size(); ++i) {
    const std::size_t at = padded.size() - 2 * i - 2;
    const unsigned want = HexValue(padded[at]) * 16 + HexValue(padded[at + 1]);
    KV_REQUIRE(static_cast<unsigned char>(v.searchString[i]) == want,
               "byte " + std::to_string(i) + " of " + padded);
  }
  CheckChars(v);
}

void Decimal(const std::string& text, const vantrel::DialogValue& v) {
  const auto value = vantrel::ReadDecimal(text);
  if (!value) {
    KV_REQUIRE(v.outcome == Outcome::kBadDecimal, "a decimal out of range must be refused");
    return;
  }
  KV_REQUIRE(vantrel::ReadDecimal(vantrel::DecimalText(*value))->magnitude == value->magnitude &&
                 vantrel::ReadDecimal(vantrel::DecimalText(*value))->negative == value->negative,
             "decimal round trip of " + text);
  if (text.empty()) {
    KV_REQUIRE(v.outcome == Outcome::kCancel, "an empty decimal cancels");
    return;
  }
  KV_REQUIRE(v.outcome == Outcome::kSearch && v.texts[1] == vantrel::DecimalText(*value),
             "the decimal field shows " + v.texts[1]);
  const std::size_t n = v.searchString.size();
  KV_REQUIRE(n >= 1 && n <= 8, std::to_string(n) + " bytes for a decimal");
  const unsigned __int128 got = LittleEndian(v.searchString);
  if (!value->negative) {
    KV_REQUIRE(got == value->magnitude, "bytes of " + text);
  } else {
    const std::size_t width = value->magnitude <= (std::uint64_t{1} << 31) ? 4 : 8;
    KV_REQUIRE(n == width &&
                   got == ((static_cast<unsigned __int128>(1) << (8 * width)) - value->magnitude),
               "two's complement bytes of " + text);
  }
  CheckChars(v);
}

void ByteList(const std::string& text, const vantrel::DialogValue& v) {
  const std::string list = vantrel::NormalizeByteList(text);
  KV_REQUIRE(vantrel::NormalizeByteList(list) == list, "a byte list stays as it is normalised");
  KV_REQUIRE(v.texts[2] == list, "the byte list field");
  if (!OnlyHexAndBlanks(text) || v.outcome != Outcome::kSearch) return;
  // Every group a byte, and the bytes written out give the list again.
  std::string lower = vantrel::CharsToByteList(v.searchString);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  std::string want = list;
  std::transform(want.begin(), want.end(), want.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  KV_REQUIRE(lower == (want == " " ? std::string() : want), "bytes of the list " + list);
  CheckChars(v);
}

void Characters(const std::string& text, const vantrel::DialogValue& v) {
  KV_REQUIRE(v.outcome == Outcome::kSearch && v.searchString == text && v.texts[3] == text,
             "the characters are the search string");
  const vantrel::CharsAndBytes back = vantrel::ByteListToChars(v.texts[2], DisplayChars());
  KV_REQUIRE(back.bytes == text, "characters to bytes and back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int field = data[0] % 4;
  const std::string text(reinterpret_cast<const char*>(data) + 1,
                         std::min<std::size_t>(size - 1, 37));
  const vantrel::DialogValue v = vantrel::ConfirmField(field, text, DisplayChars());
  switch (field) {
    case 0:
      HexNumber(text, v);
      break;
    case 1:
      Decimal(text, v);
      break;
    case 2:
      ByteList(text, v);
      break;
    default:
      Characters(text, v);
      break;
  }
  // Whatever the texts, the pure conversions hold their shapes.
  KV_REQUIRE(vantrel::NormalizeByteList(text).back() == ' ', "a normalised list ends with a blank");
  (void)vantrel::FormatDecimal(vantrel::HexDigitsToValue(text));
  return 0;
}
