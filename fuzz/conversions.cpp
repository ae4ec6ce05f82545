// Fuzz target: the search dialog's conversions. The first byte picks the
// field Enter is pressed in (hex number, decimal, byte list, characters);
// the rest, at most the field's 37 characters, is its text. The dialog's
// rule must give four texts and a search string that agree: the search
// string is the value typed, read back the way the field says (the hex
// number's bytes from the least significant, the decimal's two's complement,
// the byte list's pairs, the characters themselves), and every conversion
// that the dialog's rule chains must come back to where it started.
//
// Every input is confirmed in both byte orders: big-endian numbers are the
// same bytes the other way round, the byte list and the characters are the
// same bytes, and the hex number and the byte list convert into each other
// and back in either order.
//
// A first byte of F0 or more picks the go-to field and the -o option
// instead: 16 bytes of cursor and file length, then the offset text. A jump
// lands inside the file, where the form says unless it had to be moved in,
// and a form that reads writes back to the same jump.
#include <algorithm>
#include <cstdio>

#include "fuzz_support.hpp"
#include "textkit/headless.hpp"
#include "textkit/text.hpp"
#include "vantrel/convert.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/jump.hpp"
#include "vantrel/searchdlg.hpp"
#include "vantrel/state.hpp"

namespace {

using Outcome = vantrel::DialogValue::Outcome;

const std::array<char, 256>& DisplayChars() {
  static const std::array<char, 256> table = [] {
    auto hc = textkit::MakeHeadless({}, 50);
    hc.device->keepPicture = false;  // nobody reads the last screen here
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

std::string Reversed(std::string s) {
  std::reverse(s.begin(), s.end());
  return s;
}

std::string PairsReversed(const std::string& hex) {
  std::string out;
  for (std::size_t at = hex.size(); at >= 2; at -= 2) out += hex.substr(at - 2, 2);
  return out;
}

// The same Enter with the numbers most significant byte first.
void BigEndian(int field, const std::string& text, const vantrel::DialogValue& little) {
  using vantrel::ByteOrder;
  const vantrel::DialogValue big =
      vantrel::ConfirmField(field, text, DisplayChars(), ByteOrder::kBig);
  KV_REQUIRE(big.outcome == little.outcome, "the byte order does not change the outcome");
  if (big.outcome != Outcome::kSearch) return;
  if (field != 3) CheckChars(big);  // typed characters stay as typed
  const std::string list(textkit::Trim(big.texts[2]));
  if (field <= 1) {
    KV_REQUIRE(big.searchString == Reversed(little.searchString),
               "big-endian bytes are the little-endian ones reversed: " + text);
    KV_REQUIRE(big.texts[0] == little.texts[0] && big.texts[1] == little.texts[1],
               "the number fields show the same number: " + text);
  } else {
    KV_REQUIRE(big.searchString == little.searchString && big.texts[2] == little.texts[2] &&
                   big.texts[3] == little.texts[3],
               "byte list and characters are file order in both: " + text);
    // Read big-endian the list's pairs stay in their order.
    KV_REQUIRE(big.texts[0] == Without(list, ' ') && PairsReversed(big.texts[0]) == little.texts[0],
               "hex number of the list: " + text);
  }
  // Round trips in both orders: list to number to list, number to list to number.
  if (!list.empty()) {
    for (const ByteOrder o : {ByteOrder::kLittle, ByteOrder::kBig}) {
      const std::string hex = vantrel::ByteListToHexNumber(list, o);
      KV_REQUIRE(vantrel::HexNumberToByteList(hex, o) == list, "list " + list + " and back");
      KV_REQUIRE(vantrel::ByteListToHexNumber(vantrel::HexNumberToByteList(hex, o), o) == hex,
                 "number " + hex + " and back");
    }
  }
}

std::int64_t Int48(const std::uint8_t* b) {
  std::int64_t v = 0;
  for (int i = 5; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

void Offset(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return;
  const std::int64_t last = Int48(data + 6) - 1;  // -1: an empty file
  const std::int64_t top = std::max<std::int64_t>(last, 0);
  const std::int64_t cursor = std::min(Int48(data), top);
  const std::string text(reinterpret_cast<const char*>(data) + 12,
                         std::min<std::size_t>(size - 12, 40));
  const vantrel::JumpParse p = vantrel::ParseJump(text);
  if (p.error != vantrel::JumpError::kNone) {
    KV_REQUIRE(!vantrel::JumpErrorText(p.error).empty(), "a refused offset has its message");
  } else {
    const vantrel::JumpTarget t = vantrel::ResolveJump(p.request, cursor, last);
    KV_REQUIRE(t.offset >= 0 && t.offset <= top, "a jump lands in the file: " + text);
    if (p.request.kind == vantrel::JumpRequest::Kind::kOffset) {
      // The way back: the same bytes as hex from the same place.
      const char* sign = !p.request.relative ? "" : (p.request.negative ? "-" : "+");
      char again[40];
      std::snprintf(again, sizeof again, "%s$%llX", sign,
                    static_cast<unsigned long long>(p.request.amount));
      const vantrel::JumpParse q = vantrel::ParseJump(again);
      KV_REQUIRE(q.error == vantrel::JumpError::kNone && q.request.amount == p.request.amount &&
                     q.request.relative == p.request.relative &&
                     q.request.negative == p.request.negative,
                 std::string("written back as ") + again);
      const auto from = static_cast<__int128>(p.request.relative ? cursor : 0);
      const auto amount = static_cast<__int128>(p.request.amount);
      const __int128 want = p.request.negative ? from - amount : from + amount;
      if (t.note == vantrel::JumpNote::kNone)
        KV_REQUIRE(want == t.offset, "the jump goes where it says: " + text);
      else
        KV_REQUIRE((t.note == vantrel::JumpNote::kPastEnd) == (want > top) &&
                       (t.note == vantrel::JumpNote::kBeforeStart) == (want < 0),
                   "the note says why the jump was moved: " + text);
    }
  }
  // The start option: the words of the text, the option taken out whole.
  std::vector<std::string> args;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) args.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const vantrel::OffsetOption o = vantrel::FindOffsetOption(args);
  const std::vector<std::string> rest = vantrel::WithoutOffsetOption(args);
  const std::size_t gone = args.size() - rest.size();
  KV_REQUIRE(o.given ? (gone == 1 || gone == 2) : rest == args,
             "the option and its value leave the arguments");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] >= 0xF0) {
    Offset(data + 1, size - 1);
    return 0;
  }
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
  BigEndian(field, text, v);
  // Whatever the texts, the pure conversions hold their shapes.
  KV_REQUIRE(vantrel::NormalizeByteList(text).back() == ' ', "a normalised list ends with a blank");
  (void)vantrel::FormatDecimal(vantrel::HexDigitsToValue(text));
  return 0;
}
