// The terminfo strings the terminal device needs outside ncurses' own
// drawing: colours for plain lines and the closing picture, and the bytes
// that restore the terminal from a signal handler. Kept apart because
// <term.h> defines macros with common names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace textkit {

struct TermCaps {
  int colours = 0;  // "colors": 0 on a monochrome terminal
  int pairs = 0;    // "pairs"
  std::string setaf, setab, sgr0, bold, rev;
  std::string cnorm, rmkx, smcup, rmcup, clear;
  std::string cursorStyle;        // "Ss": the cursor's style (DECSCUSR), with a parameter
  bool cursorAddress = false;     // "cup": without it no full screen
  std::string pasteOn, pasteOff;  // "BE", "BD": bracketed paste; empty where unknown
  // Mouse reports (press and release, SGR form); empty where the entry has no
  // mouse key ("kmous"), so the terminal cannot report one.
  std::string mouseOn, mouseOff;
};

// The entry of $TERM; nullopt when TERM is unset or unknown. Call only while
// ncurses has no terminal of its own set up.
std::optional<TermCaps> ReadTermCaps();

// A capability with one numeric parameter, padding removed.
std::string CapWith(const std::string& cap, int n);

// A capability without its "$<...>" padding marks.
std::string StripPadding(std::string_view cap);

}  // namespace textkit
