// Key input of the terminal device: the terminal's keys read and decoded
// into PC key codes, before the full screen from the raw bytes, on it through
// ncursesw.
//
// A read that does not wait answers at once: a key that has already arrived,
// or nothing. Only an Escape waits a moment, for the F11 or F12 that may
// follow it (the Meta prefix). A read that waits sleeps in ppoll with the
// device's signal mask, so the termination signals and SIGWINCH wake it.
#pragma once

#include <signal.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "textkit/console.hpp"
#include "textkit/keydecode.hpp"
#include "textkit/mouse.hpp"

namespace textkit {

class TermKeyReader {
 public:
  // What the reader needs from the device while it reads on the full screen.
  struct Hooks {
    std::function<bool()> stopRequested;  // a termination signal came: answer Escape
    std::function<void()> hungUp;         // the terminal is gone
    std::function<void()> beforeSleep;    // about to sleep until input comes
    std::function<void()> resized;        // the terminal has a new size
    std::function<void()> suspend;        // Ctrl+Z or SIGTSTP: stop until fg
    std::function<void()> redraw;         // Ctrl+L, or continued after a stop: draw all
  };

  // ncurses' input modes and the key table of the terminal, once ncurses
  // owns it; waitMask is the signal mask to sleep with.
  void StartFullScreen(const sigset_t& waitMask);

  static constexpr int kNoWait = 0;
  static constexpr int kForever = -1;

  // The next key on the full screen. waitMs: kNoWait answers empty at once
  // when no key has arrived, kForever waits for one, more than 0 waits at
  // most so many milliseconds. Ctrl+C, Ctrl+Z and Ctrl+L are no keys of the
  // programs: they end (as a termination signal does), suspend and redraw,
  // from any screen, inside the read.
  Key Read(int waitMs, const Hooks& hooks);
  // Whether the key last handed out by Read came from a bracketed paste.
  bool LastKeyPasted() const { return lastPasted_; }

  // The next key before the full screen, in non-canonical mode for the
  // length of the read, waitMs as for Read. Escape once the terminal has
  // hung up.
  Key ReadBeforeFullScreen(int waitMs);

 private:
  enum class Wake { kInput, kTimeout, kSignal, kHangUp };
  using Clock = std::chrono::steady_clock;

  // What one answer of ncurses came to.
  enum class Answer { kNone, kResized, kInput };

  // The steps of Read. HandOut: the first pending key, or nullopt when it
  // was Ctrl+C, Ctrl+Z or Ctrl+L and has been acted on. TakeAnswer: one
  // answer of ncurses, decoded into the pending keys (or the paste's).
  // WaitForMeta: an Escape waits a moment for an F11 or F12 behind it
  // (the Meta prefix), then stands alone. SleepMs: what is left of Read's
  // wait. Sleep: nothing has arrived, so wait for input as long as that;
  // false once the wait is over without any.
  std::optional<Key> HandOut(const Hooks& hooks);
  Answer TakeAnswer(const Hooks& hooks);
  void WaitForMeta();
  static int SleepMs(int waitMs, Clock::time_point deadline);
  bool Sleep(int sleepMs, const Hooks& hooks, int& emptyReads);
  Wake WaitInput(int ms);
  // Queues decoded keys; a mouse press learns whether it is a double click.
  void Queue(std::vector<Key> keys);
  bool ReadRawBytes(int ms);

  struct PendingKey {
    Key key;
    bool pasted = false;
  };

  sigset_t waitMask_{};
  KeyDecoder decoder_;
  std::deque<PendingKey> pending_;  // decoded, not yet handed out
  bool inPaste_ = false;            // between the brackets of a paste
  bool lastPasted_ = false;
  ClickCounter clicks_;
  Clock::time_point escapeSince_;
  std::string rawBytes_;  // before the full screen: bytes not yet decoded
  bool hungUp_ = false;
};

}  // namespace textkit
