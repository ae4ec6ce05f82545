// scratch: unnamed temporary files and range copies.
#include "vantrel/scratch.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vantrel {

std::string ScratchDirectory(const std::string& dir) {
  if (!dir.empty()) return dir;
  const char* tmp = std::getenv("TMPDIR");
  std::string d = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (d.size() > 1 && d.back() == '/') d.pop_back();
  return d;
}

textkit::UniqueFd OpenScratch(const std::string& dir, int& err) {
  const std::string d = ScratchDirectory(dir);
  textkit::UniqueFd fd(::open(d.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (fd) return fd;
  // A file system without unnamed files: a name of its own, gone at once.
  std::string name = d + "/vantrel-XXXXXX";
  fd.reset(::mkostemp(name.data(), O_CLOEXEC));
  if (!fd) {
    err = errno;
    return fd;
  }
  ::unlink(name.c_str());
  return fd;
}

int ReadFully(int fd, std::int64_t at, std::uint8_t* dest, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, dest + done, n - done,
                                static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;  // the source is shorter than it was
    done += static_cast<std::size_t>(got);
  }
  return 0;
}

int WriteFullyAt(int fd, std::int64_t at, const std::uint8_t* src, std::size_t n,
                 std::size_t* wrote) {
  std::size_t local = 0;
  std::size_t& done = wrote ? *wrote : local;
  done = 0;
  while (done < n) {
    const ssize_t put = ::pwrite(fd, src + done, n - done,
                                 static_cast<off_t>(at + static_cast<std::int64_t>(done)));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    done += static_cast<std::size_t>(put);
  }
  return 0;
}

namespace {

// In the kernel: no copy passes through the program, so memory stays flat
// and a file system that shares extents may not copy at all. 0 when it
// went, -1 when the kernel cannot copy between these two files.
int KernelCopy(int from, std::int64_t fromAt, int to, std::int64_t toAt, std::int64_t n,
               std::int64_t& done, const CopyProgress& progress) {
  while (done < n) {
    auto inAt = static_cast<off_t>(fromAt + done);
    auto outAt = static_cast<off_t>(toAt + done);
    const auto piece =
        static_cast<std::size_t>(std::min<std::int64_t>(n - done, 16 * kScratchPiece));
    const ssize_t put = ::copy_file_range(from, &inAt, to, &outAt, piece, 0);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int err = errno;
      if (done == 0 && (err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == ENOSYS ||
                        err == EBADF || err == ETXTBSY))
        return -1;
      return err;
    }
    if (put == 0) return EIO;
    done += put;
    if (progress && !progress(done)) return ECANCELED;
  }
  return 0;
}

}  // namespace

int CopyRange(int from, std::int64_t fromAt, int to, std::int64_t toAt, std::int64_t n,
              std::int64_t& done, const CopyProgress& progress) {
  done = 0;
  if (n <= 0) return 0;
  if (const int err = KernelCopy(from, fromAt, to, toAt, n, done, progress); err >= 0) return err;
  std::vector<std::uint8_t> piece(static_cast<std::size_t>(
      std::min<std::int64_t>(n, static_cast<std::int64_t>(kScratchPiece))));
  while (done < n) {
    const auto k = static_cast<std::size_t>(
        std::min<std::int64_t>(n - done, static_cast<std::int64_t>(piece.size())));
    if (const int err = ReadFully(from, fromAt + done, piece.data(), k); err != 0) return err;
    std::size_t wrote = 0;
    const int err = WriteFullyAt(to, toAt + done, piece.data(), k, &wrote);
    done += static_cast<std::int64_t>(wrote);
    if (err != 0) return err;
    if (progress && !progress(done)) return ECANCELED;
  }
  return 0;
}

}  // namespace vantrel
