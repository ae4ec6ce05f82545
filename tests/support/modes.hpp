// File modes that bind the tests even when they run as root (as CI does):
// root passes every permission check through CAP_DAC_OVERRIDE, so a test of
// a read-only directory drops that capability while it looks.
#pragma once

#include <string>
#include <vector>

namespace kvtest {

// While it lives, the directory has mode 0555 and, for root, this thread's
// effective capabilities lack CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH.
// Restores both at the end.
class ReadOnlyDir {
 public:
  explicit ReadOnlyDir(std::string path);
  ~ReadOnlyDir();
  ReadOnlyDir(const ReadOnlyDir&) = delete;
  ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

 private:
  std::string path_;
  unsigned mode_ = 0;
  bool dropped_ = false;
  unsigned savedEffective_ = 0;
};

// Put before a command so that file modes bind the program it runs: for
// root, setpriv without those two capabilities; otherwise nothing.
std::vector<std::string> ModesBindPrefix();

}  // namespace kvtest
