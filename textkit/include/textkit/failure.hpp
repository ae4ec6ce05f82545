// Failures and program ends. A failure carries one of the numeric codes
// (5 invalid argument, 6 overflow, 7 out of memory, 51 internal error,
// 52 and above file and device errors ...) and travels as one exception type
// to the program's single handler. A planned early end (usage text, missing
// data file, cancelled file choice) is a ProgramEnd with its exit code.
#pragma once

#include <stdexcept>
#include <string>

namespace textkit {

// The failure classes, by their conventional numbers. A program may add its
// own above 250 (FailCode{253}).
enum class FailCode : int {
  kInvalidArgument = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kExpressionTooComplex = 16,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kPrinterOutOfPaper = 27,
  kInternal = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kDeviceIo = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kPathFileAccess = 75,
  kPathNotFound = 76,
};

// A failure's number is its code: `f.code == FailCode::kFileNotFound`.
constexpr bool operator==(int number, FailCode code) { return number == static_cast<int>(code); }

struct Failure : std::runtime_error {
  int code;  // the FailCode's number, see the table of each program's handler
  Failure(FailCode failureCode, const std::string& detail);
  FailCode Kind() const { return static_cast<FailCode>(code); }
};

// Throws Failure{code}. The detail is for developers; users see the program's
// own German message for the code.
[[noreturn]] void Fail(FailCode code, const std::string& detail = {});

// The code that fits errno (as FailFromErrno below gives it).
FailCode CodeOfErrno(int err);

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
