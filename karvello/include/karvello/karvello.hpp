// The browser's main program: start-up, the key loop, shutdown and the
// error screen. Exit codes: 0 after a normal end and after the usage text,
// 1 when the database is missing and after the error screen.
#pragma once

#include <string>

#include "karvello/state.hpp"
#include "textkit/console.hpp"

namespace karvello {

// Runs the browser on a console until Escape; returns the exit code.
int KarvelloMain(textkit::Console& con, const Settings& settings);

// Start-up up to the first drawn list. Throws textkit::ProgramEnd for the
// usage text and a missing database, textkit::Failure for failures.
void StartUp(Browser& b);

// One pass of the key loop; false once Escape has been handled.
bool RunPass(Browser& b);

// After Escape: the print job, the display restored, the closing screen,
// the computer selection saved.
void Shutdown(Browser& b);

// 43-row layout possible on this display.
bool DetectDisplay(textkit::Console& con);

// The error screen's text for a failure code.
std::string FailureMessage(int code);

// Resets the display, shows the message and ends the program (throws
// textkit::ProgramEnd{1}).
[[noreturn]] void ShowErrorScreen(Browser& b, const std::string& message);

}  // namespace karvello
