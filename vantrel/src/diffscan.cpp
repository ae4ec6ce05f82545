// diffscan: the file against its backup, chunk by chunk, either way.
#include "vantrel/diffscan.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "textkit/failure.hpp"

namespace vantrel {
namespace {

// memcmp says only whether a block differs; the byte loop then finds where,
// in one block at most.
constexpr std::size_t kBlock = 4096;

// The file's bytes (the unwritten ones laid over them) and the backup's at
// [at, at + n): n becomes the count the file had, and the answer is the
// count the backup had.
std::size_t ReadPair(const DiffScan& s, std::int64_t at, std::size_t& n, std::uint8_t* mine,
                     std::uint8_t* theirs) {
  n = s.file->ReadAt(at, mine, n);
  if (s.unwritten) {
    const std::int64_t end = at + static_cast<std::int64_t>(n);
    for (auto it = s.unwritten->lower_bound(at); it != s.unwritten->end() && it->first < end; ++it)
      mine[static_cast<std::size_t>(it->first - at)] = it->second.now;
  }
  return ReadBackupAt(s.backup, at, theirs, n);
}

std::uint8_t* Chunks(const DiffScan& s, std::vector<std::uint8_t>& local) {
  std::vector<std::uint8_t>& buf = s.scratch ? *s.scratch : local;
  if (buf.size() < 2 * s.chunk) buf.resize(2 * s.chunk);
  return buf.data();
}

}  // namespace

std::size_t FirstMismatch(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t i = 0;
  while (i + kBlock <= n && std::memcmp(a + i, b + i, kBlock) == 0) i += kBlock;
  for (; i < n; ++i)
    if (a[i] != b[i]) return i;
  return n;
}

std::size_t LastMismatch(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  std::size_t end = n;
  while (end >= kBlock && std::memcmp(a + end - kBlock, b + end - kBlock, kBlock) == 0)
    end -= kBlock;
  while (end > 0) {
    --end;
    if (a[end] != b[end]) return end;
  }
  return n;
}

std::size_t ReadBackupAt(int fd, std::int64_t offset, std::uint8_t* dest, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(fd, dest + done, n - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) textkit::FailFromErrno(errno, "backup");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::int64_t NextDifference(const DiffScan& s, std::int64_t from) {
  const std::int64_t length = s.file->Length();
  std::vector<std::uint8_t> local;
  std::uint8_t* mine = Chunks(s, local);
  std::uint8_t* theirs = mine + s.chunk;
  for (std::int64_t p = std::max<std::int64_t>(from, 0); p < length;) {
    auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(s.chunk), length - p));
    const std::size_t had = ReadPair(s, p, n, mine, theirs);
    if (n == 0) break;  // the file ends here after all
    // No mismatch before the backup's end gives that end: the byte past it differs.
    const std::size_t k = FirstMismatch(mine, theirs, std::min(had, n));
    if (k < n) return p + static_cast<std::int64_t>(k);
    p += static_cast<std::int64_t>(n);
    if (p < length && s.progress && !s.progress(p)) return kDiffCancelled;
  }
  return kNoDifference;
}

std::int64_t PreviousDifference(const DiffScan& s, std::int64_t from) {
  std::int64_t hi = std::min(from, s.file->Length() - 1);
  std::vector<std::uint8_t> local;
  std::uint8_t* mine = Chunks(s, local);
  std::uint8_t* theirs = mine + s.chunk;
  while (hi >= 0) {
    const std::int64_t lo = std::max<std::int64_t>(0, hi - static_cast<std::int64_t>(s.chunk) + 1);
    auto n = static_cast<std::size_t>(hi - lo + 1);
    const std::size_t had = ReadPair(s, lo, n, mine, theirs);
    if (had < n) return lo + static_cast<std::int64_t>(n) - 1;  // past the backup's end
    if (const std::size_t k = LastMismatch(mine, theirs, n); k < n)
      return lo + static_cast<std::int64_t>(k);
    if (lo == 0) break;
    hi = lo - 1;
    if (s.progress && !s.progress(hi)) return kDiffCancelled;
  }
  return kNoDifference;
}

}  // namespace vantrel
