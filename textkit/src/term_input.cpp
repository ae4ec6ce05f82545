// Key input of the terminal device.
#include "term_input.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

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

const Key kCtrlC{"\x03"};
const Key kCtrlL{"\x0c"};
const Key kCtrlZ{"\x1a"};

}  // namespace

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
                            [](const char* s, int code) { define_key(s, code); });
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
      PendingKey k = pending_.front();
      pending_.pop_front();
      if (!k.pasted) {
        if (k.key == kCtrlC) {
          RequestTermination();
          continue;
        }
        if (k.key == kCtrlZ) {
          hooks.suspend();
          continue;
        }
        if (k.key == kCtrlL) {
          hooks.redraw();
          continue;
        }
      }
      lastPasted_ = k.pasted;
      return k.key;
    }
    wint_t ch = 0;
    const int rc = wget_wch(stdscr, &ch);
    if (rc == KEY_CODE_YES && ch == KEY_RESIZE) {
      hooks.resized();
      continue;
    }
    if (rc != ERR) {
      emptyReads = 0;
      const TermInput in{rc == KEY_CODE_YES ? TermInput::Kind::kKeyCode : TermInput::Kind::kChar,
                         static_cast<std::uint32_t>(ch)};
      if (in.kind == TermInput::Kind::kKeyCode &&
          (in.value == kPasteBeginCode || in.value == kPasteEndCode)) {
        // An Escape typed just before the paste is a key of its own.
        Queue(DecodeInput(decoder_, TermInput{}));
        inPaste_ = in.value == kPasteBeginCode;
        continue;
      }
      if (inPaste_) {
        if (Key k = PastedKey(in); !k.empty()) pending_.push_back({std::move(k), true});
        continue;
      }
      if (in.kind == TermInput::Kind::kChar && ch == 27) escapeSince_ = Clock::now();
      Queue(DecodeInput(decoder_, in));
      continue;
    }
    if (decoder_.escapePending) {
      // An Escape waits a moment for an F11 or F12 behind it (Meta prefix).
      const auto left = kMetaWait - (Clock::now() - escapeSince_);
      if (left > Clock::duration::zero() &&
          WaitInput(static_cast<int>(
                        std::chrono::duration_cast<std::chrono::milliseconds>(left).count()) +
                    1) != Wake::kTimeout)
        continue;
      Queue(DecodeInput(decoder_, TermInput{}));
      continue;
    }
    // Nothing has arrived. Without waiting, a zero wait still lets the
    // pending signals in, so a program that never sleeps can be ended and
    // sees its resizes.
    int sleepMs = waitMs;
    if (waitMs > 0) {
      const auto left = deadline - Clock::now();
      sleepMs = left <= Clock::duration::zero()
                    ? 0
                    : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
    }
    if (inPaste_ && sleepMs != 0) {
      // Inside a paste the rest is on its way; silence ends it.
      if (WaitInput(kPasteSilenceMs) != Wake::kInput) inPaste_ = false;
      continue;
    }
    if (sleepMs != 0) hooks.beforeSleep();
    const Wake w = WaitInput(sleepMs);
    if (w == Wake::kTimeout) return {};
    if (w == Wake::kHangUp) hooks.hungUp();
    // Readable, yet nothing decodes again and again: the terminal is gone.
    if (w == Wake::kInput && ++emptyReads > 100) hooks.hungUp();
  }
}

void TermKeyReader::Queue(std::vector<Key> keys) {
  for (Key& k : keys) {
    if (std::optional<MouseEvent> e = AsMouse(k); e && !IsMouseWheel(*e)) {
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
