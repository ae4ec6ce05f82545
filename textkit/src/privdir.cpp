// privdir: the private temporary directory.
#include "textkit/privdir.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"

namespace textkit {

// Makes a uniquely named directory, writes files into it and tries to remove the whole tree at
// destruction, so a path from WriteFile is good only while the object lives.
PrivateDir::PrivateDir(std::string_view prefix) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty or relative TMPDIR falls back to /tmp, which keeps path_ absolute.
  std::string base = tmp && *tmp == '/' ? tmp : "/tmp";
  if (base.size() > 1 && base.back() == '/') base.pop_back();
  std::string pattern = base + "/" + std::string(prefix) + "-XXXXXX";
  // mkdtemp fills in the X's in place, so pattern then holds the real name.
  if (!mkdtemp(pattern.data())) FailFromErrno(errno, "private directory in " + base);
  path_ = pattern;
}

PrivateDir::~PrivateDir() {
  std::error_code ec;  // a destructor reports nothing; what cannot go, stays
  std::filesystem::remove_all(path_, ec);
}

std::string PrivateDir::WriteFile(std::string_view name, std::string_view bytes, unsigned mode) {
  const std::string path = path_ + "/" + std::string(name);
  // O_EXCL refuses a name that already exists, so a second write to it fails.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      static_cast<mode_t>(mode));
  if (fd < 0) FailFromErrno(errno, path);
  int err = WriteFully(fd, bytes);
  // The mode asked for, whatever the umask took away.
  if (err == 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) err = errno;
  // An earlier error is kept over one from close.
  if (close(fd) != 0 && err == 0) err = errno;
  if (err != 0) FailFromErrno(err, path);
  return path;
}

}  // namespace textkit
