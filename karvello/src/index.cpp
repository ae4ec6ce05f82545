// index: the computer filter over all records and the type-ahead search.
#include "karvello/index.hpp"

#include <algorithm>

#include "karvello/database.hpp"
#include "karvello/screen.hpp"
#include "textkit/text.hpp"

namespace karvello {
namespace {

// Every type bit of 0-7 but the unused bit 5: such a mask lists all records.
constexpr std::uint16_t kAllTypes = 223;
constexpr int kChunkRecords = 512;  // records read per file access while indexing

bool BeginsWith(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && name.compare(0, prefix.size(), prefix) == 0;
}

std::string FoldedName(Browser& b, int p) { return dbfile::Fold(GameName(b, p)); }

}  // namespace

void BuildIndex(Browser& b) {
  ShowStatus(b, "Baue Index auf... Bitte warten!");
  const std::uint16_t mask = b.run.computerMask;
  const bool all = (mask & kAllTypes) == kAllTypes;
  const int count = b.db.header.recordCount;
  b.idx.index.clear();
  b.idx.index.reserve(static_cast<std::size_t>(std::max(count, 0)));
  for (int first = 1; first <= count; first += kChunkRecords) {
    const int n = std::min(kChunkRecords, count - first + 1);
    const std::string bytes = ReadBlock(
        b, std::int64_t{b.db.header.recordBase} + std::int64_t{128} * first, std::int64_t{128} * n);
    for (int i = 0; i < n; ++i) {
      const dbfile::Record r = dbfile::DecodeRecord(
          reinterpret_cast<const std::uint8_t*>(bytes.data()) + 128 * static_cast<std::size_t>(i));
      if ((mask & r.flags) != 0 || all) b.idx.index.push_back(first + i);
    }
  }
  b.db.currentPosition = 0;
  b.db.loadedTextPosition = 0;
}

int MidpointHalfEven(int lo, int hi) {
  const int sum = lo + hi;
  const int down = sum / 2;  // lo, hi >= 0
  if (sum % 2 == 0) return down;
  return down % 2 == 0 ? down : down + 1;
}

int FindGame(Browser& b, std::string_view typed) {
  const std::string k = dbfile::Fold(typed);
  // The first entry is compared over the folded text's length: the search
  // below never probes entry 1, so a text typed after leading blanks must
  // find it here too.
  const std::string first = FoldedName(b, 1);
  if (first.substr(0, std::min(first.size(), k.size())) == k) return 1;
  if (textkit::TrimRight(typed).empty()) return 1;

  const int count = IndexCount(b);
  int lo = 1;
  int hi = count;
  int mid = 0;
  for (;;) {
    mid = MidpointHalfEven(lo, hi);
    const std::string m = FoldedName(b, mid);
    if (k < m)
      hi = mid;
    else if (k > m)
      lo = mid;
    else
      break;
    if (hi - lo < 2) break;
  }
  if (mid < count && BeginsWith(FoldedName(b, mid + 1), k)) ++mid;
  int r = mid + 1;
  while (r > 1 && BeginsWith(FoldedName(b, r - 1), k)) --r;
  return std::min(r, count);
}

}  // namespace karvello
