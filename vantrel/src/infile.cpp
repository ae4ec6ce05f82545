// infile: chunked search with the C library's byte search.
#include "vantrel/infile.hpp"

#include <string.h>

#include <algorithm>

namespace vantrel {

std::size_t FindBytes(const std::uint8_t* data, std::size_t size, std::string_view pattern) {
  if (pattern.empty()) return 0;
  const void* at = ::memmem(data, size, pattern.data(), pattern.size());
  return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data) : size;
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
