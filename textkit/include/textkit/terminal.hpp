// The terminal device: a real terminal through ncursesw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "textkit/console.hpp"

namespace textkit {

struct TerminalOptions {
  std::string printer;  // empty: the default queue through "lp"; else a file or device
};

// A console on the process's terminal (standard input and output); it sets
// nothing up. Until the first mode switch (SetTextRows, SetTextMode, ...) it
// writes plain lines. The full screen starts at the first mode switch, and
// only then, on a terminal, are the signal handlers installed: they restore
// the terminal at a crash signal, at std::terminate and at exit, and turn
// SIGHUP, SIGTERM, SIGINT and SIGQUIT into a termination request (below). Before that,
// and without a terminal, these signals keep the actions they had (by
// default they end the process).
std::unique_ptr<Console> MakeTerminalConsole(std::vector<std::string> args,
                                             TerminalOptions options = {});

// True once SIGHUP, SIGTERM, SIGINT or SIGQUIT has reached the full screen, or the
// terminal has hung up; the program then ends as on Escape: every key read
// returns Escape from then on. On the full screen these signals are let
// through only while a key read looks for input, so one sent during other
// work counts from the next key read on.
bool TerminationRequested();

}  // namespace textkit
