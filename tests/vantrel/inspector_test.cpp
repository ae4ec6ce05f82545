// The data inspector: both pages' values for byte patterns against values
// computed apart from the program, blanks past the file's end, and F7
// stepping through the pages on the screen.
#include "vantrel/inspector.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using vantrel::InspectorPage;
using vtest::FileRun;
using vtest::Join;

// Blanks vanish here, so the comparisons do not depend on columns. A value left blank yields no
// word at all: its label is followed directly by the next one, as in "u", "s".
std::vector<std::string> Words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(Inspector, ValuesOfEveryWidthAndOrderForBytePatterns) {
  // Expected values from the bytes by another program (Python's int.from_bytes
  // and struct, shortest round-trip floats); words of rows 2 to 8, row 2 up to
  // its text.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<Case> cases = {
      {"one",
       {0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0xF0, 0x3F},
       {
           {"8", "Bit", "u", "0", "s", "0"},
           {"16", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"32", "Bit", "LE", "u", "1065353216", "s", "1065353216", "BE", "u", "32831", "s",
            "32831"},
           {"64", "Bit", "LE", "u", "4607182419865370624", "s", "4607182419865370624"},
           {"BE", "u", "141008071356479", "s", "141008071356479"},
           {"Float32", "LE", "1", "BE", "4.6006e-41"},
           {"Float64", "LE", "1.000000236555934", "BE", "6.96672438435674e-310"},
       }},
      {"ones",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       {
           {"8", "Bit", "u", "255", "s", "-1"},
           {"16", "Bit", "LE", "u", "65535", "s", "-1", "BE", "u", "65535", "s", "-1"},
           {"32", "Bit", "LE", "u", "4294967295", "s", "-1", "BE", "u", "4294967295", "s", "-1"},
           {"64", "Bit", "LE", "u", "18446744073709551615", "s", "-1"},
           {"BE", "u", "18446744073709551615", "s", "-1"},
           {"Float32", "LE", "NaN", "BE", "NaN"},
           {"Float64", "LE", "NaN", "BE", "NaN"},
       }},
      {"count",
       {1, 2, 3, 4, 5, 6, 7, 8},
       {
           {"8", "Bit", "u", "1", "s", "1"},
           {"16", "Bit", "LE", "u", "513", "s", "513", "BE", "u", "258", "s", "258"},
           {"32", "Bit", "LE", "u", "67305985", "s", "67305985", "BE", "u", "16909060", "s",
            "16909060"},
           {"64", "Bit", "LE", "u", "578437695752307201", "s", "578437695752307201"},
           {"BE", "u", "72623859790382856", "s", "72623859790382856"},
           {"Float32", "LE", "1.5399896e-36", "BE", "2.3879393e-38"},
           {"Float64", "LE", "5.447603722011605e-270", "BE", "8.20788039913184e-304"},
       }},
      {"pi",
       {0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18},
       {
           {"8", "Bit", "u", "64", "s", "64"},
           {"16", "Bit", "LE", "u", "2368", "s", "2368", "BE", "u", "16393", "s", "16393"},
           {"32", "Bit", "LE", "u", "4213246272", "s", "-81721024", "BE", "u", "1074340347", "s",
            "1074340347"},
           {"64", "Bit", "LE", "u", "1742123762643437888", "s", "1742123762643437888"},
           {"BE", "u", "4614256656552045848", "s", "4614256656552045848"},
           {"Float32", "LE", "-8.361474e+35", "BE", "2.142699"},
           {"Float64", "LE", "3.207375630676366e-192", "BE", "3.141592653589793"},
       }},
      {"three",
       {0x80, 0x00, 0x7F},
       {
           {"8", "Bit", "u", "128", "s", "-128"},
           {"16", "Bit", "LE", "u", "128", "s", "128", "BE", "u", "32768", "s", "-32768"},
           {"32", "Bit", "LE", "u", "s", "BE", "u", "s"},
           {"64", "Bit", "LE", "u", "s"},
           {"BE", "u", "s"},
           {"Float32", "LE", "BE"},
           {"Float64", "LE", "BE"},
       }},
      {"five",
       {0x00, 0x00, 0xC0, 0x7F, 0x11},
       {
           {"8", "Bit", "u", "0", "s", "0"},
           {"16", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"32", "Bit", "LE", "u", "2143289344", "s", "2143289344", "BE", "u", "49279", "s",
            "49279"},
           {"64", "Bit", "LE", "u", "s"},
           {"BE", "u", "s"},
           {"Float32", "LE", "NaN", "BE", "6.9055e-41"},
           {"Float64", "LE", "BE"},
       }},
      {"infinities",
       {0x00, 0x00, 0x80, 0x7F, 0x00, 0x00, 0x80, 0xFF},
       {
           {"8", "Bit", "u", "0", "s", "0"},
           {"16", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"32", "Bit", "LE", "u", "2139095040", "s", "2139095040", "BE", "u", "32895", "s",
            "32895"},
           {"64", "Bit", "LE", "u", "18410715278829682688", "s", "-36028794879868928"},
           {"BE", "u", "141282949234943", "s", "141282949234943"},
           {"Float32", "LE", "+unendlich", "BE", "4.6096e-41"},
           {"Float64", "LE", "-1.404448428688076e+306", "BE", "6.9803051560118e-310"},
       }},
      {"double infinities",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xFF},
       {
           {"8", "Bit", "u", "0", "s", "0"},
           {"16", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"32", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"64", "Bit", "LE", "u", "18442240474082181120", "s", "-4503599627370496"},
           {"BE", "u", "61695", "s", "61695"},
           {"Float32", "LE", "0", "BE", "0"},
           {"Float64", "LE", "-unendlich", "BE", "3.04814e-319"},
       }},
  };
  for (const Case& c : cases) {
    const auto rows = vantrel::InspectorRows(InspectorPage::kValues, 0x1F00, c.bytes);
    for (const std::string& r : rows) EXPECT_EQ(r.size(), 80u) << c.what;
    ASSERT_EQ(c.rows.size(), 7u);
    EXPECT_EQ(Words(rows[1].substr(0, rows[1].find("Text"))), c.rows[0]) << c.what;
    for (std::size_t i = 1; i < c.rows.size(); ++i)
      EXPECT_EQ(Words(rows[i + 1]), c.rows[i]) << c.what << " row " << i + 2;
  }
}

TEST(Inspector, PatternsOfTheSecondPage) {
  // Expected words of rows 2 to 8 from the bytes by another program (Python's
  // datetime, its UTF-8 and UTF-16 codecs and uuid.UUID(bytes_le=...)). Unix
  // times are signed; dates outside the years 1 to 9999 and bytes that are no
  // DOS time or no character show "--"; a value that needs bytes past the end
  // stays blank.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::vector<std::vector<std::string>> rows;
  };
  const std::vector<Case> cases = {
      {"zeros",
       {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00},
       {
           {"24", "Bit", "LE", "u", "0", "s", "0", "BE", "u", "0", "s", "0"},
           {"Unix", "32", "LE", "1970-01-01", "00:00:00", "UTC", "BE", "1970-01-01", "00:00:00",
            "UTC"},
           {"Unix", "64", "LE", "1970-01-01", "00:00:00", "UTC", "BE", "1970-01-01", "00:00:00",
            "UTC"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME", "1601-01-01", "00:00:00.0000000", "UTC"},
           {"Zeichen", "UTF-8", "U+0000", "UTF-16", "LE", "U+0000", "BE", "U+0000"},
           {"GUID", "{00000000-0000-0000-0000-000000000000}"},
       }},
      {"ones",
       {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF},
       {
           {"24", "Bit", "LE", "u", "16777215", "s", "-1", "BE", "u", "16777215", "s", "-1"},
           {"Unix", "32", "LE", "1969-12-31", "23:59:59", "UTC", "BE", "1969-12-31", "23:59:59",
            "UTC"},
           {"Unix", "64", "LE", "1969-12-31", "23:59:59", "UTC", "BE", "1969-12-31", "23:59:59",
            "UTC"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME", "--"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+FFFF", "BE", "U+FFFF"},
           {"GUID", "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}"},
       }},
      {"utf8",
       {0xC3, 0xA4, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
        0x06},
       {
           {"24", "Bit", "LE", "u", "14853315", "s", "-1923901", "BE", "u", "12821730", "s",
            "-3955486"},
           {"Unix", "32", "LE", "1903-06-27", "03:21:39", "UTC", "BE", "1937-11-30", "01:01:54",
            "UTC"},
           {"Unix", "64", "LE", "--", "BE", "--"},
           {"DOS", "Zeit,", "Datum", "2045-07-02", "20:38:06"},
           {"Windows", "FILETIME", "--"},
           {"Zeichen", "UTF-8", "U+00E4", "\x84", "UTF-16", "LE", "U+A4C3", "BE", "U+C3A4"},
           {"GUID", "{82E2A4C3-F0AC-989F-8000-010203040506}"},
       }},
      {"fat",
       {0x3C, 0x5A, 0x6F, 0x58, 0x87, 0xB6, 0xFD, 0x88, 0x08, 0x45, 0xDA, 0x01, 0x10, 0x32, 0x54,
        0x76},
       {
           {"24", "Bit", "LE", "u", "7297596", "s", "7297596", "BE", "u", "3955311", "s",
            "3955311"},
           {"Unix", "32", "LE", "2017-01-06", "08:50:04", "UTC", "BE", "2002-02-01", "10:35:04",
            "UTC"},
           {"Unix", "64", "LE", "--", "BE", "--"},
           {"DOS", "Zeit,", "Datum", "2024-03-15", "11:17:56"},
           {"Windows", "FILETIME", "--"},
           {"Zeichen", "UTF-8", "U+003C", "<", "UTF-16", "LE", "U+5A3C", "BE", "U+3C5A"},
           {"GUID", "{586F5A3C-B687-88FD-0845-DA0110325476}"},
       }},
      {"filetime",
       {0x87, 0xB6, 0xFD, 0x88, 0x08, 0x45, 0xDA, 0x01, 0xC0, 0xB3, 0xA0, 0x65, 0x00, 0x00, 0x00,
        0x00},
       {
           {"24", "Bit", "LE", "u", "16627335", "s", "-149881", "BE", "u", "8894205", "s",
            "-7883011"},
           {"Unix", "32", "LE", "1906-09-24", "18:10:15", "UTC", "BE", "1906-01-19", "22:22:00",
            "UTC"},
           {"Unix", "64", "LE", "--", "BE", "--"},
           {"DOS", "Zeit,", "Datum", "2048-07-29", "22:52:14"},
           {"Windows", "FILETIME", "2024-01-12", "03:36:32.1234567", "UTC"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+B687", "BE", "U+87B6"},
           {"GUID", "{88FDB687-4508-01DA-C0B3-A06500000000}"},
       }},
      {"pair",
       {0x3D, 0xD8, 0x00, 0xDE, 0x41, 0x00},
       {
           {"24", "Bit", "LE", "u", "55357", "s", "55357", "BE", "u", "4052992", "s", "4052992"},
           {"Unix", "32", "LE", "1951-12-05", "11:53:33", "UTC", "BE", "2002-11-17", "20:49:34",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "U+003D", "=", "UTF-16", "LE", "U+1F600", "BE", "U+3DD8"},
           {"GUID"},
       }},
      {"pairbe",
       {0xD8, 0x3D, 0xDE, 0x00},
       {
           {"24", "Bit", "LE", "u", "14564824", "s", "-2212392", "BE", "u", "14171614", "s",
            "-2605602"},
           {"Unix", "32", "LE", "1970-06-18", "13:47:04", "UTC", "BE", "1948-11-11", "16:44:48",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "1980-06-30", "07:46:48"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+3DD8", "BE", "U+1F600"},
           {"GUID"},
       }},
      {"euro3",
       {0xE2, 0x82, 0xAC},
       {
           {"24", "Bit", "LE", "u", "11305698", "s", "-5471518", "BE", "u", "14844588", "s",
            "-1932628"},
           {"Unix", "32", "LE", "BE"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "U+20AC", "UTF-16", "LE", "U+82E2", "BE", "U+E282"},
           {"GUID"},
       }},
      {"cut2",
       {0xE2, 0x82},
       {
           {"24", "Bit", "LE", "u", "s", "BE", "u", "s"},
           {"Unix", "32", "LE", "BE"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "UTF-16", "LE", "U+82E2", "BE", "U+E282"},
           {"GUID"},
       }},
      {"continuation",
       {0x80, 0x41, 0x00, 0xDC},
       {
           {"24", "Bit", "LE", "u", "16768", "s", "16768", "BE", "u", "8405248", "s", "-8371968"},
           {"Unix", "32", "LE", "1950-11-11", "16:29:52", "UTC", "BE", "1902-02-01", "04:06:52",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+4180", "BE", "U+8041"},
           {"GUID"},
       }},
      {"overlong",
       {0xC0, 0x80, 0x00, 0xD8, 0x41, 0x00},
       {
           {"24", "Bit", "LE", "u", "32960", "s", "32960", "BE", "u", "12615680", "s", "-4161536"},
           {"Unix", "32", "LE", "1948-09-26", "03:38:40", "UTC", "BE", "1936-03-29", "12:36:40",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+80C0", "BE", "U+C080"},
           {"GUID"},
       }},
      {"surrogate",
       {0xED, 0xA0, 0x80, 0x3D, 0xD8},
       {
           {"24", "Bit", "LE", "u", "8429805", "s", "-8347411", "BE", "u", "15573120", "s",
            "-1204096"},
           {"Unix", "32", "LE", "2002-09-12", "14:13:01", "UTC", "BE", "1960-03-26", "07:24:45",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+A0ED", "BE", "U+EDA0"},
           {"GUID"},
       }},
      {"lonelow",
       {0x00, 0xDC, 0x41, 0x00},
       {
           {"24", "Bit", "LE", "u", "4316160", "s", "4316160", "BE", "u", "56385", "s", "56385"},
           {"Unix", "32", "LE", "1970-02-19", "22:56:00", "UTC", "BE", "1970-06-17", "01:36:00",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "U+0000", "UTF-16", "LE", "--", "BE", "U+00DC", "\x9A"},
           {"GUID"},
       }},
      {"highalone",
       {0x00, 0xD8, 0x41, 0x00},
       {
           {"24", "Bit", "LE", "u", "4315136", "s", "4315136", "BE", "u", "55361", "s", "55361"},
           {"Unix", "32", "LE", "1970-02-19", "22:38:56", "UTC", "BE", "1970-06-14", "00:46:56",
            "UTC"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "U+0000", "UTF-16", "LE", "--", "BE", "U+00D8"},
           {"GUID"},
       }},
      {"highatend",
       {0x3D, 0xD8},
       {
           {"24", "Bit", "LE", "u", "s", "BE", "u", "s"},
           {"Unix", "32", "LE", "BE"},
           {"Unix", "64", "LE", "BE"},
           {"DOS", "Zeit,", "Datum"},
           {"Windows", "FILETIME"},
           {"Zeichen", "UTF-8", "U+003D", "=", "UTF-16", "LE", "BE", "U+3DD8"},
           {"GUID"},
       }},
      {"unix",
       {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0x00, 0x00, 0x00},
       {
           {"24", "Bit", "LE", "u", "16777215", "s", "-1", "BE", "u", "16777215", "s", "-1"},
           {"Unix", "32", "LE", "2038-01-19", "03:14:07", "UTC", "BE", "1969-12-31", "23:57:51",
            "UTC"},
           {"Unix", "64", "LE", "1901-12-13", "20:45:51", "UTC", "BE", "--"},
           {"DOS", "Zeit,", "Datum", "--"},
           {"Windows", "FILETIME", "--"},
           {"Zeichen", "UTF-8", "--", "UTF-16", "LE", "U+FFFF", "BE", "U+FFFF"},
           {"GUID"},
       }},
  };
  for (const Case& c : cases) {
    const auto rows = vantrel::InspectorRows(InspectorPage::kPatterns, 0x1F00, c.bytes);
    for (const std::string& r : rows) EXPECT_EQ(r.size(), 80u) << c.what;
    EXPECT_EQ(Words(rows[0]).back(), "Kopfbild") << c.what;
    ASSERT_EQ(c.rows.size(), 7u);
    for (std::size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(Words(rows[i + 1]), c.rows[i]) << c.what << " row " << i + 2;
  }
}

TEST(Inspector, OffsetBinaryAndTextWithBlanksPastTheEnd) {
  const auto full = vantrel::InspectorRows(
      InspectorPage::kValues, 0x1F00,
      std::vector<std::uint8_t>{'A', 'b', 0x01, 0xB3, 0xFE, '9', ' ', 'z', 'n', 'o', 't'});
  EXPECT_EQ(Words(full[0]), (std::vector<std::string>{"Offset", "$00001F00", "=", "7936", "Bits",
                                                      "01000001", "F7", "-", "Seite", "2"}));
  // As the window shows them: control codes and the codes the program font
  // redraws as dots; eight of them.
  EXPECT_EQ(full[1].substr(full[1].find("Text ") + 5),
            std::string("Ab\xFA\xFA\xFE"
                        "9 z") +
                std::string(full[1].size() - full[1].find("Text ") - 13, ' '));
  const auto two =
      vantrel::InspectorRows(InspectorPage::kValues, 5, std::vector<std::uint8_t>{'A', 'B'});
  EXPECT_EQ(two[1].substr(two[1].find("Text ") + 5),
            "AB" + std::string(two[1].size() - two[1].find("Text ") - 7, ' '));
  const auto none = vantrel::InspectorRows(InspectorPage::kPatterns, 0, {});
  EXPECT_EQ(Words(none[0]), (std::vector<std::string>{"Offset", "$00000000", "=", "0", "Bits", "F7",
                                                      "-", "Kopfbild"}));
  EXPECT_EQ(Words(none[6]), (std::vector<std::string>{"Zeichen", "UTF-8", "UTF-16", "LE", "BE"}));
  const auto far = vantrel::InspectorRows(InspectorPage::kValues, std::int64_t{0x123456789AB},
                                          std::vector<std::uint8_t>{0x80});
  EXPECT_EQ(Words(far[0])[1], "$123456789AB");
  EXPECT_EQ(Words(far[0])[3], "1250999896491");
  EXPECT_EQ(Words(far[0])[5], "10000000");
}

TEST(Inspector, F7ShowsThePanelForTheCursorAndBringsTheHeaderBack) {
  std::vector<std::uint8_t> bytes(40000, 0);
  bytes[20001] = 0x34;
  bytes[20002] = 0x12;
  bytes[39999] = 0x7F;
  FileRun r(bytes);
  r.Dev().Keys({keys::kF7});
  r.Dev().Snap();
  // Past the buffer's first stretch, with a typed byte not yet written back.
  r.Dev().Keys(Join({vtest::GoTo("20000"), vtest::Chars("ff")}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kEnd});
  r.Dev().Snap();
  // The second page, following the cursor, and then the header again.
  r.Dev().Keys({keys::kF7});
  r.Dev().Snap();
  r.Dev().Keys({keys::kHome});
  r.Dev().Snap();
  r.Dev().Keys({keys::kF7});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto rows = [&](std::size_t i) {
    std::vector<std::vector<std::string>> w;
    for (int row = 0; row < 8; ++row)
      w.push_back(Words(r.Snap(i).text.at(static_cast<std::size_t>(row))));
    return w;
  };
  EXPECT_EQ(r.Snap(0).text.at(4).find("KOPFBILD"), std::string::npos);
  EXPECT_EQ(rows(0)[0][1], "$00000000");
  EXPECT_EQ(rows(0)[0].back(), "2");  // "F7 - Seite 2"
  // The cursor moved on to 20001 after the typed byte; 34 12 there.
  EXPECT_EQ(rows(1)[0][3], "20001");
  EXPECT_EQ(rows(1)[2][4], "4660");
  EXPECT_EQ(rows(1)[2][9], "13330");
  // One byte before the end: the wider values are blank.
  EXPECT_EQ(rows(2)[0][3], "39999");
  EXPECT_EQ(rows(2)[1][3], "127");
  EXPECT_EQ(rows(2)[2], (std::vector<std::string>{"16", "Bit", "LE", "u", "s", "BE", "u", "s"}));
  // Labels in blue, values in black, on the header's grey.
  EXPECT_EQ(r.session.At(2, 1, 2).attr, 0x71);
  EXPECT_EQ(r.Snap(2).model.At(0, 2, 15).attr, 0x70);
  EXPECT_EQ(rows(3)[0][3], "39999");
  EXPECT_EQ(rows(3)[0].back(), "Kopfbild");
  EXPECT_EQ(rows(3)[6],
            (std::vector<std::string>{"Zeichen", "UTF-8", "U+007F", "UTF-16", "LE", "BE"}));
  EXPECT_EQ(rows(4)[2], (std::vector<std::string>{"Unix", "32", "LE", "1970-01-01", "00:00:00",
                                                  "UTC", "BE", "1970-01-01", "00:00:00", "UTC"}));
  EXPECT_EQ(r.session.At(4, 3, 2).attr, 0x71);
  EXPECT_EQ(r.Snap(4).model.At(0, 3, 15).attr, 0x70);
  EXPECT_EQ(r.Snap(4).text.at(4).find("KOPFBILD"), std::string::npos);
  EXPECT_NE(r.Snap(5).text.at(4).find("KOPFBILD"), std::string::npos);
  EXPECT_EQ(kvtest::Cells(r.Snap(5), 2, 1, 11), " F1 - Hilfe");
  EXPECT_EQ(r.Snap(5).model.At(0, 8, 28).ch, 169);
  // The typed byte reached the file like any other.
  EXPECT_EQ(kvtest::ReadBytes(r.path).at(20000), 0xFF);
}

}  // namespace
