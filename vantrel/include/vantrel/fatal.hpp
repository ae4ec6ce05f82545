// fatal: the editor's one failure path. Every failure that reaches the
// program's handler becomes a German message on a cleared standard screen
// and exit code 16; buffered edits are not written back.
#pragma once

#include <string>
#include <vector>

#include "textkit/failure.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

inline constexpr int kFatalExitCode = 16;
inline constexpr textkit::FailCode kErrorAboveRoot{253};  // a relative name that climbs above "/"
// Another program changed the edited file's length (ed.lengthChange says how).
inline constexpr textkit::FailCode kErrorLengthChanged{254};
inline constexpr int kLengthChangedExitCode = 4;
// Typed bytes could not reach the file (ed.writeFailure says why, ed.held
// holds them): they go into the rescue list, exit code kRescueExitCode.
inline constexpr textkit::FailCode kErrorBytesUnwritten{252};

// The message for a failure code.
std::string FailureMessage(int code);

// Shows the message (CP437) and ends the program: throws textkit::ProgramEnd{16}.
[[noreturn]] void FatalExit(Editor& ed, const std::string& message);

// The lines that tell what happened to the typed bytes when the length changed.
std::vector<std::string> LengthChangedLines(const LengthChange& change);
// Shows them like a fatal message and ends the program with
// kLengthChangedExitCode; what could be written has been, the rest is in
// the rescue list.
[[noreturn]] void LengthChangedExit(Editor& ed);

// Writes every typed byte that is not in the file into the rescue list
// (the reason in its comment) and gives the lines that tell how many and
// where they are; none when every typed byte is in the file.
std::vector<std::string> KeepInRescueList(const Editor& ed, const std::string& reason);
// Writes the rescue list of ed.held, shows why and where like a fatal
// message and ends the program with kRescueExitCode.
[[noreturn]] void RescueExit(Editor& ed);

}  // namespace vantrel
