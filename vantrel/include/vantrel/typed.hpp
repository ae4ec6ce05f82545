// typed: which bytes of the buffer the user typed since it was last written
// back, as sorted ranges that neither overlap nor touch. Only these bytes go
// back to the file: a byte nobody typed is never written, so another
// program's (or another editor's) change to it is never overwritten.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

struct TypedRange {
  int from = 0;  // first buffer index
  int to = 0;    // one past the last
};
using TypedRanges = std::vector<TypedRange>;

// Records that the byte at buffer index i was typed; neighbours merge.
void MarkTyped(TypedRanges& typed, int i);

// How many typed bytes lie at buffer indexes from `from` on.
std::int64_t TypedFrom(const TypedRanges& typed, int from);

}  // namespace vantrel
