// File modes that bind the tests even when they run as root (as CI does):
// root passes every permission check through CAP_DAC_OVERRIDE, so a test of
// a read-only directory drops that capability while it looks.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvtest {

// While it lives, the path has the given mode and, for root, this thread's
// effective capabilities lack CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
// Restores both at the end.
class BindingMode {
 public:
  BindingMode(std::string path, unsigned mode);
  ~BindingMode();
  BindingMode(const BindingMode&) = delete;
  BindingMode& operator=(const BindingMode&) = delete;

 private:
  std::string path_;
  unsigned mode_ = 0;
  bool dropped_ = false;
  unsigned savedEffective_ = 0;
};

// A directory of mode 0555.
class ReadOnlyDir : public BindingMode {
 public:
  explicit ReadOnlyDir(std::string path) : BindingMode(std::move(path), 0555) {}
};

// A file of mode 0444.
class ReadOnlyFile : public BindingMode {
 public:
  explicit ReadOnlyFile(std::string path) : BindingMode(std::move(path), 0444) {}
};

// Put before a command so that file modes bind the program it runs: for
// root, setpriv without those two capabilities; otherwise nothing.
std::vector<std::string> ModesBindPrefix();

}  // namespace kvtest
