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

// The keys the tables name, whatever code the terminal library gives them.
// Only the input reader knows ncurses' codes (CursesKeyCode below); the
// tables and the decoder name keys by these.
enum class TermKey : std::uint8_t {
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kShiftF1,
  kShiftF2,
  kShiftF3,
  kShiftF4,
  kShiftF5,
  kShiftF6,
  kShiftF7,
  kShiftF8,
  kShiftF9,
  kShiftF10,
  kShiftF11,
  kShiftF12,
  kAltF11,
  kAltF12,
  kHome,
  kEnd,
  kUp,
  kDown,
  kLeft,
  kRight,
  kPgUp,
  kPgDn,
  kInsert,
  kDelete,
  kShiftTab,
  kBackspace,
  kEnter,
  // The keypad's corners with Num Lock off (terminfo's ka1 ka3 kc1 kc3).
  kKeypadHome,
  kKeypadPgUp,
  kKeypadEnd,
  kKeypadPgDn,
  kShiftHome,
  kShiftEnd,
  kShiftUp,
  kShiftDown,
  kShiftLeft,
  kShiftRight,
  kShiftPgUp,
  kShiftPgDn,
  // No keys of their own: the brackets of a paste (ESC [ 200 ~, ESC [ 201 ~)
  // and the lead-ins of a mouse report (ESC [ < of the SGR form, ESC [ M of
  // the X10 form), after which the decoder reads the rest of the report.
  kPasteBegin,
  kPasteEnd,
  kMouseSgr,
  kMouseX10,
};
inline constexpr int kTermKeyCount = static_cast<int>(TermKey::kMouseX10) + 1;

// The PC key of a key the tables name; empty for the paste's brackets and
// the mouse's lead-ins.
const Key& PcKeyOf(TermKey key);

// ncurses' code of a key: KEY_F(1), KEY_HOME, ...; for the paste's brackets
// and the mouse's lead-ins codes of our own beyond every code of ncurses'.
// Defined with the input reader (term_input.cpp), the one file of the key
// side that includes curses.h.
int CursesKeyCode(TermKey key);

// One answer of wget_wch: a typed character, a key code, or nothing within
// the wait.
struct TermInput {
  enum class Kind { kNone, kChar, kKeyCode };
  Kind kind = Kind::kNone;
  std::uint32_t value = 0;  // Unicode character or the terminal library's key code
};

// A sequence that terminals send for a key, with the key it stands for where
// the terminfo entry lacks the sequence.
struct KeySequence {
  std::string_view bytes;
  TermKey key;
};
std::span<const KeySequence> KnownKeySequences();

// The terminal library's key code of each key (CursesKeyCode on the full
// screen).
using KeyCodeOf = std::function<int(TermKey)>;
using KeyCodeMap = std::unordered_map<int, TermKey>;

// Every key by its standard code (KEY_F(1), KEY_HOME, ... under ncurses).
KeyCodeMap StandardKeyCodes(const KeyCodeOf& codeOf);

struct KeyDecoder {
  KeyCodeMap codes;            // the terminal library's key code -> key
  bool escapePending = false;  // an Escape waits: F11 or F12 may follow (Meta prefix)
  // A mouse report under way: its form, and the characters after its lead-in.
  enum class MouseForm { kNone, kSgr, kX10 };
  MouseForm mouseForm = MouseForm::kNone;
  std::string mouseBytes;
};

// Builds the decoder of the current terminal: every known sequence is looked
// up (keyDefined answers as ncurses' key_defined: the code, 0 when unbound,
// -1 on a conflict); an unbound one is defined with its key's code first.
KeyDecoder MakeKeyDecoder(const std::function<int(const char*)>& keyDefined,
                          const std::function<void(const char*, int)>& defineKey,
                          const KeyCodeOf& codeOf);

// Decodes one input and returns the keys it completes: none, one, or two
// (an Escape that turned out not to prefix F11 or F12, then the new key).
// Kind::kNone (the wait ran out) releases a pending Escape.
std::vector<Key> DecodeInput(KeyDecoder& decoder, const TermInput& in);

// Bracketed paste: the paste's brackets, defined with their own codes
// whatever the terminfo entry says.
std::span<const KeySequence> PasteSequences();

// The mouse: the lead-ins of its reports, defined with their own codes as
// the paste's brackets are (kmous would make ncurses read the reports); the
// decoder reads the rest of a report from the characters that follow and
// makes it a mouse key (textkit/mouse.hpp).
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
