// editfile: pread/pwrite at 64-bit offsets on the one edited file.
#include "vantrel/editfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>

#include "textkit/failure.hpp"
#include "vantrel/scratch.hpp"

namespace vantrel {

EditFile::~EditFile() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Free room beyond which a byte in a hole is taken to fit without asking.
constexpr std::uint64_t kPlentyOfRoom = std::uint64_t{16} << 20;

// The descriptor of an existing regular file, or -1 with errno. Never
// blocks: a FIFO put at the name meanwhile is refused, not waited on.
int OpenRegular(const std::string& path, int access) {
  // No O_CREAT: a file that vanished since it was chosen must not come back empty.
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd);
    textkit::Fail(textkit::FailCode::kPathFileAccess,
                  path + ": not a regular file (" + std::to_string(err) + ")");
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A write lock on the whole file, however long it grows. False when another
// open file description holds a conflicting lock.
bool LockWhole(int fd, const std::string& path) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return true;
  if (errno == EAGAIN || errno == EACCES) return false;
  // A file system without locks: the file is edited unguarded, as before.
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) return true;
  textkit::FailFromErrno(errno, path);
}

}  // namespace

void EditFile::Take(int fd, const std::string& path, bool writable) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    textkit::FailFromErrno(err, path);
  }
  fd_ = fd;
  writable_ = writable;
  length_ = static_cast<std::int64_t>(st.st_size);
  path_ = path;
}

void EditFile::Open(const std::string& path) {
  if (fd_ >= 0) Close();
  const int fd = OpenRegular(path, O_RDWR);
  if (fd < 0) textkit::FailFromErrno(errno, path);
  Take(fd, path, true);
}

WriteAccess EditFile::OpenForEditing(const std::string& path) {
  if (fd_ >= 0) Close();
  const int fd = OpenRegular(path, O_RDWR);
  if (fd < 0) {
    if (errno == EACCES || errno == EPERM) return WriteAccess::kNoPermission;
    if (errno == EROFS) return WriteAccess::kReadOnlySystem;
    if (errno == ETXTBSY) return WriteAccess::kRunning;
    textkit::FailFromErrno(errno, path);
  }
  try {
    if (!LockWhole(fd, path)) {
      ::close(fd);
      return WriteAccess::kLocked;
    }
  } catch (...) {
    ::close(fd);
    throw;
  }
  Take(fd, path, true);
  return WriteAccess::kGranted;
}

void EditFile::OpenForViewing(const std::string& path) {
  if (fd_ >= 0) Close();
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) textkit::FailFromErrno(errno, path);
  Take(fd, path, false);
}

void EditFile::ConfirmName(const std::string& path) const {
  if (fd_ < 0) textkit::Fail(textkit::FailCode::kBadFileNameOrNumber, "file not open");
  struct stat named {};
  struct stat open {};
  if (::stat(path.c_str(), &named) != 0) textkit::FailFromErrno(errno, path);
  if (::fstat(fd_, &open) != 0) textkit::FailFromErrno(errno, path_);
  if (named.st_dev != open.st_dev || named.st_ino != open.st_ino)
    textkit::Fail(textkit::FailCode::kPathFileAccess, path + ": another file took the name");
}

NameState EditFile::StateOfName(const std::string& path) const {
  if (fd_ < 0) textkit::Fail(textkit::FailCode::kBadFileNameOrNumber, "file not open");
  struct stat open {};
  if (::fstat(fd_, &open) != 0) textkit::FailFromErrno(errno, path_);
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return NameState::kGone;
    textkit::FailFromErrno(errno, path);
  }
  if (named.st_dev == open.st_dev && named.st_ino == open.st_ino) return NameState::kSame;
  return NameState::kReplaced;
}

std::int64_t EditFile::PresentLength() const {
  if (fd_ < 0) textkit::Fail(textkit::FailCode::kBadFileNameOrNumber, "file not open");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) textkit::FailFromErrno(errno, path_);
  if (S_ISREG(st.st_mode) && st.st_nlink == 0)
    textkit::Fail(textkit::FailCode::kFileNotFound, path_ + " was deleted");
  return static_cast<std::int64_t>(st.st_size);
}

void EditFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  writable_ = false;
  if (::close(fd) != 0 && errno != EINTR) textkit::FailFromErrno(errno, path_);
}

void EditFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
}

void EditFile::Adopt(int fd, std::int64_t length) {
  if (fd_ >= 0) Close();
  fd_ = fd;
  writable_ = true;
  length_ = length;
  path_ = "(adopted)";
}

std::size_t EditFile::ReadAt(std::int64_t offset, std::uint8_t* dest, std::size_t n) const {
  if (fd_ < 0) textkit::Fail(textkit::FailCode::kBadFileNameOrNumber, "file not open");
  if (offset < 0) textkit::Fail(textkit::FailCode::kBadRecordNumber, "negative offset");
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
  if (fd_ < 0) textkit::Fail(textkit::FailCode::kBadFileNameOrNumber, "file not open");
  if (n == 0) return;
  if (!writable_) textkit::Fail(textkit::FailCode::kInternal, path_ + " is open for viewing only");
  if (offset < 0 || offset > length_ || static_cast<std::int64_t>(n) > length_ - offset)
    textkit::Fail(textkit::FailCode::kBadRecordNumber, "write outside the file");
  struct stat st {};
  if (::fstat(fd_, &st) != 0) textkit::FailFromErrno(errno, path_);
  if (S_ISREG(st.st_mode)) {
    if (st.st_nlink == 0) textkit::Fail(textkit::FailCode::kFileNotFound, path_ + " was deleted");
    if (static_cast<std::int64_t>(st.st_size) != length_)
      textkit::Fail(textkit::FailCode::kPathFileAccess, path_ + " changed its length");
  }
  if (const int err = TryWriteAt(offset, src, n); err != 0) textkit::FailFromErrno(err, path_);
}

int EditFile::TryWriteAt(std::int64_t offset, const std::uint8_t* src, std::size_t n) const {
  if (fd_ < 0 || !writable_) return EBADF;
  return WriteFullyAt(fd_, offset, src, n);
}

bool EditFile::RoomAt(std::int64_t offset) const {
  if (fd_ < 0 || !writable_ || offset < 0 || offset >= length_) return true;
  // Only a hole needs a block; data already has one.
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_HOLE) != static_cast<off_t>(offset))
    return true;
  // Taking the block changes the file's time even when the byte is undone:
  // done only where room is short.
  struct statvfs fs {};
  if (::fstatvfs(fd_, &fs) == 0) {
    const std::uint64_t blocks = ::geteuid() == 0 ? fs.f_bfree : fs.f_bavail;
    if (blocks * (fs.f_frsize ? fs.f_frsize : fs.f_bsize) >= kPlentyOfRoom) return true;
  }
  if (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), 1) == 0) return true;
  // A file system that cannot say tells at the write-back instead.
  return errno != ENOSPC && errno != EDQUOT;
}

}  // namespace vantrel
