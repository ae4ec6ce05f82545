// Helpers of the builder tests: a temporary directory that removes itself,
// running the real builder executable, whole files in and out.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path + "/" + name; }
  std::string path;
};

struct RunResult {
  int status = -1;             // exit status, -1 when the builder did not exit normally
  std::string output;          // standard error
  std::string standardOutput;  // standard output
};
// Runs kvbuild with the arguments (no shell).
RunResult RunBuilder(const std::vector<std::string>& args);

std::string Slurp(const std::string& path);
void Spit(const std::string& path, const std::string& text);  // directories made as needed
// Every regular file below dir, as paths relative to it, sorted.
std::vector<std::string> FilesBelow(const std::string& dir);

}  // namespace kvtest
