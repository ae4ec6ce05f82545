// Key decoding tables: the sequences that terminals send, the keys they
// stand for and the PC keys of those. No terminal library here: the input
// reader gives each key its ncurses code (CursesKeyCode, term_input.cpp).
#include "textkit/keydecode.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "textkit/cp437.hpp"
#include "textkit/mouse.hpp"

namespace textkit {
namespace {

using K = TermKey;

constexpr KeySequence kSequences[] = {
    // F1-F4: xterm and VTE, rxvt and PuTTY, the Linux console (F1-F5).
    {"\x1bOP", K::kF1},
    {"\x1bOQ", K::kF2},
    {"\x1bOR", K::kF3},
    {"\x1bOS", K::kF4},
    {"\x1b[11~", K::kF1},
    {"\x1b[12~", K::kF2},
    {"\x1b[13~", K::kF3},
    {"\x1b[14~", K::kF4},
    {"\x1b[[A", K::kF1},
    {"\x1b[[B", K::kF2},
    {"\x1b[[C", K::kF3},
    {"\x1b[[D", K::kF4},
    {"\x1b[[E", K::kF5},
    {"\x1b[15~", K::kF5},
    {"\x1b[17~", K::kF6},
    {"\x1b[18~", K::kF7},
    {"\x1b[19~", K::kF8},
    {"\x1b[20~", K::kF9},
    {"\x1b[21~", K::kF10},
    {"\x1b[23~", K::kF11},
    {"\x1b[24~", K::kF12},
    {"\x1b[23;3~", K::kAltF11},
    {"\x1b[24;3~", K::kAltF12},
    // Shift+F1-F12 as xterm and VTE send them (F13-F24 in terminfo).
    {"\x1b[1;2P", K::kShiftF1},
    {"\x1b[1;2Q", K::kShiftF2},
    {"\x1b[1;2R", K::kShiftF3},
    {"\x1b[1;2S", K::kShiftF4},
    {"\x1b[15;2~", K::kShiftF5},
    {"\x1b[17;2~", K::kShiftF6},
    {"\x1b[18;2~", K::kShiftF7},
    {"\x1b[19;2~", K::kShiftF8},
    {"\x1b[20;2~", K::kShiftF9},
    {"\x1b[21;2~", K::kShiftF10},
    {"\x1b[23;2~", K::kShiftF11},
    {"\x1b[24;2~", K::kShiftF12},
    // Cursor keys, normal and application mode.
    {"\x1b[A", K::kUp},
    {"\x1b[B", K::kDown},
    {"\x1b[C", K::kRight},
    {"\x1b[D", K::kLeft},
    {"\x1bOA", K::kUp},
    {"\x1bOB", K::kDown},
    {"\x1bOC", K::kRight},
    {"\x1bOD", K::kLeft},
    // Home and End: xterm, its keypad mode, tmux and screen, rxvt.
    {"\x1b[H", K::kHome},
    {"\x1b[F", K::kEnd},
    {"\x1bOH", K::kHome},
    {"\x1bOF", K::kEnd},
    {"\x1b[1~", K::kHome},
    {"\x1b[4~", K::kEnd},
    {"\x1b[7~", K::kHome},
    {"\x1b[8~", K::kEnd},
    // The editing block.
    {"\x1b[2~", K::kInsert},
    {"\x1b[3~", K::kDelete},
    {"\x1b[5~", K::kPgUp},
    {"\x1b[6~", K::kPgDn},
    {"\x1b[Z", K::kShiftTab},
    // The keypad with Num Lock off in application mode.
    {"\x1bOw", K::kHome},
    {"\x1bOq", K::kEnd},
    {"\x1bOy", K::kPgUp},
    {"\x1bOs", K::kPgDn},
    {"\x1bOp", K::kInsert},
    {"\x1bOn", K::kDelete},
    // The cursor block with Shift, as xterm, VTE and tmux send it.
    {"\x1b[1;2H", K::kShiftHome},
    {"\x1b[1;2F", K::kShiftEnd},
    {"\x1b[1;2A", K::kShiftUp},
    {"\x1b[1;2B", K::kShiftDown},
    {"\x1b[1;2D", K::kShiftLeft},
    {"\x1b[1;2C", K::kShiftRight},
    {"\x1b[5;2~", K::kShiftPgUp},
    {"\x1b[6;2~", K::kShiftPgDn},
};

// The PC key of every key the tables name, in TermKey's order.
const std::array<Key, kTermKeyCount>& PcKeys() {
  static const std::array<Key, kTermKeyCount> table = [] {
    std::array<Key, kTermKeyCount> t;
    const auto set = [&t](TermKey k, const Key& pc) { t[static_cast<std::size_t>(k)] = pc; };
    for (std::size_t f = 0; f < keys::kFunction.size(); ++f) {
      set(static_cast<TermKey>(static_cast<std::size_t>(K::kF1) + f), keys::kFunction[f]);
      set(static_cast<TermKey>(static_cast<std::size_t>(K::kShiftF1) + f), keys::kShiftFunction[f]);
    }
    set(K::kAltF11, keys::kAltF11);
    set(K::kAltF12, keys::kAltF12);
    set(K::kHome, keys::kHome);
    set(K::kEnd, keys::kEnd);
    set(K::kUp, keys::kUp);
    set(K::kDown, keys::kDown);
    set(K::kLeft, keys::kLeft);
    set(K::kRight, keys::kRight);
    set(K::kPgUp, keys::kPgUp);
    set(K::kPgDn, keys::kPgDn);
    set(K::kInsert, keys::kInsert);
    set(K::kDelete, keys::kDelete);
    set(K::kShiftTab, keys::kShiftTab);
    set(K::kBackspace, keys::kBackspace);
    set(K::kEnter, keys::kEnter);
    set(K::kKeypadHome, keys::kHome);
    set(K::kKeypadPgUp, keys::kPgUp);
    set(K::kKeypadEnd, keys::kEnd);
    set(K::kKeypadPgDn, keys::kPgDn);
    set(K::kShiftHome, keys::kShiftHome);
    set(K::kShiftEnd, keys::kShiftEnd);
    set(K::kShiftUp, keys::kShiftUp);
    set(K::kShiftDown, keys::kShiftDown);
    set(K::kShiftLeft, keys::kShiftLeft);
    set(K::kShiftRight, keys::kShiftRight);
    set(K::kShiftPgUp, keys::kShiftPgUp);
    set(K::kShiftPgDn, keys::kShiftPgDn);
    return t;  // the paste's brackets and the mouse's lead-ins stay empty
  }();
  return table;
}

// The PC key of a typed character; empty when CP437 lacks it.
Key CharKey(char32_t c) {
  if (c == 0x7F || c == 8) return keys::kBackspace;  // the Backspace key sends DEL
  if (c < 0x80) return Key::Char(static_cast<std::uint8_t>(c));
  const int code = UnicodeToCp437(c);
  if (code < 0) return {};
  return Key::Char(static_cast<std::uint8_t>(code));
}

// Alt with a letter comes as Escape then the letter from terminals whose Alt
// key sends the Meta prefix. No key for any other key after Escape.
Key AltOf(const Key& key) {
  if (!IsCharKey(key)) return {};
  return keys::Alt(static_cast<char>(KeyChar(key)));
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

const Key& PcKeyOf(TermKey key) { return PcKeys()[static_cast<std::size_t>(key)]; }

std::span<const KeySequence> KnownKeySequences() { return kSequences; }

std::span<const KeySequence> MouseSequences() {
  static constexpr KeySequence kMouse[] = {{"\x1b[<", K::kMouseSgr}, {"\x1b[M", K::kMouseX10}};
  return kMouse;
}

std::span<const KeySequence> PasteSequences() {
  static constexpr KeySequence kPaste[] = {{"\x1b[200~", K::kPasteBegin},
                                           {"\x1b[201~", K::kPasteEnd}};
  return kPaste;
}

Key PastedKey(const TermInput& in) {
  if (in.kind != TermInput::Kind::kChar) return {};
  if (in.value == '\t') return keys::Char(' ');
  if (in.value < 0x20 || in.value == 0x7F || (in.value >= 0x80 && in.value < 0xA0)) return {};
  // Glyphs such as ☺ stand for CP437 control codes: no text either.
  Key key = CharKey(static_cast<char32_t>(in.value));
  if (IsCharKey(key) && (KeyChar(key) < 0x20 || KeyChar(key) == 0x7F)) return {};
  return key;
}

KeyCodeMap StandardKeyCodes(const KeyCodeOf& codeOf) {
  KeyCodeMap m;
  for (int k = 0; k < kTermKeyCount; ++k)
    m[codeOf(static_cast<TermKey>(k))] = static_cast<TermKey>(k);
  return m;
}

KeyDecoder MakeKeyDecoder(const std::function<int(const char*)>& keyDefined,
                          const std::function<void(const char*, int)>& defineKey,
                          const KeyCodeOf& codeOf) {
  KeyDecoder d;
  d.codes = StandardKeyCodes(codeOf);
  for (const KeySequence& s : kSequences) {
    const std::string bytes(s.bytes);
    int code = keyDefined(bytes.c_str());
    if (code == 0) {
      code = codeOf(s.key);
      defineKey(bytes.c_str(), code);
    }
    if (code > 0) d.codes[code] = s.key;
  }
  // The paste's brackets and the mouse's lead-ins get codes of their own,
  // whatever the entry says (kmous would make ncurses read the reports).
  std::vector<KeySequence> own(PasteSequences().begin(), PasteSequences().end());
  own.insert(own.end(), MouseSequences().begin(), MouseSequences().end());
  for (const KeySequence& s : own) {
    const std::string bytes(s.bytes);
    if (keyDefined(bytes.c_str()) != 0) defineKey(bytes.c_str(), 0);
    defineKey(bytes.c_str(), codeOf(s.key));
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
      const auto it = d.codes.find(static_cast<int>(in.value));
      if (it == d.codes.end()) break;
      if (it->second == K::kMouseSgr || it->second == K::kMouseX10) {
        d.mouseForm =
            it->second == K::kMouseSgr ? KeyDecoder::MouseForm::kSgr : KeyDecoder::MouseForm::kX10;
        break;
      }
      key = PcKeyOf(it->second);
      break;
    }
  }
  if (!d.escapePending) return key.empty() ? std::vector<Key>{} : std::vector<Key>{key};
  d.escapePending = false;
  if (key == keys::kF11) return {keys::kAltF11};
  if (key == keys::kF12) return {keys::kAltF12};
  if (const Key alt = AltOf(key); !alt.empty()) return {alt};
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
      return PcKeyOf(best->key);
    }
    // Escape then a known sequence: the Meta prefix, for F11 and F12 only.
    std::size_t after = pos + 1;
    if (after < text.size() && text[after] == '\x1b') {
      const Key next = DecodeBytes(text, after);
      if (next == keys::kF11 || next == keys::kF12) {
        pos = after;
        return next == keys::kF11 ? keys::kAltF11 : keys::kAltF12;
      }
    }
    if (pos + 1 < text.size())
      if (const Key alt = AltOf(keys::Char(text[pos + 1])); !alt.empty()) {
        pos += 2;
        return alt;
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
