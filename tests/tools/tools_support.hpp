// Helpers of the builder tests: running the real builder executable, the
// files below a directory. Directories and whole files come from
// tests/support.
#pragma once

#include <string>
#include <vector>

#include "files.hpp"
#include "tempdir.hpp"

namespace kvtest {

struct RunResult {
  int status = -1;             // exit status, -1 when the builder did not exit normally
  std::string output;          // standard error
  std::string standardOutput;  // standard output
};
// Runs kvbuild with the arguments (no shell).
RunResult RunBuilder(const std::vector<std::string>& args);

// Every regular file below dir, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& dir);

}  // namespace kvtest
