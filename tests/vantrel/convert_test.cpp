// The search dialog's conversions and its rules for Enter in each field, as
// tables of cases.
#include "vantrel/convert.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "textkit/cp437text.hpp"
#include "textkit/headless.hpp"
#include "textkit/text.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/searchdlg.hpp"

namespace {

using namespace textkit::literals;

using vantrel::DialogValue;

std::array<char, 256> DisplayChars() {
  auto hc = textkit::MakeHeadless();
  vantrel::Editor ed(*hc.console, {});
  vantrel::BuildHexTables(ed);
  return ed.tables.displayChar;
}

TEST(Convert, TextToTextConversions) {
  struct Case {
    const char* what;
    std::function<std::string(std::string_view)> f;
    std::string in;
    std::string out;
  };
  const auto hexToList = [](std::string_view s) { return vantrel::HexNumberToByteList(s); };
  const auto listToHex = [](std::string_view s) { return vantrel::ByteListToHexNumber(s); };
  const auto normalize = [](std::string_view s) { return vantrel::NormalizeByteList(s); };
  const auto chars = [](std::string_view s) { return vantrel::CharsToByteList(s); };
  const Case cases[] = {
      {"hex number, even", hexToList, "1234", "34 12"},
      {"hex number, odd", hexToList, "123", "23 01"},
      {"hex number, empty is 00", hexToList, "", "00"},
      {"hex number, one digit", hexToList, "f", "0f"},
      {"hex number, eight digits", hexToList, "ffffffff", "ff ff ff ff"},
      {"byte list to hex", listToHex, "34 12", "1234"},
      {"byte list to hex, two letters", listToHex, "41 42", "4241"},
      {"byte list to hex, trailing blank", listToHex, "41 42 ", "4241"},
      {"byte list to hex, normalised list", listToHex, "01 ab 23 45 ", "4523ab01"},
      {"byte list to hex, one group", listToHex, "00 ", "00"},
      {"byte list to hex, empty", listToHex, " ", ""},
      {"normalise, odd words padded", normalize, "1 ab 2345", "01 ab 23 45 "},
      {"normalise, odd word", normalize, "abc", "0a bc "},
      {"normalise, empty", normalize, "", " "},
      {"normalise, blank runs", normalize, "  a   b ", "0a 0b "},
      {"characters to byte list", chars, "AB", "41 42 "},
      {"characters, high codes upper case", chars, std::string("ß\x01"_cp), "E1 01 "},
      {"characters, empty", chars, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.what << ": " << c.in;
}

TEST(Convert, HexNumbersInBothByteOrdersAndBack) {
  using vantrel::ByteOrder;
  struct Case {
    std::string hex;
    std::string little;  // the byte list least significant first
    std::string big;     // and most significant first
    std::string back;    // the hex number either list reads back as
  };
  const Case cases[] = {
      {"1234", "34 12", "12 34", "1234"},
      {"123", "23 01", "01 23", "0123"},
      {"", "00", "00", "00"},
      {"f", "0f", "0f", "0f"},
      {"ffffffff", "ff ff ff ff", "ff ff ff ff", "ffffffff"},
      {"12345678", "78 56 34 12", "12 34 56 78", "12345678"},
      {"fffff", "ff ff 0f", "0f ff ff", "0fffff"},
      {"0100", "00 01", "01 00", "0100"},
      {"ffffffff7fffffff", "ff ff ff 7f ff ff ff ff", "ff ff ff ff 7f ff ff ff",
       "ffffffff7fffffff"},
      // 37 digits, the field's length: nineteen bytes.
      {"1000000000000000000000000000000000002",
       "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01",
       "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02",
       "01000000000000000000000000000000000002"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vantrel::HexNumberToByteList(c.hex, ByteOrder::kLittle), c.little) << c.hex;
    EXPECT_EQ(vantrel::HexNumberToByteList(c.hex, ByteOrder::kBig), c.big) << c.hex;
    EXPECT_EQ(vantrel::ByteListToHexNumber(c.little, ByteOrder::kLittle), c.back) << c.hex;
    EXPECT_EQ(vantrel::ByteListToHexNumber(c.big, ByteOrder::kBig), c.back) << c.hex;
    // A list read in the other order is the number with its bytes reversed.
    EXPECT_EQ(vantrel::ByteListToHexNumber(c.little, ByteOrder::kBig),
              vantrel::ByteListToHexNumber(c.big, ByteOrder::kLittle))
        << c.hex;
    // The dialog's normalised lists end with a blank; the reading ignores it.
    EXPECT_EQ(vantrel::ByteListToHexNumber(c.big + " ", ByteOrder::kBig), c.back) << c.hex;
  }
}

TEST(Convert, ByteListToCharsGivesDisplayCharactersAndBytes) {
  const auto dc = DisplayChars();
  struct Case {
    std::string list;
    std::string chars;
    std::string bytes;
  };
  const Case cases[] = {
      {"34 12", "4\xFA", "\x34\x12"},
      {"41 42 ", "AB", "AB"},
      {"ff ff ff ff", "\xFF\xFF\xFF\xFF", "\xFF\xFF\xFF\xFF"},
      {"00 01", "\xFA\xFA", std::string("\0\x01", 2)},
      {"b3 7f ", "\xFA\x7F", "\xB3\x7F"},  // a font code shows as a dot, the byte stays
      {"", "", ""},
      {"4g 41", "A", "A"},  // a group that is no byte names none
  };
  for (const auto& c : cases) {
    const auto r = vantrel::ByteListToChars(c.list, dc);
    EXPECT_EQ(r.chars, c.chars) << c.list;
    EXPECT_EQ(r.bytes, c.bytes) << c.list;
  }
}

TEST(Convert, HexDigitsSumInSinglePrecisionAndTheWritingRule) {
  struct Case {
    std::string hex;
    double value;
    std::string written;
  };
  const Case cases[] = {
      {"1234", 4660, "4660"},
      {"fffff", 1048575, "1048575"},
      {"98967f", 9999999, "9999999"},
      {"989680", 10000000, "1E+07"},
      {"1000000", 16777216, "1.677722E+07"},
      {"1000001", 16777216, "1.677722E+07"},  // 2^24 + 1 has no single-precision form
      {"1000003", 16777220, "1.677722E+07"},  // the tie goes to the even neighbour
      {"75bcd15", 123456792, "1.234568E+08"},
      {"ffffffff", 4294967296.0, "4.294967E+09"},  // the whole number, not its first 7 digits
      {"123456789", 4886718464.0, "4.886718E+09"},
      {"", 0, "0"},
      {"g", -1, "-1"},  // no hex digit: minus its weight
  };
  for (const auto& c : cases) {
    const double v = vantrel::HexDigitsToValue(c.hex);
    EXPECT_EQ(v, c.value) << c.hex;
    EXPECT_EQ(vantrel::FormatDecimal(v), c.written) << c.hex;
  }
  // 37 digits, the field's length, stay finite and readable.
  EXPECT_EQ(vantrel::FormatDecimal(vantrel::HexDigitsToValue(std::string(37, 'f'))),
            "3.568119E+44");
  struct Written {
    double value;
    std::string text;
  };
  const Written negative[] = {{-1, "-1"},
                              {-9999999, "-9999999"},
                              {-1e7, "-1E+07"},
                              {-16777216, "-1.677722E+07"},
                              {-1.5e9, "-1.5E+09"}};
  for (const auto& w : negative) EXPECT_EQ(vantrel::FormatDecimal(w.value), w.text) << w.value;
}

TEST(Convert, DecimalReadingRoundingAndHex) {
  struct Case {
    std::string text;
    std::optional<std::string> value;  // as DecimalText writes it; none: out of range
    std::string hex;
  };
  const Case cases[] = {
      {"65", "65", "41"},
      {"256", "256", "100"},
      {"-1", "-1", "ffffffff"},
      {" 6 5 ", "65", "41"},  // blanks are skipped
      {"+7", "7", "7"},
      {"2.5", "2", "2"},  // halves to the even neighbour
      {"3.5", "4", "4"},
      {"2.500001", "3", "3"},
      {"-2.5", "-2", "fffffffe"},
      {"-0.4", "0", "0"},
      {"12abc", "12", "c"},  // reading stops at the first character that does not fit
      {"1e5", "1", "1"},
      {"abc", "0", "0"},
      {"", "0", "0"},
      {"-", "0", "0"},
      {"-2147483648", "-2147483648", "80000000"},
      {"-2147483649", "-2147483649", "ffffffff7fffffff"},
      {"4294967295", "4294967295", "ffffffff"},
      {"18446744073709551615", "18446744073709551615", "ffffffffffffffff"},
      {"18446744073709551615.5", std::nullopt, ""},
      {"18446744073709551616", std::nullopt, ""},
      {"-9223372036854775808", "-9223372036854775808", "8000000000000000"},
      {"-9223372036854775809", std::nullopt, ""},
      {"99999999999999999999999999999999999", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    const auto v = vantrel::ReadDecimal(c.text);
    ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
    if (!v) continue;
    EXPECT_EQ(vantrel::DecimalText(*v), *c.value) << c.text;
    EXPECT_EQ(vantrel::DecimalToHex(*v), c.hex) << c.text;
  }
}

// Enter in one field: the outcome, the four texts, the search string.
struct EnterCase {
  int field;  // 0 hex number, 1 decimal, 2 byte list, 3 characters
  std::string text;
  DialogValue::Outcome outcome;
  std::array<std::string, 4> texts;
  std::string search;
};

void ExpectEnter(const EnterCase& c, vantrel::ByteOrder order, const std::array<char, 256>& dc) {
  using O = DialogValue::Outcome;
  const DialogValue v = vantrel::ConfirmField(c.field, c.text, dc, order);
  EXPECT_EQ(v.outcome, c.outcome) << c.field << ": " << c.text;
  if (v.outcome != O::kSearch) return;
  EXPECT_EQ(v.texts, c.texts) << c.field << ": " << c.text;
  EXPECT_EQ(v.searchString, c.search) << c.field << ": " << c.text;
  // The texts agree: the hex number and the byte list shown, confirmed
  // again in the same order, give the same bytes. (The decimal keeps no
  // width: 0 is one byte whatever it came from.)
  for (const int f : {0, 2}) {
    const std::string& shown = v.texts[static_cast<std::size_t>(f)];
    if (textkit::Trim(shown).empty()) continue;  // empty counts as 00
    const auto again = vantrel::ConfirmField(f, shown, dc, order);
    if (again.outcome == O::kCancel) continue;  // a lone zero byte typed alone
    EXPECT_EQ(again.searchString, v.searchString) << c.text << " again in field " << f;
  }
}

TEST(Convert, EnterInEachFieldFillsTheOthersOrCancels) {
  const auto dc = DisplayChars();
  using O = DialogValue::Outcome;
  const EnterCase cases[] = {
      {0, "1234", O::kSearch, {"1234", "4660", "34 12", "4\xFA"}, "\x34\x12"},
      {1, "65", O::kSearch, {"41", "65", "41", "A"}, "A"},
      {1, "256", O::kSearch, {"0100", "256", "00 01", "\xFA\xFA"}, std::string("\0\x01", 2)},
      {1,
       "-1",
       O::kSearch,
       {"ffffffff", "-1", "ff ff ff ff", "\xFF\xFF\xFF\xFF"},
       "\xFF\xFF\xFF\xFF"},
      {3, "AB", O::kSearch, {"4241", "16961", "41 42 ", "AB"}, "AB"},
      {2,
       "1 ab 2345",
       O::kSearch,
       {"4523ab01", "1.159965E+09", "01 ab 23 45 ", "\xFA\xAB#E"},
       "\x01\xAB\x23\x45"},
      {0,
       "1000000",
       O::kSearch,
       {"1000000", "1.677722E+07", "00 00 00 01", "\xFA\xFA\xFA\xFA"},
       std::string("\0\0\0\x01", 4)},
      {0, "fffff", O::kSearch, {"fffff", "1048575", "ff ff 0f", "\xFF\xFF\xFA"}, "\xFF\xFF\x0F"},
      // An empty hex number is 00 and searched for.
      {0, "", O::kSearch, {"00", "0", "00", "\xFA"}, std::string(1, '\0')},
      // The cancel rule: a lone zero byte that no other field gave.
      {1, "", O::kCancel, {}, ""},
      {2, "0", O::kCancel, {}, ""},
      {2, "00", O::kCancel, {}, ""},
      {2, "00 00", O::kSearch, {"0000", "0", "00 00 ", "\xFA\xFA"}, std::string(2, '\0')},
      {1, "0", O::kSearch, {"00", "0", "00", "\xFA"}, std::string(1, '\0')},
      // Blanks inside a hex number are dropped; the decimal field shows what is searched.
      {0, "12 34", O::kSearch, {"1234", "4660", "34 12", "4\xFA"}, "\x34\x12"},
      {1, "64.5", O::kSearch, {"40", "64", "40", "@"}, "@"},
      {1, "6a", O::kSearch, {"06", "6", "06", "\xFA"}, "\x06"},
      {1,
       "-2147483649",
       O::kSearch,
       {"ffffffff7fffffff", "-2147483649", "ff ff ff 7f ff ff ff ff",
        "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF"},
       "\xFF\xFF\xFF\x7F\xFF\xFF\xFF\xFF"},
      {1, "18446744073709551616", O::kBadDecimal, {}, ""},
      // Empty byte list or characters: an empty search string.
      {2, "", O::kSearch, {"", "", " ", ""}, ""},
      {3, "", O::kSearch, {"", "", "", ""}, ""},
  };
  for (const auto& c : cases) ExpectEnter(c, vantrel::ByteOrder::kLittle, dc);
}

TEST(Convert, EnterWithBigEndianNumbers) {
  const auto dc = DisplayChars();
  using O = DialogValue::Outcome;
  const EnterCase cases[] = {
      {0,
       "1234",
       O::kSearch,
       {"1234", "4660", "12 34",
        "\xFA"
        "4"},
       "\x12\x34"},
      {0, "123", O::kSearch, {"123", "291", "01 23", "\xFA#"}, "\x01\x23"},
      {0, "", O::kSearch, {"00", "0", "00", "\xFA"}, std::string(1, '\0')},
      {0, "12 34 5", O::kSearch, {"12345", "74565", "01 23 45", "\xFA#E"}, "\x01\x23\x45"},
      {1,
       "4660",
       O::kSearch,
       {"1234", "4660", "12 34",
        "\xFA"
        "4"},
       "\x12\x34"},
      {1, "256", O::kSearch, {"0100", "256", "01 00", "\xFA\xFA"}, std::string("\x01\0", 2)},
      {1,
       "-1",
       O::kSearch,
       {"ffffffff", "-1", "ff ff ff ff", "\xFF\xFF\xFF\xFF"},
       "\xFF\xFF\xFF\xFF"},
      {1,
       "-2",
       O::kSearch,
       {"fffffffe", "-2", "ff ff ff fe", "\xFF\xFF\xFF\xFE"},
       "\xFF\xFF\xFF\xFE"},
      {1,
       "-2147483649",
       O::kSearch,
       {"ffffffff7fffffff", "-2147483649", "ff ff ff ff 7f ff ff ff",
        "\xFF\xFF\xFF\xFF\x7F\xFF\xFF\xFF"},
       "\xFF\xFF\xFF\xFF\x7F\xFF\xFF\xFF"},
      {1,
       "18446744073709551615",
       O::kSearch,
       {"ffffffffffffffff", "18446744073709551615", "ff ff ff ff ff ff ff ff",
        std::string(8, '\xFF')},
       std::string(8, '\xFF')},
      {1,
       "16777216",
       O::kSearch,
       {"01000000", "16777216", "01 00 00 00", "\xFA\xFA\xFA\xFA"},
       std::string("\x01\0\0\0", 4)},
      // The byte list and the characters are file order: only the hex
      // number read from them changes.
      {2,
       "1 ab 2345",
       O::kSearch,
       {"01ab2345", "2.79929E+07", "01 ab 23 45 ", "\xFA\xAB#E"},
       "\x01\xAB\x23\x45"},
      {3, "AB", O::kSearch, {"4142", "16706", "41 42 ", "AB"}, "AB"},
      // The cancel rule and the decimal's range do not depend on the order.
      {1, "", O::kCancel, {}, ""},
      {2, "00", O::kCancel, {}, ""},
      {1, "18446744073709551616", O::kBadDecimal, {}, ""},
  };
  for (const auto& c : cases) ExpectEnter(c, vantrel::ByteOrder::kBig, dc);
}

}  // namespace
