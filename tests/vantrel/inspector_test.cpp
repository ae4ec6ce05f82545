// The data inspector: its values for byte patterns against values computed
// apart from the program, blanks past the file's end, and F7 on the screen.
#include "vantrel/inspector.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "fixture.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using vtest::FileRun;
using vtest::Join;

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
           {"Float32", "LE", "-nan", "BE", "-nan"},
           {"Float64", "LE", "-nan", "BE", "-nan"},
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
           {"Float32", "LE", "nan", "BE", "6.9055e-41"},
           {"Float64", "LE", "BE"},
       }},
  };
  for (const Case& c : cases) {
    const auto rows = vantrel::InspectorRows(0x1F00, c.bytes);
    for (const std::string& r : rows) EXPECT_EQ(r.size(), 80u) << c.what;
    ASSERT_EQ(c.rows.size(), 7u);
    EXPECT_EQ(Words(rows[1].substr(0, rows[1].find("Text"))), c.rows[0]) << c.what;
    for (std::size_t i = 1; i < c.rows.size(); ++i)
      EXPECT_EQ(Words(rows[i + 1]), c.rows[i]) << c.what << " row " << i + 2;
  }
}

TEST(Inspector, OffsetBinaryAndTextWithBlanksPastTheEnd) {
  const auto full = vantrel::InspectorRows(
      0x1F00, std::vector<std::uint8_t>{'A', 'b', 0x01, 0xB3, 0xFE, '9', ' ', 'z'});
  EXPECT_EQ(Words(full[0]), (std::vector<std::string>{"Offset", "$00001F00", "=", "7936", "Bits",
                                                      "01000001", "F7", "-", "Kopfbild"}));
  // Code page 437 as it stands, but the codes the program font redraws.
  EXPECT_EQ(full[1].substr(full[1].find("Text ") + 5, 8), std::string("Ab\x01\xFA\xFE"
                                                                      "9 z"));
  const auto two = vantrel::InspectorRows(5, std::vector<std::uint8_t>{'A', 'B'});
  EXPECT_EQ(two[1].substr(two[1].find("Text ") + 5),
            "AB" + std::string(two[1].size() - two[1].find("Text ") - 7, ' '));
  const auto none = vantrel::InspectorRows(0, {});
  EXPECT_EQ(Words(none[0]), (std::vector<std::string>{"Offset", "$00000000", "=", "0", "Bits", "F7",
                                                      "-", "Kopfbild"}));
  const auto far =
      vantrel::InspectorRows(std::int64_t{0x123456789AB}, std::vector<std::uint8_t>{0x80});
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
  EXPECT_NE(r.Snap(3).text.at(4).find("KOPFBILD"), std::string::npos);
  EXPECT_EQ(kvtest::Cells(r.Snap(3), 2, 1, 11), " F1 - Hilfe");
  EXPECT_EQ(r.Snap(3).model.At(0, 8, 28).ch, 169);
  // The typed byte reached the file like any other.
  EXPECT_EQ(kvtest::ReadBytes(r.path).at(20000), 0xFF);
}

}  // namespace
