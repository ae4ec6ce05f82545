// A private directory for a test's files, removed with everything in it at
// the end of the test, and a change of the current directory for a scope.
#pragma once

#include <string>

namespace kvtest {

class ScratchDir {
 public:
  // Made under the system's temporary directory as <prefix>-XXXXXX.
  explicit ScratchDir(const std::string& prefix = "kvtest");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& Path() const { return path_; }  // without a trailing "/"
  // With a trailing "/", as the browser takes its program directory.
  const std::string& Slashed() const { return slashed_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string slashed_;
};

// The current directory is dir while it lives; the old one comes back after.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();
  ChangeDir(const ChangeDir&) = delete;
  ChangeDir& operator=(const ChangeDir&) = delete;

 private:
  std::string old_;
};

// The current directory.
std::string Cwd();

}  // namespace kvtest
