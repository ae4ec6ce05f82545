// typed: the ranges of typed buffer bytes.
#include "vantrel/typed.hpp"

#include <algorithm>

namespace vantrel {

void MarkTyped(TypedRanges& typed, int i) {
  // The first range that ends at i or later: it holds i, touches it, or lies after it.
  auto at = std::lower_bound(typed.begin(), typed.end(), i,
                             [](const TypedRange& r, int v) { return r.to < v; });
  if (at != typed.end() && at->from <= i) {
    if (i < at->to) return;
    at->to = i + 1;  // i follows the range
  } else if (at != typed.end() && at->from == i + 1) {
    at->from = i;  // i comes just before it
    return;
  } else {
    typed.insert(at, TypedRange{i, i + 1});
    return;
  }
  const auto next = at + 1;
  if (next != typed.end() && next->from == at->to) {
    at->to = next->to;
    typed.erase(next);
  }
}

std::int64_t TypedFrom(const TypedRanges& typed, int from) {
  std::int64_t n = 0;
  for (const TypedRange& r : typed) n += std::max(0, r.to - std::max(r.from, from));
  return n;
}

}  // namespace vantrel
