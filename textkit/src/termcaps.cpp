// Reading terminfo capabilities into plain strings.
#include "termcaps.hpp"

#include <unistd.h>

// Terminfo alone, without curses.h: term.h declares setupterm, tigetstr and
// tiparm. Last, as its capability macros have common names (lines, columns).
#include <term.h>

namespace textkit {
namespace {

std::string Str(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return StripPadding(s);
}

int Num(const char* name) {
  const int n = tigetnum(name);
  return n < 0 ? 0 : n;
}

}  // namespace

std::optional<TermCaps> ReadTermCaps() {
  int err = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &err) != 0) return std::nullopt;  // 0 is curses' OK
  TermCaps c;
  c.colours = Num("colors");
  c.pairs = Num("pairs");
  c.setaf = Str("setaf");
  c.setab = Str("setab");
  c.sgr0 = Str("sgr0");
  c.bold = Str("bold");
  c.rev = Str("rev");
  c.cnorm = Str("cnorm");
  c.rmkx = Str("rmkx");
  c.smcup = Str("smcup");
  c.rmcup = Str("rmcup");
  c.clear = Str("clear");
  c.cursorStyle = Str("Ss");
  c.cursorAddress = !Str("cup").empty();
  c.pasteOn = Str("BE");
  c.pasteOff = Str("BD");
  if (c.pasteOn.empty() || c.pasteOff.empty()) c.pasteOn = c.pasteOff = {};
  // Terminfo names no string for the SGR form; every terminal that has it
  // takes xterm's: 1002 reports presses, releases and moves with a button
  // held (a drag; no moves without one, so an idle program is not woken),
  // 1006 in SGR form (no limit at column 223). Off in the reverse order.
  if (!Str("kmous").empty()) {
    c.mouseOn = "\x1b[?1002h\x1b[?1006h";
    c.mouseOff = "\x1b[?1006l\x1b[?1002l";
  }
  del_curterm(cur_term);
  return c;
}

std::string CapWith(const std::string& cap, int n) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), n);
  return s ? StripPadding(s) : std::string{};
}

std::string StripPadding(std::string_view cap) {
  std::string out;
  for (std::size_t i = 0; i < cap.size(); ++i) {
    if (cap[i] == '$' && i + 1 < cap.size() && cap[i + 1] == '<') {
      const std::size_t end = cap.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(cap[i]);
  }
  return out;
}

}  // namespace textkit
