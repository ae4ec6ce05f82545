// Key decoding: what a terminal sends, turned into the PC key codes the
// programs compare (one character, or byte 0 and a scan code).
//
// Two inputs are decoded. On the full screen the answers of ncurses' wget_wch
// (a character or a key code); the key codes are mapped by the sequences a
// terminal sends for them, so a code that a terminfo entry binds to an odd
// name (the Linux console's Shift+Tab) still finds its key. Before the full
// screen starts, raw bytes from the terminal.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "textkit/console.hpp"

namespace textkit {

// One answer of wget_wch: a typed character, a key code, or nothing within
// the wait.
struct TermInput {
  enum class Kind { kNone, kChar, kKeyCode };
  Kind kind = Kind::kNone;
  std::uint32_t value = 0;  // Unicode character or curses key code
};

// A sequence that terminals send for a key, with the curses code that stands
// for it where the terminfo entry lacks the sequence.
struct KeySequence {
  std::string_view bytes;
  int code;
};
std::span<const KeySequence> KnownKeySequences();

using KeyCodeMap = std::unordered_map<int, Key>;

// The PC keys of the curses constants (KEY_F(1), KEY_HOME, ...).
KeyCodeMap StandardKeyCodes();

struct KeyDecoder {
  KeyCodeMap codes;            // curses key code -> PC key
  bool escapePending = false;  // an Escape waits: F11 or F12 may follow (Meta prefix)
  // A mouse report under way: its form, and the characters after its lead-in.
  enum class MouseForm { kNone, kSgr, kX10 };
  MouseForm mouseForm = MouseForm::kNone;
  std::string mouseBytes;
};

// Builds the decoder of the current terminal: every known sequence is looked
// up (keyDefined answers as ncurses' key_defined: the code, 0 when unbound,
// -1 on a conflict); an unbound one is defined with its own code first.
KeyDecoder MakeKeyDecoder(const std::function<int(const char*)>& keyDefined,
                          const std::function<void(const char*, int)>& defineKey);

// Decodes one input and returns the keys it completes: none, one, or two
// (an Escape that turned out not to prefix F11 or F12, then the new key).
// Kind::kNone (the wait ran out) releases a pending Escape.
std::vector<Key> DecodeInput(KeyDecoder& decoder, const TermInput& in);

// Bracketed paste: the codes the key table gives the paste's brackets
// (ESC [ 200 ~ and ESC [ 201 ~), beyond every code of ncurses' own.
inline constexpr int kPasteBeginCode = 0x7E00;
inline constexpr int kPasteEndCode = 0x7E01;
std::span<const KeySequence> PasteSequences();

// The mouse: the lead-ins of its reports (ESC [ < of the SGR form, ESC [ M
// of the X10 form) get codes of their own as the paste's brackets do; the
// decoder reads the rest of a report from the characters that follow and
// makes it a mouse key (textkit/mouse.hpp).
inline constexpr int kMouseSgrCode = 0x7E02;
inline constexpr int kMouseX10Code = 0x7E03;
std::span<const KeySequence> MouseSequences();

// One answer inside a paste: the key it pastes, or empty. Only text is
// pasted: line ends and other control characters are dropped (a pasted
// Enter, Tab or Escape must not act as a key), a Tab becomes a blank, key
// codes are dropped.
Key PastedKey(const TermInput& in);

// Decodes raw terminal bytes at text[pos], advancing pos past one key: a
// known sequence, one UTF-8 character, or a single byte. A lone ESC at the
// end is Escape. Returns empty for input that makes no PC key (an unknown
// sequence, a character CP437 lacks); pos advances all the same.
Key DecodeBytes(std::string_view text, std::size_t& pos);

}  // namespace textkit
