// Key decoding: ncurses answers and raw terminal bytes into PC key codes.
#include "textkit/keydecode.hpp"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace textkit {
namespace {

TermInput Ch(char32_t c) { return {TermInput::Kind::kChar, static_cast<std::uint32_t>(c)}; }
TermInput Code(int c) { return {TermInput::Kind::kKeyCode, static_cast<std::uint32_t>(c)}; }
const TermInput kNothing{};

KeyDecoder Standard() {
  KeyDecoder d;
  d.codes = StandardKeyCodes();
  return d;
}

TEST(KeyDecode, NcursesAnswersBecomePcKeys) {
  struct Case {
    const char* what;
    std::vector<TermInput> in;
    std::vector<Key> out;
  };
  const std::vector<Case> cases = {
      {"F1", {Code(KEY_F(1))}, {keys::kF1}},
      {"F10", {Code(KEY_F(10))}, {keys::kF10}},
      {"Alt+F11 as kf59", {Code(KEY_F(59))}, {keys::kAltF11}},
      {"Alt+F12 as kf60", {Code(KEY_F(60))}, {keys::kAltF12}},
      {"Escape then F11", {Ch(27), Code(KEY_F(11))}, {keys::kAltF11}},
      {"Escape then F12", {Ch(27), Code(KEY_F(12))}, {keys::kAltF12}},
      {"plain F11", {Code(KEY_F(11))}, {ExtKey(133)}},
      {"Shift+F1 to Shift+F12 as kf13-kf24",
       {Code(KEY_F(13)), Code(KEY_F(15)), Code(KEY_F(22)), Code(KEY_F(23)), Code(KEY_F(24))},
       {keys::kShiftF1, keys::kShiftF3, keys::kShiftF10, keys::kShiftF11, keys::kShiftF12}},
      {"Alt+Q as Escape then q or Q",
       {Ch(27), Ch('q'), Ch(27), Ch('Q')},
       {keys::kAltQ, keys::kAltQ}},
      {"q alone", {Ch('q')}, {"q"}},
      {"Escape then Shift+F3", {Ch(27), Code(KEY_F(15))}, {keys::kEscape, keys::kShiftF3}},
      {"lone Escape", {Ch(27), kNothing}, {keys::kEscape}},
      {"Escape then a letter", {Ch(27), Ch('a')}, {keys::kEscape, "a"}},
      {"Escape then F1", {Ch(27), Code(KEY_F(1))}, {keys::kEscape, keys::kF1}},
      {"two Escapes", {Ch(27), Ch(27), kNothing}, {keys::kEscape, keys::kEscape}},
      {"Escape then an unknown code", {Ch(27), Code(KEY_MOUSE)}, {keys::kEscape}},
      {"cursor block",
       {Code(KEY_HOME), Code(KEY_UP), Code(KEY_PPAGE), Code(KEY_LEFT), Code(KEY_RIGHT),
        Code(KEY_END), Code(KEY_DOWN), Code(KEY_NPAGE), Code(KEY_IC), Code(KEY_DC)},
       {keys::kHome, keys::kUp, keys::kPgUp, keys::kLeft, keys::kRight, keys::kEnd, keys::kDown,
        keys::kPgDn, keys::kInsert, keys::kDelete}},
      {"Shift+Tab", {Code(KEY_BTAB)}, {keys::kShiftTab}},
      {"Enter under nonl", {Ch(13)}, {keys::kEnter}},
      {"Backspace: DEL, Ctrl+H, KEY_BACKSPACE",
       {Ch(0x7F), Ch(8), Code(KEY_BACKSPACE)},
       {keys::kBackspace, keys::kBackspace, keys::kBackspace}},
      {"Tab and Ctrl+letters", {Ch(9), Ch(1), Ch(6), Ch(26)}, {"\t", "\x01", "\x06", "\x1a"}},
      {"UTF-8 typing into CP437",
       {Ch(U'ä'), Ch(U'ü'), Ch(U'ñ'), Ch(U'ß')},
       {"\x84", "\x81", "\xa4", "\xe1"}},
      {"a character CP437 lacks is dropped", {Ch(U'€'), Ch(U'x')}, {"x"}},
      {"an unknown key code is dropped", {Code(KEY_MOUSE)}, {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d = Standard();
    std::vector<Key> got;
    for (const TermInput& in : c.in)
      for (Key& k : DecodeInput(d, in)) got.push_back(k);
    EXPECT_EQ(got, c.out) << c.what;
    EXPECT_FALSE(d.escapePending) << c.what;
  }
}

TEST(KeyDecode, ShiftedFunctionKeysHaveThePcScanCodes) {
  const std::vector<Key> shifted = {keys::kShiftF1,  keys::kShiftF2,  keys::kShiftF3,
                                    keys::kShiftF4,  keys::kShiftF5,  keys::kShiftF6,
                                    keys::kShiftF7,  keys::kShiftF8,  keys::kShiftF9,
                                    keys::kShiftF10, keys::kShiftF11, keys::kShiftF12};
  const KeyCodeMap codes = StandardKeyCodes();
  for (int f = 1; f <= 12; ++f) {
    const int scan = f <= 10 ? 83 + f : 124 + f;
    EXPECT_EQ(shifted[static_cast<std::size_t>(f - 1)], ExtKey(scan)) << f;
    EXPECT_EQ(codes.at(KEY_F(12 + f)), ExtKey(scan)) << f;
  }
  EXPECT_EQ(keys::kAltQ, ExtKey(16));
}

TEST(KeyDecode, EscapeWaitsForWhatFollows) {
  KeyDecoder d = Standard();
  EXPECT_TRUE(DecodeInput(d, Ch(27)).empty());
  EXPECT_TRUE(d.escapePending);
  EXPECT_EQ(DecodeInput(d, kNothing), std::vector<Key>{keys::kEscape});
  EXPECT_TRUE(DecodeInput(d, kNothing).empty());
}

TEST(KeyDecode, KeyMapFollowsTheSequencesTheTerminalBinds) {
  // Like TERM=linux: Shift+Tab is bound to an odd code, Home to \e[1~ as
  // KEY_HOME; \e[23;3~ is unbound (screen lacks kf59) and one sequence
  // conflicts with a prefix.
  std::map<std::string, int> bound = {
      {"\x1b[Z", 512}, {"\x1b[1~", KEY_HOME}, {"\x1b[A", KEY_UP}, {"\x1b[24;3~", -1}};
  std::map<std::string, int> defined;
  KeyDecoder d = MakeKeyDecoder(
      [&](const char* s) {
        auto it = bound.find(s);
        return it == bound.end() ? 0 : it->second;
      },
      [&](const char* s, int code) { defined[s] = code; });
  EXPECT_EQ(DecodeInput(d, Code(512)), std::vector<Key>{keys::kShiftTab});
  EXPECT_EQ(DecodeInput(d, Code(KEY_HOME)), std::vector<Key>{keys::kHome});
  EXPECT_EQ(defined.at("\x1b[23;3~"), KEY_F(59));
  EXPECT_EQ(DecodeInput(d, Code(KEY_F(59))), std::vector<Key>{keys::kAltF11});
  EXPECT_EQ(defined.count("\x1b[24;3~"), 0u);  // a conflicting sequence is left alone
  EXPECT_EQ(defined.count("\x1b[Z"), 0u);
  EXPECT_EQ(defined.at("\x1b[4~"), KEY_END);
}

// Only text is pasted: control characters (a pasted Enter, Escape, Ctrl+C)
// and key codes are dropped, a Tab is a blank.
TEST(KeyDecode, PastedAnswers) {
  struct Case {
    TermInput in;
    Key out;
  };
  for (const Case& c : std::vector<Case>{{Ch('4'), "4"},
                                         {Ch(U'\u00e4'), "\x84"},
                                         {Ch(' '), " "},
                                         {Ch('\t'), " "},
                                         {Ch('\r'), ""},
                                         {Ch('\n'), ""},
                                         {Ch(27), ""},
                                         {Ch(3), ""},
                                         {Ch(0x7F), ""},
                                         {Ch(0x85), ""},
                                         {Ch(U'\u20ac'), ""},
                                         {Ch(U'\u263a'), ""},  // CP437 code 1
                                         {Ch(U'\u2302'), ""},  // CP437 code 127
                                         {Code(KEY_UP), ""},
                                         {kNothing, ""}})
    EXPECT_EQ(PastedKey(c.in), c.out) << c.in.value;
}

// The paste's brackets get their own codes, also where the entry binds them
// (the old definition removed first).
TEST(KeyDecode, PasteBracketsAreDefinedWithTheirOwnCodes) {
  std::map<std::string, int> bound = {{"\x1b[200~", 600}};
  std::vector<std::pair<std::string, int>> calls;
  MakeKeyDecoder(
      [&](const char* s) {
        auto it = bound.find(s);
        return it == bound.end() ? 0 : it->second;
      },
      [&](const char* s, int code) {
        if (std::string_view(s).starts_with("\x1b[20") && std::strlen(s) == 6)
          calls.emplace_back(s, code);
      });
  const std::vector<std::pair<std::string, int>> want = {
      {"\x1b[200~", 0}, {"\x1b[200~", kPasteBeginCode}, {"\x1b[201~", kPasteEndCode}};
  EXPECT_EQ(calls, want);
}

TEST(KeyDecode, RawBytesBeforeTheFullScreen) {
  struct Case {
    std::string bytes;
    std::vector<Key> out;
  };
  const std::vector<Case> cases = {
      {"\x1bOP\x1b[21~", {keys::kF1, keys::kF10}},
      {"\x1b[23;3~\x1b[24;3~", {keys::kAltF11, keys::kAltF12}},
      {"\x1b[1;2R\x1bOR", {keys::kShiftF3, keys::kF3}},
      {"\x1b\x1b[23~", {keys::kAltF11}},
      {"\x1b\x1b[A", {keys::kEscape, keys::kUp}},
      {"\x1b[1~\x1b[4~\x1b[H\x1bOF", {keys::kHome, keys::kEnd, keys::kHome, keys::kEnd}},
      {"\x1b[Z\t\r\x7f", {keys::kShiftTab, "\t", "\r", keys::kBackspace}},
      {"\x1b", {keys::kEscape}},
      {"\x1bx", {keys::kEscape, "x"}},
      {"\x1b[1;2P\x1b[1;2R\x1b[1;2S\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~",
       {keys::kShiftF1, keys::kShiftF3, keys::kShiftF4, keys::kShiftF5, keys::kShiftF10,
        keys::kShiftF11, keys::kShiftF12}},
      {"\x1bOR\x1b[1;2R", {keys::kF3, keys::kShiftF3}},
      {"\x1bq\x1bQq", {keys::kAltQ, keys::kAltQ, "q"}},
      {"\x1b[99;9Xa", {"a"}},  // an unknown sequence is skipped whole
      {"\xc3\xa4\xe2\x82\xac\xc3\xb1", {"\x84", "\xa4"}},
  };
  for (const Case& c : cases) {
    std::vector<Key> got;
    for (std::size_t pos = 0; pos < c.bytes.size();) {
      const std::size_t before = pos;
      const Key k = DecodeBytes(c.bytes, pos);
      ASSERT_GT(pos, before);
      if (!k.empty()) got.push_back(k);
    }
    EXPECT_EQ(got, c.out) << testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace textkit
