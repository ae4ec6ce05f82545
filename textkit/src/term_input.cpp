// Key input of the terminal device.
#include "term_input.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <optional>
#include <utility>

#include "term_signals.hpp"

// Last: curses.h defines macros with common names (timeout, erase, clear).
#include <curses.h>

namespace textkit {
namespace {

constexpr int kEscDelayMs = 25;  // ncurses' wait for the rest of a sequence after ESC
constexpr auto kMetaWait = std::chrono::milliseconds(10);  // on top of it, for Esc F11/F12
// A paste whose end bracket does not come within this is over: keys typed
// after it must act as keys again.
constexpr int kPasteSilenceMs = 1000;

constexpr Key kCtrlC = keys::Char('\x03');
constexpr Key kCtrlL = keys::Char('\x0c');
constexpr Key kCtrlZ = keys::Char('\x1a');

// The codes the key table gives the paste's brackets and the mouse's
// lead-ins, beyond every code of ncurses' own.
constexpr int kPasteBeginCode = 0x7E00;
constexpr int kPasteEndCode = 0x7E01;
constexpr int kMouseSgrCode = 0x7E02;
constexpr int kMouseX10Code = 0x7E03;

// ncurses' code of every key the tables name, in TermKey's order: the one
// place where the key side meets ncurses' numbering. Shifted function keys
// are F13-F24 in terminfo's numbering, Alt+F11 and Alt+F12 F59 and F60
// (F49-F60: Alt).
using K = TermKey;
constexpr std::pair<TermKey, int> kCursesCodes[] = {
    {K::kF1, KEY_F(1)},
    {K::kF2, KEY_F(2)},
    {K::kF3, KEY_F(3)},
    {K::kF4, KEY_F(4)},
    {K::kF5, KEY_F(5)},
    {K::kF6, KEY_F(6)},
    {K::kF7, KEY_F(7)},
    {K::kF8, KEY_F(8)},
    {K::kF9, KEY_F(9)},
    {K::kF10, KEY_F(10)},
    {K::kF11, KEY_F(11)},
    {K::kF12, KEY_F(12)},
    {K::kShiftF1, KEY_F(13)},
    {K::kShiftF2, KEY_F(14)},
    {K::kShiftF3, KEY_F(15)},
    {K::kShiftF4, KEY_F(16)},
    {K::kShiftF5, KEY_F(17)},
    {K::kShiftF6, KEY_F(18)},
    {K::kShiftF7, KEY_F(19)},
    {K::kShiftF8, KEY_F(20)},
    {K::kShiftF9, KEY_F(21)},
    {K::kShiftF10, KEY_F(22)},
    {K::kShiftF11, KEY_F(23)},
    {K::kShiftF12, KEY_F(24)},
    {K::kAltF11, KEY_F(59)},
    {K::kAltF12, KEY_F(60)},
    {K::kHome, KEY_HOME},
    {K::kEnd, KEY_END},
    {K::kUp, KEY_UP},
    {K::kDown, KEY_DOWN},
    {K::kLeft, KEY_LEFT},
    {K::kRight, KEY_RIGHT},
    {K::kPgUp, KEY_PPAGE},
    {K::kPgDn, KEY_NPAGE},
    {K::kInsert, KEY_IC},
    {K::kDelete, KEY_DC},
    {K::kShiftTab, KEY_BTAB},
    {K::kBackspace, KEY_BACKSPACE},
    {K::kEnter, KEY_ENTER},
    {K::kKeypadHome, KEY_A1},
    {K::kKeypadPgUp, KEY_A3},
    {K::kKeypadEnd, KEY_C1},
    {K::kKeypadPgDn, KEY_C3},
    {K::kShiftHome, KEY_SHOME},
    {K::kShiftEnd, KEY_SEND},
    {K::kShiftUp, KEY_SR},
    {K::kShiftDown, KEY_SF},
    {K::kShiftLeft, KEY_SLEFT},
    {K::kShiftRight, KEY_SRIGHT},
    {K::kShiftPgUp, KEY_SPREVIOUS},
    {K::kShiftPgDn, KEY_SNEXT},
    {K::kPasteBegin, kPasteBeginCode},
    {K::kPasteEnd, kPasteEndCode},
    {K::kMouseSgr, kMouseSgrCode},
    {K::kMouseX10, kMouseX10Code},
};
constexpr bool InTermKeyOrder() {
  for (std::size_t i = 0; i < std::size(kCursesCodes); ++i)
    if (static_cast<std::size_t>(kCursesCodes[i].first) != i) return false;
  return std::size(kCursesCodes) == kTermKeyCount;
}
static_assert(InTermKeyOrder(), "one ncurses code for each TermKey, in its order");

}  // namespace

int CursesKeyCode(TermKey key) { return kCursesCodes[static_cast<std::size_t>(key)].second; }

void TermKeyReader::StartFullScreen(const sigset_t& waitMask) {
  waitMask_ = waitMask;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  set_escdelay(kEscDelayMs);
  wtimeout(stdscr, 0);  // wget_wch never sleeps: the sleeping is done in WaitInput
  decoder_ = MakeKeyDecoder([](const char* s) { return key_defined(s); },
                            [](const char* s, int code) { define_key(s, code); }, CursesKeyCode);
}

Key TermKeyReader::Read(int waitMs, const Hooks& hooks) {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
  int emptyReads = 0;
  lastPasted_ = false;
  for (;;) {
    if (hooks.stopRequested()) {
      pending_.clear();
      return keys::kEscape;
    }
    if (TakeSuspendRequest()) hooks.suspend();
    if (TakeContinued()) hooks.redraw();
    if (!pending_.empty()) {
      if (std::optional<Key> key = HandOut(hooks)) return *key;
      continue;
    }
    const Answer answer = TakeAnswer(hooks);
    if (answer == Answer::kResized) continue;
    if (answer == Answer::kInput) {
      emptyReads = 0;
      continue;
    }
    if (decoder_.escapePending) {
      WaitForMeta();
      continue;
    }
    if (!Sleep(SleepMs(waitMs, deadline), hooks, emptyReads)) return {};
  }
}

std::optional<Key> TermKeyReader::HandOut(const Hooks& hooks) {
  PendingKey k = pending_.front();
  pending_.pop_front();
  if (!k.pasted) {
    if (k.key == kCtrlC) {
      RequestTermination();
      return std::nullopt;
    }
    if (k.key == kCtrlZ) {
      hooks.suspend();
      return std::nullopt;
    }
    if (k.key == kCtrlL) {
      hooks.redraw();
      return std::nullopt;
    }
  }
  lastPasted_ = k.pasted;
  return k.key;
}

TermKeyReader::Answer TermKeyReader::TakeAnswer(const Hooks& hooks) {
  wint_t ch = 0;
  const int rc = wget_wch(stdscr, &ch);
  if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
    hooks.resized();
    return Answer::kResized;
  }
  if (rc == ERR) return Answer::kNone;
  const TermInput in{rc == KEY_CODE_YES ? TermInput::Kind::kKeyCode : TermInput::Kind::kChar,
                     static_cast<std::uint32_t>(ch)};
  if (in.kind == TermInput::Kind::kKeyCode &&
      (in.value == kPasteBeginCode || in.value == kPasteEndCode)) {
    // An Escape typed just before the paste is a key of its own.
    Queue(DecodeInput(decoder_, TermInput{}));
    inPaste_ = in.value == kPasteBeginCode;
  } else if (inPaste_) {
    if (Key k = PastedKey(in); !k.empty()) pending_.push_back({std::move(k), true});
  } else {
    if (in.kind == TermInput::Kind::kChar && ch == 27) escapeSince_ = Clock::now();
    Queue(DecodeInput(decoder_, in));
  }
  return Answer::kInput;
}

void TermKeyReader::WaitForMeta() {
  const auto left = kMetaWait - (Clock::now() - escapeSince_);
  if (left > Clock::duration::zero() &&
      WaitInput(
          static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) +
          1) != Wake::kTimeout)
    return;
  Queue(DecodeInput(decoder_, TermInput{}));
}

int TermKeyReader::SleepMs(int waitMs, Clock::time_point deadline) {
  if (waitMs <= 0) return waitMs;
  const auto left = deadline - Clock::now();
  return left <= Clock::duration::zero()
             ? 0
             : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Without waiting (sleepMs 0), a zero wait still lets the pending signals
// in, so a program that never sleeps can be ended and sees its resizes.
bool TermKeyReader::Sleep(int sleepMs, const Hooks& hooks, int& emptyReads) {
  if (inPaste_ && sleepMs != 0) {
    // Inside a paste the rest is on its way; silence ends it.
    if (WaitInput(kPasteSilenceMs) != Wake::kInput) inPaste_ = false;
    return true;
  }
  if (sleepMs != 0) hooks.beforeSleep();
  const Wake w = WaitInput(sleepMs);
  if (w == Wake::kTimeout) return false;
  if (w == Wake::kHangUp) hooks.hungUp();
  // Readable, yet nothing decodes again and again: the terminal is gone.
  if (w == Wake::kInput && ++emptyReads > 100) hooks.hungUp();
  return true;
}

void TermKeyReader::Queue(std::vector<Key> keys) {
  for (Key& k : keys) {
    if (std::optional<MouseEvent> e = AsMouse(k); e && e->action == MouseEvent::Action::kPress) {
      CountClick(clicks_, *e, Clock::now());
      k = MouseKey(*e);
    }
    pending_.push_back({std::move(k)});
  }
}

TermKeyReader::Wake TermKeyReader::WaitInput(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  const int rc = ppoll(&p, 1, ms < 0 ? nullptr : &ts, &waitMask_);
  if (rc < 0) return errno == EINTR ? Wake::kSignal : Wake::kHangUp;
  if (rc == 0) return Wake::kTimeout;
  if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return Wake::kHangUp;
  return Wake::kInput;
}

Key TermKeyReader::ReadBeforeFullScreen(int waitMs) {
  termios saved{};
  const bool modes = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (modes) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  Key key;
  for (;;) {
    if (!rawBytes_.empty()) {
      // A lone ESC may be the start of a sequence still on its way.
      if (rawBytes_ == "\x1b") ReadRawBytes(kEscDelayMs);
      std::size_t pos = 0;
      key = DecodeBytes(rawBytes_, pos);
      rawBytes_.erase(0, pos);
      if (!key.empty()) break;
      continue;
    }
    if (!ReadRawBytes(waitMs)) {
      if (waitMs == kForever && hungUp_) key = keys::kEscape;
      if (waitMs != kForever || hungUp_) break;
    }
  }
  if (modes) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return key;
}

bool TermKeyReader::ReadRawBytes(int ms) {
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (poll(&p, 1, ms) <= 0) return false;
  char buf[256];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n <= 0) {
    hungUp_ = n == 0 || errno != EINTR;
    return false;
  }
  rawBytes_.append(buf, static_cast<std::size_t>(n));
  return true;
}

}  // namespace textkit
