// infile: chunked search, forward with the C library's byte search and
// backward with a search from the end of each chunk that tests sixteen
// places at once by their first and last bytes.
#include "vantrel/infile.hpp"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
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
  const std::uint8_t first = p[0];
  const std::uint8_t lastByte = p[m - 1];
  const auto matchesAt = [&](std::size_t s) {
    return data[s] == first && data[s + m - 1] == lastByte &&
           std::memcmp(data + s + 1, p + 1, m - 2) == 0;
  };
  std::size_t starts = size - m + 1;  // places a match can begin, counted from 0
#if defined(__SSE2__)
  // Sixteen places at a time, from the end: those whose first and last bytes
  // both fit are checked whole, the highest first.
  const __m128i wantFirst = _mm_set1_epi8(static_cast<char>(first));
  const __m128i wantLast = _mm_set1_epi8(static_cast<char>(lastByte));
  while (starts >= 16) {
    const std::size_t from = starts - 16;
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from + m - 1));
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpeq_epi8(a, wantFirst), _mm_cmpeq_epi8(b, wantLast))));
    while (mask != 0) {
      const int bit = 31 - __builtin_clz(mask);
      if (matchesAt(from + static_cast<std::size_t>(bit)))
        return from + static_cast<std::size_t>(bit);
      mask &= ~(1u << bit);
    }
    starts = from;
  }
#endif
  while (starts > 0)
    if (matchesAt(--starts)) return starts;
  return size;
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
