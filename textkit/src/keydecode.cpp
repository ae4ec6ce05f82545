// Key decoding tables: the curses constants, the sequences that terminals
// send, and the PC keys both stand for.
#include "textkit/keydecode.hpp"

#include <curses.h>

#include <algorithm>
#include <optional>

#include "textkit/cp437.hpp"
#include "textkit/mouse.hpp"

namespace textkit {
namespace {

// Scan codes of F11 and F12; with Alt they are 139 and 140.
constexpr int kScanF11 = 133;
constexpr int kScanF12 = 134;
// Shift+F1-F10 are 84-93, Shift+F11 and Shift+F12 135 and 136.
constexpr int kScanShiftF1 = 84;
constexpr int kScanShiftF11 = 135;
// Shifted function keys are F13-F24 in the terminfo numbering.
constexpr int kCodeShiftF1 = KEY_F(13);

// Alt+F11 and Alt+F12 are F59 and F60 in the terminfo numbering (F49-F60: Alt).
constexpr int kCodeAltF11 = KEY_F(59);
constexpr int kCodeAltF12 = KEY_F(60);

constexpr KeySequence kSequences[] = {
    // F1-F4: xterm and VTE, rxvt and PuTTY, the Linux console (F1-F5).
    {"\x1bOP", KEY_F(1)},
    {"\x1bOQ", KEY_F(2)},
    {"\x1bOR", KEY_F(3)},
    {"\x1bOS", KEY_F(4)},
    {"\x1b[11~", KEY_F(1)},
    {"\x1b[12~", KEY_F(2)},
    {"\x1b[13~", KEY_F(3)},
    {"\x1b[14~", KEY_F(4)},
    {"\x1b[[A", KEY_F(1)},
    {"\x1b[[B", KEY_F(2)},
    {"\x1b[[C", KEY_F(3)},
    {"\x1b[[D", KEY_F(4)},
    {"\x1b[[E", KEY_F(5)},
    {"\x1b[15~", KEY_F(5)},
    {"\x1b[17~", KEY_F(6)},
    {"\x1b[18~", KEY_F(7)},
    {"\x1b[19~", KEY_F(8)},
    {"\x1b[20~", KEY_F(9)},
    {"\x1b[21~", KEY_F(10)},
    {"\x1b[23~", KEY_F(11)},
    {"\x1b[24~", KEY_F(12)},
    {"\x1b[23;3~", kCodeAltF11},
    {"\x1b[24;3~", kCodeAltF12},
    // Shift+F1-F12 as xterm and VTE send them (F13-F24 in terminfo).
    {"\x1b[1;2P", KEY_F(13)},
    {"\x1b[1;2Q", KEY_F(14)},
    {"\x1b[1;2R", KEY_F(15)},
    {"\x1b[1;2S", KEY_F(16)},
    {"\x1b[15;2~", KEY_F(17)},
    {"\x1b[17;2~", KEY_F(18)},
    {"\x1b[18;2~", KEY_F(19)},
    {"\x1b[19;2~", KEY_F(20)},
    {"\x1b[20;2~", KEY_F(21)},
    {"\x1b[21;2~", KEY_F(22)},
    {"\x1b[23;2~", KEY_F(23)},
    {"\x1b[24;2~", KEY_F(24)},
    // Cursor keys, normal and application mode.
    {"\x1b[A", KEY_UP},
    {"\x1b[B", KEY_DOWN},
    {"\x1b[C", KEY_RIGHT},
    {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},
    {"\x1bOB", KEY_DOWN},
    {"\x1bOC", KEY_RIGHT},
    {"\x1bOD", KEY_LEFT},
    // Home and End: xterm, its keypad mode, tmux and screen, rxvt.
    {"\x1b[H", KEY_HOME},
    {"\x1b[F", KEY_END},
    {"\x1bOH", KEY_HOME},
    {"\x1bOF", KEY_END},
    {"\x1b[1~", KEY_HOME},
    {"\x1b[4~", KEY_END},
    {"\x1b[7~", KEY_HOME},
    {"\x1b[8~", KEY_END},
    // The editing block.
    {"\x1b[2~", KEY_IC},
    {"\x1b[3~", KEY_DC},
    {"\x1b[5~", KEY_PPAGE},
    {"\x1b[6~", KEY_NPAGE},
    {"\x1b[Z", KEY_BTAB},
    // The keypad with Num Lock off in application mode.
    {"\x1bOw", KEY_HOME},
    {"\x1bOq", KEY_END},
    {"\x1bOy", KEY_PPAGE},
    {"\x1bOs", KEY_NPAGE},
    {"\x1bOp", KEY_IC},
    {"\x1bOn", KEY_DC},
};

// The PC key of a typed character; empty when CP437 lacks it.
Key CharKey(char32_t c) {
  if (c == 0x7F || c == 8) return keys::kBackspace;  // the Backspace key sends DEL
  if (c < 0x80) return Key(1, static_cast<char>(c));
  const int code = UnicodeToCp437(c);
  if (code < 0) return {};
  return Key(1, static_cast<char>(static_cast<unsigned char>(code)));
}

// Alt+Q comes as Escape then q from terminals whose Alt key sends the Meta
// prefix; it is the only Alt+letter a program asks for.
bool IsQ(const Key& key) { return key == "q" || key == "Q"; }

// The standard map, built once: it is a constant table, looked up for every
// sequence that DecodeBytes finds.
const KeyCodeMap& StandardCodes() {
  static const KeyCodeMap codes = StandardKeyCodes();
  return codes;
}

// The characters after a mouse report's lead-in. The key it completes, none
// while it goes on, or nullopt when the answer cannot belong to it: the
// report is dropped then and the answer decoded as usual.
constexpr std::size_t kMaxSgrParams = 20;  // "b;x;y", each of at most five digits
std::optional<std::vector<Key>> ContinueMouse(KeyDecoder& d, const TermInput& in) {
  using Form = KeyDecoder::MouseForm;
  const Form form = d.mouseForm;
  const auto done = [&d](std::optional<MouseEvent> e) {
    d.mouseForm = Form::kNone;
    d.mouseBytes.clear();
    return e ? std::vector<Key>{MouseKey(*e)} : std::vector<Key>{};
  };
  if (in.kind == TermInput::Kind::kChar && in.value < 0x100) {
    const auto c = static_cast<char>(in.value);
    if (form == Form::kX10) {
      d.mouseBytes.push_back(c);
      if (d.mouseBytes.size() < 3) return std::vector<Key>{};
      const auto at = [&d](std::size_t i) { return static_cast<unsigned char>(d.mouseBytes[i]); };
      return done(DecodeX10Mouse(at(0), at(1), at(2)));
    }
    if (c == 'M' || c == 'm') return done(DecodeSgrMouse(d.mouseBytes, c));
    if ((c >= '0' && c <= '9') || c == ';') {
      // Longer than any report: read to its end all the same, and drop it.
      if (d.mouseBytes.size() < kMaxSgrParams)
        d.mouseBytes.push_back(c);
      else
        d.mouseBytes.back() = '?';
      return std::vector<Key>{};
    }
  }
  done(std::nullopt);
  return std::nullopt;
}

// A whole mouse report at text[pos]: its key (empty for a report that makes
// none), pos past it; nullopt when no complete report stands there.
std::optional<Key> DecodeMouseBytes(std::string_view text, std::size_t& pos) {
  const std::string_view rest = text.substr(pos);
  if (rest.starts_with("\x1b[M") && rest.size() >= 6) {
    pos += 6;
    const auto at = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
    const std::optional<MouseEvent> e = DecodeX10Mouse(at(3), at(4), at(5));
    return e ? MouseKey(*e) : Key{};
  }
  if (!rest.starts_with("\x1b[<")) return std::nullopt;
  const std::size_t end = rest.find_first_not_of("0123456789;", 3);
  if (end == std::string_view::npos || (rest[end] != 'M' && rest[end] != 'm')) return std::nullopt;
  pos += end + 1;
  const std::optional<MouseEvent> e = DecodeSgrMouse(rest.substr(3, end - 3), rest[end]);
  return e ? MouseKey(*e) : Key{};
}

}  // namespace

std::span<const KeySequence> KnownKeySequences() { return kSequences; }

std::span<const KeySequence> MouseSequences() {
  static constexpr KeySequence kMouse[] = {{"\x1b[<", kMouseSgrCode}, {"\x1b[M", kMouseX10Code}};
  return kMouse;
}

std::span<const KeySequence> PasteSequences() {
  static constexpr KeySequence kPaste[] = {{"\x1b[200~", kPasteBeginCode},
                                           {"\x1b[201~", kPasteEndCode}};
  return kPaste;
}

Key PastedKey(const TermInput& in) {
  if (in.kind != TermInput::Kind::kChar) return {};
  if (in.value == '\t') return Key(1, ' ');
  if (in.value < 0x20 || in.value == 0x7F || (in.value >= 0x80 && in.value < 0xA0)) return {};
  // Glyphs such as ☺ stand for CP437 control codes: no text either.
  Key key = CharKey(static_cast<char32_t>(in.value));
  if (key.size() == 1 && (static_cast<unsigned char>(key[0]) < 0x20 || key[0] == 0x7F)) return {};
  return key;
}

KeyCodeMap StandardKeyCodes() {
  KeyCodeMap m;
  for (int f = 1; f <= 10; ++f) m[KEY_F(f)] = ExtKey(58 + f);
  m[KEY_F(11)] = ExtKey(kScanF11);
  m[KEY_F(12)] = ExtKey(kScanF12);
  for (int f = 0; f < 10; ++f) m[kCodeShiftF1 + f] = ExtKey(kScanShiftF1 + f);
  m[kCodeShiftF1 + 10] = ExtKey(kScanShiftF11);
  m[kCodeShiftF1 + 11] = ExtKey(kScanShiftF11 + 1);
  m[kCodeAltF11] = keys::kAltF11;
  m[kCodeAltF12] = keys::kAltF12;
  m[KEY_HOME] = keys::kHome;
  m[KEY_END] = keys::kEnd;
  m[KEY_UP] = keys::kUp;
  m[KEY_DOWN] = keys::kDown;
  m[KEY_LEFT] = keys::kLeft;
  m[KEY_RIGHT] = keys::kRight;
  m[KEY_PPAGE] = keys::kPgUp;
  m[KEY_NPAGE] = keys::kPgDn;
  m[KEY_IC] = keys::kInsert;
  m[KEY_DC] = keys::kDelete;
  m[KEY_BTAB] = keys::kShiftTab;
  m[KEY_BACKSPACE] = keys::kBackspace;
  m[KEY_ENTER] = keys::kEnter;
  // The keypad's corners with Num Lock off.
  m[KEY_A1] = keys::kHome;
  m[KEY_A3] = keys::kPgUp;
  m[KEY_C1] = keys::kEnd;
  m[KEY_C3] = keys::kPgDn;
  return m;
}

KeyDecoder MakeKeyDecoder(const std::function<int(const char*)>& keyDefined,
                          const std::function<void(const char*, int)>& defineKey) {
  KeyDecoder d;
  d.codes = StandardKeyCodes();
  const KeyCodeMap standard = d.codes;
  for (const KeySequence& s : kSequences) {
    const std::string bytes(s.bytes);
    int code = keyDefined(bytes.c_str());
    if (code == 0) {
      defineKey(bytes.c_str(), s.code);
      code = s.code;
    }
    if (code > 0) d.codes[code] = standard.at(s.code);
  }
  // The paste's brackets and the mouse's lead-ins get codes of their own,
  // whatever the entry says (kmous would make ncurses read the reports).
  std::vector<KeySequence> own(PasteSequences().begin(), PasteSequences().end());
  own.insert(own.end(), MouseSequences().begin(), MouseSequences().end());
  for (const KeySequence& s : own) {
    const std::string bytes(s.bytes);
    if (keyDefined(bytes.c_str()) != 0) defineKey(bytes.c_str(), 0);
    defineKey(bytes.c_str(), s.code);
  }
  return d;
}

std::vector<Key> DecodeInput(KeyDecoder& d, const TermInput& in) {
  if (d.mouseForm != KeyDecoder::MouseForm::kNone)
    if (std::optional<std::vector<Key>> mouse = ContinueMouse(d, in)) return *mouse;
  Key key;
  switch (in.kind) {
    case TermInput::Kind::kNone:
      break;
    case TermInput::Kind::kChar:
      if (in.value == 27) {
        // A second Escape releases the first and waits in its place.
        const bool released = d.escapePending;
        d.escapePending = true;
        return released ? std::vector<Key>{keys::kEscape} : std::vector<Key>{};
      }
      key = CharKey(static_cast<char32_t>(in.value));
      break;
    case TermInput::Kind::kKeyCode: {
      if (in.value == kMouseSgrCode || in.value == kMouseX10Code) {
        d.mouseForm =
            in.value == kMouseSgrCode ? KeyDecoder::MouseForm::kSgr : KeyDecoder::MouseForm::kX10;
        break;
      }
      auto it = d.codes.find(static_cast<int>(in.value));
      if (it != d.codes.end()) key = it->second;
      break;
    }
  }
  if (!d.escapePending) return key.empty() ? std::vector<Key>{} : std::vector<Key>{key};
  d.escapePending = false;
  if (key == ExtKey(kScanF11)) return {keys::kAltF11};
  if (key == ExtKey(kScanF12)) return {keys::kAltF12};
  if (IsQ(key)) return {keys::kAltQ};
  if (key.empty()) return {keys::kEscape};
  return {keys::kEscape, key};
}

Key DecodeBytes(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return {};
  if (text[pos] == '\x1b') {
    if (std::optional<Key> mouse = DecodeMouseBytes(text, pos)) return *mouse;
    // The longest known sequence wins (ESC [ 2 3 ; 3 ~ over ESC [ 2 ...).
    const KeySequence* best = nullptr;
    for (const KeySequence& s : kSequences)
      if (text.substr(pos, s.bytes.size()) == s.bytes &&
          (!best || s.bytes.size() > best->bytes.size()))
        best = &s;
    if (best) {
      pos += best->bytes.size();
      return StandardCodes().at(best->code);
    }
    // Escape then a known sequence: the Meta prefix, for F11 and F12 only.
    std::size_t after = pos + 1;
    if (after < text.size() && text[after] == '\x1b') {
      const Key next = DecodeBytes(text, after);
      if (next == ExtKey(kScanF11) || next == ExtKey(kScanF12)) {
        pos = after;
        return next == ExtKey(kScanF11) ? keys::kAltF11 : keys::kAltF12;
      }
    }
    if (pos + 1 < text.size() && IsQ(Key(1, text[pos + 1]))) {
      pos += 2;
      return keys::kAltQ;
    }
    // An unknown CSI or SS3 sequence is skipped whole; anything else after
    // ESC is a key of its own.
    if (pos + 1 < text.size() && (text[pos + 1] == '[' || text[pos + 1] == 'O')) {
      std::size_t end = pos + 2;
      if (text[pos + 1] == '[')
        while (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x20 &&
               static_cast<unsigned char>(text[end]) < 0x40)
          ++end;
      pos = std::min(end + 1, text.size());
      return {};
    }
    ++pos;
    return keys::kEscape;
  }
  const char32_t c = DecodeUtf8(text, pos);
  if (c == 0xFFFD) return {};
  return CharKey(c);
}

}  // namespace textkit
