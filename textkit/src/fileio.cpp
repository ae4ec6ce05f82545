// fileio: owned descriptors, whole writes, whole-file replacement.
#include "textkit/fileio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace textkit {

void UniqueFd::reset(int fd) noexcept {
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

int UniqueFd::Close() noexcept {
  if (fd_ < 0) return 0;
  return ::close(release()) == 0 ? 0 : errno;
}

int WriteFully(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          std::optional<mode_t> mode) {
  ReplaceResult r;
  std::string temp = path + ".XXXXXX";
  UniqueFd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (!fd) {
    r.err = errno;
    return r;
  }
  r.tempMade = true;
  // mkostemp makes the file 0600: it gets the mode it is to keep.
  if (fchmod(fd.get(), mode ? *mode : NewFileMode()) != 0)
    r.err = errno;
  else if (const int err = WriteFully(fd.get(), bytes); err != 0)
    r.err = err;
  else if (fsync(fd.get()) != 0)
    r.err = errno;
  // The close can report a write the file system could not keep.
  if (const int err = fd.Close(); err != 0 && r.err == 0) r.err = err;
  if (r.err == 0 && rename(temp.c_str(), path.c_str()) != 0) r.err = errno;
  if (r.err != 0) unlink(temp.c_str());
  return r;
}

}  // namespace textkit
