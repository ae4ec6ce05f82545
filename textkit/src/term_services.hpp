// Platform services of the terminal device: the printer (a file or device,
// or the default queue through lp), child commands, the date. Nothing here
// draws; a child that needs the terminal gets it lent by the device first.
//
// childMask, where a child is started: the signal mask it starts with (the
// one before the full screen blocked its signals), or nullptr for the
// current one.
#pragma once

#include <signal.h>

#include <string>
#include <string_view>
#include <vector>

namespace textkit {

// Whether program is found as execvp would find it: as a path when it holds
// a '/', else in $PATH (an empty entry is the current directory).
bool FoundInPath(const std::string& program);

// Runs program (found as execvp finds it; no shell between) with args and
// waits for it: its exit code, 128 + the signal that ended it, or 127 when it
// could not be started. Like system(), Ctrl+C and Ctrl+\ belong to the child
// while it runs. Standard output is flushed first.
int RunChild(const std::string& program, const std::vector<std::string>& args,
             const sigset_t* childMask);

// The printer. With a file or device named, each line is appended at once in
// CP437 with CR LF, a form feed as \f. Without one, lines gather as UTF-8 for
// the default queue and go to lp as one job at each form feed (a queue prints
// whole pages, so a form feed without lines sends nothing) and at the end.
// Fail(FailCode::kDeviceIo) on errors: lp missing, the file not writable, lp failing.
class Printer {
 public:
  explicit Printer(std::string file) : file_(std::move(file)) {}

  void Line(std::string_view cp437);
  void FormFeed(const sigset_t* childMask);
  // At the end: the lines printed without a form feed; errors are dropped.
  void Finish(const sigset_t* childMask);

 private:
  void AppendToFile(std::string_view bytes);
  void SendToQueue(const std::string& job, const sigset_t* childMask);

  std::string file_;  // empty: the default queue
  std::string job_;   // lines for the default queue, sent at the form feed
};

// Today's local date as MM-DD-YYYY.
std::string TodaysDate();

}  // namespace textkit
