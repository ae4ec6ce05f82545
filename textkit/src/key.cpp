// The mouse key's checks and the PC bytes of every key.
#include "textkit/key.hpp"

#include <cstdio>
#include <ostream>

namespace textkit {
namespace {

enum Mods : std::uint8_t { kShift = 1, kAlt = 2, kCtrl = 4 };

bool IsScreenEvent(const MouseEvent& e) {
  const auto action = static_cast<int>(e.action);
  return action >= 1 && action <= 4 && e.button >= 0 && e.button <= 3 && e.clicks >= 1 &&
         e.clicks <= 2 && e.row >= 1 && e.col >= 1 && e.row <= kMouseMaxCoordinate &&
         e.col <= kMouseMaxCoordinate;
}

}  // namespace

Key Key::Mouse(const MouseEvent& e) {
  if (!IsScreenEvent(e)) return {};
  Key k(Kind::kMouse, 0);
  k.mouse_ = e;
  return k;
}

std::string Key::Bytes() const {
  switch (kind_) {
    case Kind::kNone:
      return {};
    case Kind::kChar:
      return std::string(1, static_cast<char>(code_));
    case Kind::kExtended:
      return {'\0', static_cast<char>(code_)};
    case Kind::kMouse:
      break;
  }
  const MouseEvent& e = mouse_;
  const int mods = (e.shift ? kShift : 0) | (e.alt ? kAlt : 0) | (e.ctrl ? kCtrl : 0);
  const int bytes[] = {0,           kMouseScan,   static_cast<int>(e.action),
                       e.button,    mods,         e.clicks,
                       e.row >> 8,  e.row & 0xFF, e.col >> 8,
                       e.col & 0xFF};
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

std::ostream& operator<<(std::ostream& os, const Key& k) {
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", k.Code());
  if (k.IsChar()) return os << "char " << code;
  if (k.IsExtended()) return os << "ext " << code;
  if (!k.IsMouse()) return os << "none";
  const MouseEvent& e = k.Event();
  return os << "mouse " << static_cast<int>(e.action) << " button " << e.button << " at " << e.row
            << ',' << e.col << " clicks " << e.clicks << (e.shift ? " shift" : "")
            << (e.alt ? " alt" : "") << (e.ctrl ? " ctrl" : "");
}

}  // namespace textkit
