// Keys as the programs read them: a typed character, an extended PC key (a
// scan code, as BIOS reports F1 or the cursor keys) or a mouse event.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <string>
#include <string_view>

namespace textkit {

// A mouse press, wheel turn or drag on a screen cell. Only these become
// keys: releases and moves without a button are dropped where they are
// decoded, so that a click is one key.
struct MouseEvent {
  // kDrag: the pointer came to the cell with the button held.
  enum class Action : std::uint8_t { kPress = 1, kWheelUp = 2, kWheelDown = 3, kDrag = 4 };
  Action action = Action::kPress;
  int button = 1;  // a press or drag: 1 left, 2 middle, 3 right
  int row = 1;     // the screen cell, 1-based
  int col = 1;
  bool shift = false;
  bool alt = false;
  bool ctrl = false;
  int clicks = 1;  // 2: the second press of a double click
  bool operator==(const MouseEvent&) const = default;
};

// Rows and columns beyond this are no cells of any screen: such reports are dropped.
inline constexpr int kMouseMaxCoordinate = 9999;

// One key, or none. Only the three kinds of key can be made, so no value
// can stand for something that is not a key; a screen that wants to tell
// another one something calls it instead.
class Key {
 public:
  constexpr Key() = default;  // no key
  // A typed character, by its code page 437 code.
  static constexpr Key Char(std::uint8_t code) { return Key(Kind::kChar, code); }
  // An extended key, by its PC scan code.
  static constexpr Key Extended(std::uint8_t scan) { return Key(Kind::kExtended, scan); }
  // A mouse key; no key for an event that no screen can have (a cell off
  // every screen, an unknown action, button or click count).
  static Key Mouse(const MouseEvent& e);

  constexpr bool empty() const { return kind_ == Kind::kNone; }
  constexpr void clear() { *this = Key(); }
  constexpr bool IsChar() const { return kind_ == Kind::kChar; }
  constexpr bool IsExtended() const { return kind_ == Kind::kExtended; }
  constexpr bool IsMouse() const { return kind_ == Kind::kMouse; }
  // The character's code or the extended key's scan code; 0 for others.
  constexpr std::uint8_t Code() const { return code_; }
  // The mouse event of a mouse key; a default event for others.
  constexpr const MouseEvent& Event() const { return mouse_; }

  // The key as PC bytes: the character; 0 and the scan code; for a mouse
  // key 0, kMouseScan and the event's fields. What a key echo shows.
  std::string Bytes() const;

  bool operator==(const Key&) const = default;

 private:
  enum class Kind : std::uint8_t { kNone, kChar, kExtended, kMouse };
  constexpr Key(Kind kind, std::uint8_t code) : kind_(kind), code_(code) {}
  Kind kind_ = Kind::kNone;
  std::uint8_t code_ = 0;
  MouseEvent mouse_{};
};

// A key by name for logs and test reports: "char 0x61", "ext 0x3B",
// "mouse 1 button 1 at 5,10 clicks 1", "none".
std::ostream& operator<<(std::ostream& os, const Key& k);

// The row of a screen's key table (rows with a member key) that holds this
// key, or null. Each key stands in a table once at most.
template <class Rows>
auto FindKeyRow(const Rows& rows, const Key& key) -> decltype(&*std::begin(rows)) {
  for (const auto& row : rows)
    if (row.key == key) return &row;
  return nullptr;
}

// The scan code a mouse key shows in its bytes; beyond every PC key's.
inline constexpr int kMouseScan = 0xF0;

// The key code of an extended key by its scan code.
constexpr Key ExtKey(int scan) { return Key::Extended(static_cast<std::uint8_t>(scan)); }

// Whether a key is one typed character, and its code page 437 code (0 for
// any other key).
constexpr bool IsCharKey(const Key& k) { return k.IsChar(); }
constexpr std::uint8_t KeyChar(const Key& k) { return k.IsChar() ? k.Code() : 0; }

// Whether a key is one of the typed characters listed (code page 437).
constexpr bool IsCharOf(const Key& k, std::string_view chars) {
  return k.IsChar() && chars.find(static_cast<char>(k.Code())) != std::string_view::npos;
}

namespace keys {
// The key of one typed character, by its code page 437 code.
constexpr Key Char(char c) { return Key::Char(static_cast<std::uint8_t>(c)); }
inline constexpr Key kEscape = Char('\x1b');
inline constexpr Key kEnter = Char('\r');
inline constexpr Key kTab = Char('\t');
inline constexpr Key kBackspace = Char('\b');
inline constexpr Key kCtrlF = Char('\x06');
inline constexpr Key kF1 = ExtKey(59);
inline constexpr Key kF2 = ExtKey(60);
inline constexpr Key kF3 = ExtKey(61);
inline constexpr Key kF4 = ExtKey(62);
inline constexpr Key kF5 = ExtKey(63);
inline constexpr Key kF6 = ExtKey(64);
inline constexpr Key kF7 = ExtKey(65);
inline constexpr Key kF8 = ExtKey(66);
inline constexpr Key kF9 = ExtKey(67);
inline constexpr Key kF10 = ExtKey(68);
// F11 and F12 are scan codes 133 and 134, with Alt 139 and 140.
inline constexpr Key kF11 = ExtKey(133);
inline constexpr Key kF12 = ExtKey(134);
inline constexpr Key kAltF11 = ExtKey(139);
inline constexpr Key kAltF12 = ExtKey(140);
// Shift+F1-F10 are scan codes 84-93, Shift+F11 and Shift+F12 135 and 136.
inline constexpr Key kShiftF1 = ExtKey(84);
inline constexpr Key kShiftF2 = ExtKey(85);
inline constexpr Key kShiftF3 = ExtKey(86);
inline constexpr Key kShiftF4 = ExtKey(87);
inline constexpr Key kShiftF5 = ExtKey(88);
inline constexpr Key kShiftF6 = ExtKey(89);
inline constexpr Key kShiftF7 = ExtKey(90);
inline constexpr Key kShiftF8 = ExtKey(91);
inline constexpr Key kShiftF9 = ExtKey(92);
inline constexpr Key kShiftF10 = ExtKey(93);
inline constexpr Key kShiftF11 = ExtKey(135);
inline constexpr Key kShiftF12 = ExtKey(136);
// The function keys by number, F1 first: the scan codes above as one table.
inline constexpr std::array<Key, 12> kFunction = {kF1, kF2, kF3, kF4,  kF5,  kF6,
                                                  kF7, kF8, kF9, kF10, kF11, kF12};
inline constexpr std::array<Key, 12> kShiftFunction = {kShiftF1, kShiftF2,  kShiftF3,  kShiftF4,
                                                       kShiftF5, kShiftF6,  kShiftF7,  kShiftF8,
                                                       kShiftF9, kShiftF10, kShiftF11, kShiftF12};
// Alt with a letter, by the letter (either case): the PC's scan codes, the
// rows of the keyboard from Q, A and Z. No key for anything but a letter.
constexpr Key Alt(char letter) {
  constexpr std::string_view kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  constexpr int kFirstScan[] = {16, 30, 44};
  const char lower =
      letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
  for (int row = 0; row < 3; ++row)
    if (const std::size_t at = kRows[row].find(lower);
        at != std::string_view::npos && lower != '\0')
      return ExtKey(kFirstScan[row] + static_cast<int>(at));
  return {};
}
inline constexpr Key kAltQ = Alt('q');
static_assert(kAltQ == ExtKey(16) && Alt('M') == ExtKey(50) && Alt('1').empty());
inline constexpr Key kHome = ExtKey(71);
inline constexpr Key kUp = ExtKey(72);
inline constexpr Key kPgUp = ExtKey(73);
inline constexpr Key kLeft = ExtKey(75);
inline constexpr Key kRight = ExtKey(77);
inline constexpr Key kEnd = ExtKey(79);
inline constexpr Key kDown = ExtKey(80);
inline constexpr Key kPgDn = ExtKey(81);
inline constexpr Key kShiftTab = ExtKey(15);
inline constexpr Key kInsert = ExtKey(82);
inline constexpr Key kDelete = ExtKey(83);
// The cursor block with Shift. The PC gives these no codes of their own, so
// they have codes beyond its own: 0xE0 on.
inline constexpr Key kShiftHome = ExtKey(0xE0);
inline constexpr Key kShiftEnd = ExtKey(0xE1);
inline constexpr Key kShiftUp = ExtKey(0xE2);
inline constexpr Key kShiftDown = ExtKey(0xE3);
inline constexpr Key kShiftLeft = ExtKey(0xE4);
inline constexpr Key kShiftRight = ExtKey(0xE5);
inline constexpr Key kShiftPgUp = ExtKey(0xE6);
inline constexpr Key kShiftPgDn = ExtKey(0xE7);
}  // namespace keys

}  // namespace textkit
