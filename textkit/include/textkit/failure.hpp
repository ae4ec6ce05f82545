// Failures and program ends. A failure carries one of the numeric codes
// (5 invalid argument, 6 overflow, 7 out of memory, 51 internal error,
// 52 and above file and device errors ...) and travels as one exception type
// to the program's single handler. A planned early end (usage text, missing
// data file, cancelled file choice) is a ProgramEnd with its exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace textkit {

struct Failure : std::runtime_error {
  int code;  // numeric failure class, see the table of each program's handler
  Failure(int failureCode, const std::string& detail);
};

// Throws Failure{code}. The detail is for developers; users see the program's
// own German message for the code.
[[noreturn]] void Fail(int code, const std::string& detail = {});

// Throws Failure with the code that fits errno (53 file not found, 61 disk
// full, 70 permission denied, 75 path/file access error, 76 path not found,
// 57 device I/O error otherwise).
[[noreturn]] void FailFromErrno(int err, const std::string& detail = {});

struct ProgramEnd {
  int exitCode;  // process exit status
};

// Exit codes of both programs beside their own.
inline constexpr int kExitBadOption = 2;  // an option the program does not know
inline constexpr int kExitNoScreen = 3;   // a terminal that cannot show the full screen

}  // namespace textkit
