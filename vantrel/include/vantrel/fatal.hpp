// fatal: the editor's one failure path. Every failure that reaches the
// program's handler becomes a German message on a cleared standard screen
// and exit code 16; buffered edits are not written back.
#pragma once

#include <string>

#include "vantrel/state.hpp"

namespace vantrel {

inline constexpr int kFatalExitCode = 16;
inline constexpr int kErrorAboveRoot = 253;  // a relative name that climbs above "/"

// The message for a failure code.
std::string FailureMessage(int code);

// Shows the message (CP437) and ends the program: throws textkit::ProgramEnd{16}.
[[noreturn]] void FatalExit(Editor& ed, const std::string& message);

}  // namespace vantrel
