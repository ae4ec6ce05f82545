// A private temporary directory for files a program makes for its own use
// (a program extracted to be run): made new with mkdtemp, mode 0700, under
// $TMPDIR or /tmp, so nobody else can plant a link or swap a file in it.
#pragma once

#include <string>
#include <string_view>

namespace textkit {

class PrivateDir {
 public:
  // Fails with the errno code when the directory cannot be made.
  explicit PrivateDir(std::string_view prefix);
  // Removes the directory with everything in it, also after a failure.
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;

  const std::string& Path() const { return path_; }

  // Writes bytes to a new file of that name in the directory (never an
  // existing one) with the given mode; returns its full path.
  std::string WriteFile(std::string_view name, std::string_view bytes, unsigned mode);

 private:
  std::string path_;
};

}  // namespace textkit
