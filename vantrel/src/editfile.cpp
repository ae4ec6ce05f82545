// editfile: pread/pwrite at 64-bit offsets on the one edited file.
#include "vantrel/editfile.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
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

// The descriptor of an existing regular file or block device, or -1 with
// errno. Never blocks: a FIFO put at the name meanwhile is refused, not
// waited on. A block device to be written is opened exclusively, which the
// kernel refuses (EBUSY) while it is mounted or held so by another program.
int OpenRegular(const std::string& path, int access) {
  struct stat named {};
  const bool exclusive =
      access != O_RDONLY && ::stat(path.c_str(), &named) == 0 && S_ISBLK(named.st_mode);
  // No O_CREAT: a file that vanished since it was chosen must not come back empty.
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NONBLOCK | (exclusive ? O_EXCL : 0));
  if (fd < 0) return -1;
  struct stat st {};
  const bool known = ::fstat(fd, &st) == 0;
  // A device put at the name after the look at it is not held exclusively.
  const bool device = S_ISBLK(st.st_mode) && (exclusive || access == O_RDONLY);
  if (!known || !(S_ISREG(st.st_mode) || device)) {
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

// A block device's size comes from the device; its st_size is 0.
bool DeviceSize(int fd, const struct stat& st, std::int64_t& size) {
  if (!S_ISBLK(st.st_mode)) return false;
  std::uint64_t bytes = 0;
  if (::ioctl(fd, BLKGETSIZE64, &bytes) != 0) return false;
  size = static_cast<std::int64_t>(bytes);
  return true;
}

}  // namespace

void EditFile::Take(int fd, const std::string& path, bool writable) {
  struct stat st {};
  std::int64_t size = 0;
  if (::fstat(fd, &st) != 0 || (S_ISBLK(st.st_mode) && !DeviceSize(fd, st, size))) {
    const int err = errno;
    ::close(fd);
    textkit::FailFromErrno(err, path);
  }
  fd_ = fd;
  writable_ = writable;
  device_ = S_ISBLK(st.st_mode);
  length_ = device_ ? size : static_cast<std::int64_t>(st.st_size);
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
    if (errno == EBUSY) return WriteAccess::kBusy;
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
  if (std::int64_t size = 0; DeviceSize(fd_, st, size)) return size;
  return static_cast<std::int64_t>(st.st_size);
}

void EditFile::Close() {
  if (fd_ < 0) return;
  const int fd = fd_;
  // A device has no file system that would write its blocks out in time:
  // what was written is on it when the editor ends.
  const bool sync = device_ && writable_;
  fd_ = -1;
  writable_ = false;
  device_ = false;
  if (sync && ::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    textkit::FailFromErrno(err, path_);
  }
  if (::close(fd) != 0 && errno != EINTR) textkit::FailFromErrno(errno, path_);
}

void EditFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  writable_ = false;
  device_ = false;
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
  if (fd_ < 0 || !writable_ || device_ || offset < 0 || offset >= length_) return true;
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
