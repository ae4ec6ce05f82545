// editfile: pread/pwrite at 64-bit offsets on the one edited file.
#include "vantrel/editfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textkit/failure.hpp"

namespace vantrel {

EditFile::~EditFile() {
  if (fd_ >= 0) ::close(fd_);
}

void EditFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  // No O_CREAT: a file that vanished since it was chosen must not come back empty.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) textkit::FailFromErrno(errno, path);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd);
    textkit::Fail(75, path + ": not a regular file (" + std::to_string(err) + ")");
  }
  fd_ = fd;
  length_ = static_cast<std::int64_t>(st.st_size);
  path_ = path;
}

void EditFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) textkit::FailFromErrno(errno, path_);
}

void EditFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void EditFile::Adopt(int fd, std::int64_t length) {
  if (fd_ >= 0) Close();
  fd_ = fd;
  length_ = length;
  path_ = "(adopted)";
}

std::size_t EditFile::ReadAt(std::int64_t offset, std::uint8_t* dest, std::size_t n) const {
  if (fd_ < 0) textkit::Fail(52, "file not open");
  if (offset < 0) textkit::Fail(63, "negative offset");
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd_, dest + done, n - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      textkit::FailFromErrno(errno, path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void EditFile::WriteAt(std::int64_t offset, const std::uint8_t* src, std::size_t n) const {
  if (fd_ < 0) textkit::Fail(52, "file not open");
  if (n == 0) return;
  if (offset < 0 || offset > length_ || static_cast<std::int64_t>(n) > length_ - offset)
    textkit::Fail(63, "write outside the file");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) textkit::FailFromErrno(errno, path_);
  if (S_ISREG(st.st_mode)) {
    if (st.st_nlink == 0) textkit::Fail(53, path_ + " was deleted");
    if (static_cast<std::int64_t>(st.st_size) != length_)
      textkit::Fail(75, path_ + " changed its length");
  }
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd_, src + done, n - done,
                                 static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (put < 0) {
      if (errno == EINTR) continue;
      textkit::FailFromErrno(errno, path_);
    }
    if (put == 0) textkit::Fail(61, path_ + ": nothing written");
    done += static_cast<std::size_t>(put);
  }
}

}  // namespace vantrel
