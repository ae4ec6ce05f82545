// infile: chunked search, forward with the C library's byte search and
// backward with a Horspool search from the end of each chunk.
#include "vantrel/infile.hpp"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace vantrel {

std::size_t FindBytes(const std::uint8_t* data, std::size_t size, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const void* at = ::memmem(data, size, pattern.data(), pattern.size());
  return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data) : size;
}

std::size_t FindBytesBackward(const std::uint8_t* data, std::size_t size,
                              std::string_view pattern) {
  const std::size_t m = pattern.size();
  if (m == 0) return size;
  if (m > size) return size;
  const auto* p = reinterpret_cast<const std::uint8_t*>(pattern.data());
  if (m == 1) {
    const void* at = ::memrchr(data, p[0], size);
    return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data) : size;
  }
  // Horspool from the end: the window's first byte decides the step, by how
  // far into the pattern that byte next occurs.
  std::array<std::size_t, 256> shift;
  shift.fill(m);
  for (std::size_t k = m - 1; k >= 1; --k) shift[p[k]] = k;
  const std::uint8_t first = p[0];
  std::size_t s = size - m;
  for (;;) {
    const std::uint8_t c = data[s];
    if (c == first && std::memcmp(data + s + 1, p + 1, m - 1) == 0) return s;
    const std::size_t step = shift[c];
    if (step > s) return size;
    s -= step;
  }
}

std::int64_t InFileBackward(std::int64_t last, const EditFile& file, std::string_view pattern,
                            const InFileOptions& options) {
  const std::int64_t length = file.Length();
  const auto m = static_cast<std::int64_t>(pattern.size());
  // The last place where a whole match fits.
  std::int64_t hi = std::min(last, length - std::max<std::int64_t>(m, 1) + 1);
  if (hi < 1) return 0;
  if (pattern.empty()) return hi;
  const std::size_t chunk = std::max(options.chunk, 2 * pattern.size());
  std::vector<std::uint8_t> local;
  std::vector<std::uint8_t>& buf = options.scratch ? *options.scratch : local;
  if (buf.size() < chunk) buf.resize(chunk);
  const std::int64_t starts = static_cast<std::int64_t>(chunk) - (m - 1);  // match starts per chunk
  for (;;) {
    const std::int64_t lo = std::max<std::int64_t>(1, hi - starts + 1);
    // Starts lo..hi, and the bytes the last of them needs.
    const auto want = static_cast<std::size_t>(hi - lo + m);
    const std::size_t got = file.ReadAt(lo - 1, buf.data(), want);
    const std::size_t k = FindBytesBackward(buf.data(), got, pattern);
    if (k < got) return lo + static_cast<std::int64_t>(k);
    if (lo == 1) return 0;
    hi = lo - 1;
    if (options.progress && !options.progress(hi)) return kSearchCancelled;
  }
}

std::int64_t InFile(std::int64_t start, const EditFile& file, std::string_view pattern,
                    const InFileOptions& options) {
  const std::int64_t length = file.Length();
  std::int64_t p = std::max<std::int64_t>(start, 1);
  if (p > length) return 0;
  if (pattern.empty()) return p;
  const auto m = static_cast<std::int64_t>(pattern.size());
  const std::size_t chunk = std::max(options.chunk, 2 * pattern.size());
  std::vector<std::uint8_t> local;
  std::vector<std::uint8_t>& buf = options.scratch ? *options.scratch : local;
  if (buf.size() < chunk) buf.resize(chunk);
  while (p + m - 1 <= length) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(chunk), length - p + 1));
    const std::size_t got = file.ReadAt(p - 1, buf.data(), want);
    if (got < pattern.size()) break;  // the file ends here after all
    const std::size_t k = FindBytes(buf.data(), got, pattern);
    if (k < got) return p + static_cast<std::int64_t>(k);
    if (got < want || p + static_cast<std::int64_t>(got) - 1 >= length) break;
    // The next chunk begins where a match cut off by this one's end would.
    p += static_cast<std::int64_t>(got) - (m - 1);
    if (options.progress && !options.progress(p)) return kSearchCancelled;
  }
  return 0;
}

}  // namespace vantrel
