// memcopy: a block copy through a scratch buffer.
#include "textkit/memcopy.hpp"

#include <algorithm>
#include <vector>

#include "textkit/failure.hpp"

namespace textkit {

void MemCopy(const std::uint8_t* src, std::size_t srcLen, std::uint8_t* dest, std::size_t destLen) {
  if (destLen > srcLen) Fail(FailCode::kInvalidArgument, "MemCopy destination longer than source");
  const std::vector<std::uint8_t> scratch(src, src + srcLen);
  std::copy_n(scratch.begin(), destLen, dest);
}

}  // namespace textkit
