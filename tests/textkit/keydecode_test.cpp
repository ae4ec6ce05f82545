// Key decoding: ncurses answers and raw terminal bytes into PC key codes.
#include "textkit/keydecode.hpp"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "screenread.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/mouse.hpp"

namespace textkit {
namespace {

TermInput Ch(char32_t c) { return {TermInput::Kind::kChar, static_cast<std::uint32_t>(c)}; }
TermInput Code(int c) { return {TermInput::Kind::kKeyCode, static_cast<std::uint32_t>(c)}; }
const TermInput kNothing{};
// The codes the input reader gives the paste's brackets and the mouse's lead-ins.
const int kPasteBeginCode = CursesKeyCode(TermKey::kPasteBegin);
const int kPasteEndCode = CursesKeyCode(TermKey::kPasteEnd);
const int kMouseSgrCode = CursesKeyCode(TermKey::kMouseSgr);
const int kMouseX10Code = CursesKeyCode(TermKey::kMouseX10);

KeyDecoder Standard() {
  KeyDecoder d;
  d.codes = StandardKeyCodes(CursesKeyCode);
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
      {"q alone", {Ch('q')}, {keys::Char('q')}},
      {"Escape then Shift+F3", {Ch(27), Code(KEY_F(15))}, {keys::kEscape, keys::kShiftF3}},
      {"lone Escape", {Ch(27), kNothing}, {keys::kEscape}},
      {"Escape then a letter: Alt with it",
       {Ch(27), Ch('a'), Ch(27), Ch('M')},
       {keys::Alt('a'), keys::Alt('m')}},
      {"Escape then a digit", {Ch(27), Ch('1')}, {keys::kEscape, keys::Char('1')}},
      {"Escape then F1", {Ch(27), Code(KEY_F(1))}, {keys::kEscape, keys::kF1}},
      {"two Escapes", {Ch(27), Ch(27), kNothing}, {keys::kEscape, keys::kEscape}},
      {"Escape then an unknown code", {Ch(27), Code(KEY_MOUSE)}, {keys::kEscape}},
      {"cursor block",
       {Code(KEY_HOME), Code(KEY_UP), Code(KEY_PPAGE), Code(KEY_LEFT), Code(KEY_RIGHT),
        Code(KEY_END), Code(KEY_DOWN), Code(KEY_NPAGE), Code(KEY_IC), Code(KEY_DC)},
       {keys::kHome, keys::kUp, keys::kPgUp, keys::kLeft, keys::kRight, keys::kEnd, keys::kDown,
        keys::kPgDn, keys::kInsert, keys::kDelete}},
      {"Shift+Tab", {Code(KEY_BTAB)}, {keys::kShiftTab}},
      {"cursor block with Shift",
       {Code(KEY_SHOME), Code(KEY_SEND), Code(KEY_SR), Code(KEY_SF), Code(KEY_SLEFT),
        Code(KEY_SRIGHT), Code(KEY_SPREVIOUS), Code(KEY_SNEXT)},
       {keys::kShiftHome, keys::kShiftEnd, keys::kShiftUp, keys::kShiftDown, keys::kShiftLeft,
        keys::kShiftRight, keys::kShiftPgUp, keys::kShiftPgDn}},
      {"Enter under nonl", {Ch(13)}, {keys::kEnter}},
      {"Backspace: DEL, Ctrl+H, KEY_BACKSPACE",
       {Ch(0x7F), Ch(8), Code(KEY_BACKSPACE)},
       {keys::kBackspace, keys::kBackspace, keys::kBackspace}},
      {"Tab and Ctrl+letters",
       {Ch(9), Ch(1), Ch(6), Ch(26)},
       {keys::Char('\t'), keys::Char('\x01'), keys::Char('\x06'), keys::Char('\x1a')}},
      {"UTF-8 typing into CP437",
       {Ch(U'ä'), Ch(U'ü'), Ch(U'ñ'), Ch(U'ß')},
       {keys::Char("ä"_cp[0]), keys::Char("ü"_cp[0]), keys::Char("ñ"_cp[0]),
        keys::Char("ß"_cp[0])}},
      {"a character CP437 lacks is dropped", {Ch(U'€'), Ch(U'x')}, {keys::Char('x')}},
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
  const KeyCodeMap codes = StandardKeyCodes(CursesKeyCode);
  for (int f = 1; f <= 12; ++f) {
    const int scan = f <= 10 ? 83 + f : 124 + f;
    EXPECT_EQ(shifted[static_cast<std::size_t>(f - 1)], ExtKey(scan)) << f;
    EXPECT_EQ(PcKeyOf(codes.at(KEY_F(12 + f))), ExtKey(scan)) << f;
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
      [&](const char* s, int code) { defined[s] = code; }, CursesKeyCode);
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
  for (const Case& c : std::vector<Case>{{Ch('4'), keys::Char('4')},
                                         {Ch(U'\u00e4'), keys::Char("ä"_cp[0])},
                                         {Ch(' '), keys::Char(' ')},
                                         {Ch('\t'), keys::Char(' ')},
                                         {Ch('\r'), Key{}},
                                         {Ch('\n'), Key{}},
                                         {Ch(27), Key{}},
                                         {Ch(3), Key{}},
                                         {Ch(0x7F), Key{}},
                                         {Ch(0x85), Key{}},
                                         {Ch(U'\u20ac'), Key{}},
                                         {Ch(U'\u263a'), Key{}},  // CP437 code 1
                                         {Ch(U'\u2302'), Key{}},  // CP437 code 127
                                         {Code(KEY_UP), Key{}},
                                         {kNothing, Key{}}})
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
      },
      CursesKeyCode);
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
      {"\x1b[Z\t\r\x7f", {keys::kShiftTab, keys::Char('\t'), keys::Char('\r'), keys::kBackspace}},
      {"\x1b", {keys::kEscape}},
      {"\x1bx\x1bZ\x1b"
       "5",
       {keys::Alt('x'), keys::Alt('z'), keys::kEscape, keys::Char('5')}},
      {"\x1b[1;2H\x1b[1;2F\x1b[1;2A\x1b[1;2B\x1b[1;2D\x1b[1;2C\x1b[5;2~\x1b[6;2~",
       {keys::kShiftHome, keys::kShiftEnd, keys::kShiftUp, keys::kShiftDown, keys::kShiftLeft,
        keys::kShiftRight, keys::kShiftPgUp, keys::kShiftPgDn}},
      {"\x1b[1;2P\x1b[1;2R\x1b[1;2S\x1b[15;2~\x1b[21;2~\x1b[23;2~\x1b[24;2~",
       {keys::kShiftF1, keys::kShiftF3, keys::kShiftF4, keys::kShiftF5, keys::kShiftF10,
        keys::kShiftF11, keys::kShiftF12}},
      {"\x1bOR\x1b[1;2R", {keys::kF3, keys::kShiftF3}},
      {"\x1bq\x1bQq", {keys::kAltQ, keys::kAltQ, keys::Char('q')}},
      {"\x1b[99;9Xa", {keys::Char('a')}},  // an unknown sequence is skipped whole
      {"\xc3\xa4\xe2\x82\xac\xc3\xb1", {keys::Char("ä"_cp[0]), keys::Char("ñ"_cp[0])}},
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

// What ncurses answers for a mouse report once the lead-in has its own
// code: the code, then each byte of the rest as a character.
std::vector<TermInput> MouseAnswers(const std::string& bytes) {
  std::vector<TermInput> out;
  std::size_t from = 0;
  if (bytes.starts_with("\x1b[<")) {
    out.push_back(Code(kMouseSgrCode));
    from = 3;
  } else if (bytes.starts_with("\x1b[M")) {
    out.push_back(Code(kMouseX10Code));
    from = 3;
  }
  for (std::size_t i = from; i < bytes.size(); ++i)
    out.push_back(Ch(static_cast<unsigned char>(bytes[i])));
  return out;
}

using kvtest::Click;
using kvtest::Drag;
using kvtest::Wheel;

// Mouse reports, read both ways (raw bytes before the full screen, ncurses'
// answers on it): presses and wheel turns are keys, releases, moves and
// reports out of range are none, and the keys around a report stay whole.
TEST(KeyDecode, MouseReports) {
  using A = MouseEvent::Action;
  auto x10 = [](int b, int x, int y) {
    return std::string("\x1b[M") + static_cast<char>(32 + b) + static_cast<char>(32 + x) +
           static_cast<char>(32 + y);
  };
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<Key> out;
  };
  const std::vector<Case> cases = {
      {"left press", "\x1b[<0;10;5M", {Click(5, 10)}},
      {"middle and right press", "\x1b[<1;2;3M\x1b[<2;4;5M", {Click(3, 2, 2), Click(5, 4, 3)}},
      {"release", "\x1b[<0;10;5m", {}},
      {"wheel up and down",
       "\x1b[<64;3;4M\x1b[<65;3;4M",
       {Wheel(A::kWheelUp, 4, 3), Wheel(A::kWheelDown, 4, 3)}},
      {"Shift press",
       "\x1b[<4;7;8M",
       {MouseKey({.action = A::kPress, .row = 8, .col = 7, .shift = true})}},
      {"Alt and Ctrl press",
       "\x1b[<24;7;8M",
       {MouseKey({.action = A::kPress, .row = 8, .col = 7, .alt = true, .ctrl = true})}},
      {"Ctrl wheel",
       "\x1b[<81;1;2M",
       {MouseKey({.action = A::kWheelDown, .button = 0, .row = 2, .col = 1, .ctrl = true})}},
      {"a drag, a move without a button, a wheel move",
       "\x1b[<32;7;8M\x1b[<34;9;8M\x1b[<35;7;8M\x1b[<96;7;8M",
       {Drag(8, 7), Drag(8, 9, 3)}},
      {"horizontal wheel and extra buttons", "\x1b[<66;1;1M\x1b[<67;1;1M\x1b[<128;1;1M", {}},
      {"column or row 0", "\x1b[<0;0;5M\x1b[<0;5;0M", {}},
      {"beyond the largest cell", "\x1b[<0;10000;5M\x1b[<0;5;10000M", {}},
      {"too many digits", "\x1b[<0;0000001;5M", {}},
      {"far beyond X10's reach", "\x1b[<0;300;250M", {Click(250, 300)}},
      {"too few and too many fields", "\x1b[<0;5M\x1b[<0;1;2;3M\x1b[<;1;1M", {}},
      {"keys around a report", "a\x1b[<0;1;2Mb", {keys::Char('a'), Click(2, 1), keys::Char('b')}},
      {"X10 press", x10(0, 10, 5), {Click(5, 10)}},
      {"X10 release, drag and move",
       x10(3, 10, 5) + x10(32, 10, 5) + x10(35, 10, 5),
       {Drag(5, 10)}},
      {"X10 with a byte out of range, then a wheel turn",  // a fuzz finding's input
       "\x1b[Ma\x1b\x1b" + x10(65, 65, 65),
       {Wheel(A::kWheelDown, 65, 65)}},
      {"X10 wheel",
       x10(64, 1, 1) + x10(65, 2, 2),
       {Wheel(A::kWheelUp, 1, 1), Wheel(A::kWheelDown, 2, 2)}},
  };
  for (const Case& c : cases) {
    std::vector<Key> raw;
    for (std::size_t pos = 0; pos < c.bytes.size();) {
      const std::size_t before = pos;
      const Key k = DecodeBytes(c.bytes, pos);
      ASSERT_GT(pos, before) << c.what;
      if (!k.empty()) raw.push_back(k);
    }
    EXPECT_EQ(raw, c.out) << c.what << " (raw bytes)";
    // The answers of ncurses, a report at a time: split where a lead-in starts.
    KeyDecoder d = Standard();
    std::vector<Key> answered;
    for (std::size_t at = 0; at < c.bytes.size();) {
      std::size_t next = c.bytes.find("\x1b[", at + 1);
      if (next == std::string::npos) next = c.bytes.size();
      const std::string part = c.bytes.substr(at, next - at);
      for (const TermInput& in : MouseAnswers(part))
        for (Key& k : DecodeInput(d, in)) answered.push_back(k);
      at = next;
    }
    EXPECT_EQ(answered, c.out) << c.what << " (ncurses answers)";
    EXPECT_EQ(d.mouseForm, KeyDecoder::MouseForm::kNone) << c.what;
  }
}

// A report cut short by another answer is dropped and the answer counts as
// a key; an Escape before a report is a key of its own.
TEST(KeyDecode, MouseReportCutShort) {
  struct Case {
    const char* what;
    std::vector<TermInput> in;
    std::vector<Key> out;
  };
  const std::vector<Case> cases = {
      {"a key code", {Code(kMouseSgrCode), Ch('1'), Code(KEY_UP)}, {keys::kUp}},
      {"a letter", {Code(kMouseSgrCode), Ch('1'), Ch(';'), Ch('x')}, {keys::Char('x')}},
      {"the wait ran out", {Code(kMouseSgrCode), Ch('1'), kNothing, Ch('2')}, {keys::Char('2')}},
      {"an endless report", std::vector<TermInput>(30, Ch('1')), {}},
      {"Escape first",
       {Ch(27), Code(kMouseSgrCode), Ch('0'), Ch(';'), Ch('3'), Ch(';'), Ch('4'), Ch('M')},
       {keys::kEscape, Click(4, 3)}},
      {"X10 cut short", {Code(kMouseX10Code), Ch('!'), Code(KEY_F(1))}, {keys::kF1}},
  };
  for (Case c : cases) {
    if (std::string_view(c.what) == "an endless report") {
      c.in.insert(c.in.begin(), Code(kMouseSgrCode));
      c.in.push_back(Ch('M'));
      c.in.push_back(Ch('z'));
      c.out = {keys::Char('z')};  // read to its end, and dropped
    }
    KeyDecoder d = Standard();
    std::vector<Key> got;
    for (const TermInput& in : c.in)
      for (Key& k : DecodeInput(d, in)) got.push_back(k);
    EXPECT_EQ(got, c.out) << c.what;
    EXPECT_FALSE(d.escapePending) << c.what;
  }
}

// The lead-ins get their own codes, also where the entry's kmous binds one.
TEST(KeyDecode, MouseLeadInsAreDefinedWithTheirOwnCodes) {
  std::map<std::string, int> bound = {{"\x1b[<", KEY_MOUSE}};
  std::map<std::string, std::vector<int>> calls;
  MakeKeyDecoder(
      [&](const char* s) {
        auto it = bound.find(s);
        return it == bound.end() ? 0 : it->second;
      },
      [&](const char* s, int code) { calls[s].push_back(code); }, CursesKeyCode);
  EXPECT_EQ(calls["\x1b[<"], (std::vector<int>{0, kMouseSgrCode}));
  EXPECT_EQ(calls["\x1b[M"], (std::vector<int>{kMouseX10Code}));
}

TEST(MouseKeys, KeyFormKeepsTheEventAndIsNoOtherKey) {
  const std::vector<MouseEvent> events = {
      {.action = MouseEvent::Action::kPress, .button = 3, .row = 9999, .col = 256, .clicks = 2},
      {.action = MouseEvent::Action::kWheelUp, .button = 0, .row = 1, .col = 80, .shift = true},
      {.action = MouseEvent::Action::kWheelDown,
       .button = 0,
       .row = 300,
       .col = 1,
       .alt = true,
       .ctrl = true},
  };
  for (const MouseEvent& e : events) {
    const Key k = MouseKey(e);
    EXPECT_FALSE(IsCharKey(k));  // never one typed character
    EXPECT_FALSE(k.IsExtended());
    ASSERT_TRUE(AsMouse(k).has_value());
    EXPECT_EQ(*AsMouse(k), e);
  }
  // Nor is an event that no screen can have a mouse key.
  for (const Key& k : {Key{}, keys::Char('a'), keys::kUp, ExtKey(kMouseScan), MouseKey({.row = 0}),
                       MouseKey({.col = 10000}), MouseKey({.clicks = 3})})
    EXPECT_FALSE(AsMouse(k).has_value()) << testing::PrintToString(k);
}

// A second press of the same button on the same row in time is a double
// click; a third starts over.
TEST(MouseKeys, DoubleClicks) {
  using std::chrono::milliseconds;
  const auto t0 = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  struct Press {
    int ms, row, col, button;
    int clicks;
  };
  struct Case {
    const char* what;
    std::vector<Press> presses;
  };
  const std::vector<Case> cases = {
      {"double", {{0, 5, 10, 1, 1}, {399, 5, 30, 1, 2}}},
      {"triple starts over", {{0, 5, 10, 1, 1}, {100, 5, 10, 1, 2}, {200, 5, 10, 1, 1}}},
      {"too slow", {{0, 5, 10, 1, 1}, {401, 5, 10, 1, 1}}},
      {"another row", {{0, 5, 10, 1, 1}, {100, 6, 10, 1, 1}, {200, 6, 10, 1, 2}}},
      {"another button", {{0, 5, 10, 1, 1}, {100, 5, 10, 3, 1}}},
  };
  for (const Case& c : cases) {
    ClickCounter counter;
    for (const Press& p : c.presses) {
      MouseEvent e{.button = p.button, .row = p.row, .col = p.col};
      CountClick(counter, e, t0 + milliseconds(p.ms));
      EXPECT_EQ(e.clicks, p.clicks) << c.what << " at " << p.ms;
    }
  }
  ClickCounter counter;
  MouseEvent first{.row = 2, .col = 2};
  CountClick(counter, first, t0);
  MouseEvent wheel{.action = MouseEvent::Action::kWheelUp, .button = 0, .row = 2, .col = 2};
  CountClick(counter, wheel, t0 + milliseconds(10));
  EXPECT_EQ(wheel.clicks, 1);
  MouseEvent second{.row = 2, .col = 2};
  CountClick(counter, second, t0 + milliseconds(20));
  EXPECT_EQ(second.clicks, 2) << "a wheel turn between the presses";
}

}  // namespace
}  // namespace textkit
