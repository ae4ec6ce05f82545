// spelling: the German spellings of a typed text as fixed-length sequences of
// code sets, matched against the stored code page 437 bytes as they are.
#include "karvello/spelling.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "karvello/dbfile.hpp"

namespace karvello {
namespace {

using Codes = std::bitset<256>;

constexpr char kSharpS = '\xE1';
constexpr std::size_t kMaxSpellings = 64;  // a long text of pairs keeps the first ways only

struct Umlaut {
  char upper;  // its key
  char lower;
  char base;
};
constexpr Umlaut kUmlauts[] = {{'\x8E', '\x84', 'A'}, {'\x99', '\x94', 'O'}, {'\x9A', '\x81', 'U'}};

const Umlaut* UmlautOfKey(char key) {
  for (const Umlaut& u : kUmlauts)
    if (key == u.upper) return &u;
  return nullptr;
}

const Umlaut* UmlautOfBase(char base) {
  for (const Umlaut& u : kUmlauts)
    if (base == u.base) return &u;
  return nullptr;
}

// The codes that fold to the key, as the type-ahead folds them.
Codes FoldsTo(char key) {
  Codes set;
  for (int c = 0; c < 256; ++c)
    if (dbfile::FoldChar(static_cast<char>(c)) == key) set.set(static_cast<std::size_t>(c));
  return set;
}

Codes Only(std::initializer_list<char> codes) {
  Codes set;
  for (const char c : codes) set.set(static_cast<std::uint8_t>(c));
  return set;
}

using Way = std::vector<Codes>;

// A way of writing the keys from a position on: how many keys it takes and
// the codes that match them.
struct Step {
  std::size_t used;
  Way codes;
};

// The ways of writing the keys at i, the plain one first.
std::vector<Step> StepsAt(std::string_view keys, std::size_t i) {
  const char k = keys[i];
  const char next = i + 1 < keys.size() ? keys[i + 1] : '\0';
  std::vector<Step> steps;
  if (const Umlaut* u = UmlautOfKey(k)) {
    steps.push_back({1, {FoldsTo(u->base)}});
    steps.push_back({1, {FoldsTo(u->base), FoldsTo('E')}});
  } else if (k == kSharpS) {
    steps.push_back({1, {Only({kSharpS})}});
    steps.push_back({1, {FoldsTo('S'), FoldsTo('S')}});
  } else {
    steps.push_back({1, {FoldsTo(k)}});
  }
  if (const Umlaut* u = UmlautOfBase(k); u && next == 'E')
    steps.push_back({2, {Only({u->upper, u->lower})}});
  if (k == 'S' && next == 'S') steps.push_back({2, {Only({kSharpS})}});
  if (k == 'S' && i + 1 == keys.size()) steps.push_back({1, {Only({kSharpS})}});
  return steps;
}

// Every way of writing the keys from i on (each split into pairs), after
// the codes of before; the plain one first, so it is always among them.
void AddWays(std::string_view keys, std::size_t i, const Way& before, std::vector<Way>& ways,
             bool& complete) {
  if (ways.size() >= kMaxSpellings) {
    complete = false;
    return;
  }
  if (i == keys.size()) {
    if (std::find(ways.begin(), ways.end(), before) == ways.end()) ways.push_back(before);
    return;
  }
  for (const Step& step : StepsAt(keys, i)) {
    Way longer = before;
    longer.insert(longer.end(), step.codes.begin(), step.codes.end());
    AddWays(keys, i + step.used, longer, ways, complete);
  }
}

Spelling Anchored(Way codes) {
  Spelling s;
  s.codes = std::move(codes);
  for (std::size_t j = 0; j < s.codes.size(); ++j)
    if (s.codes[j].count() < s.codes[s.anchor].count()) s.anchor = j;
  for (int c = 0; c < 256; ++c)
    if (s.codes[s.anchor].test(static_cast<std::size_t>(c)))
      s.anchorCodes.push_back(static_cast<char>(c));
  return s;
}

bool MatchesAt(const Spelling& s, const char* at) {
  for (std::size_t j = 0; j < s.codes.size(); ++j)
    if (!s.codes[j].test(static_cast<std::uint8_t>(at[j]))) return false;
  return true;
}

// The scan looks for the anchor's codes with memchr, many times faster than
// testing every position.
bool SpellingIn(const Spelling& s, std::string_view text) {
  const std::size_t len = s.codes.size();
  if (len == 0 || len > text.size()) return false;
  const char* const data = text.data();
  const char* const end = data + (text.size() - len) + s.anchor + 1;
  for (const char code : s.anchorCodes) {
    for (const char* p = data + s.anchor; p < end; ++p) {
      p = static_cast<const char*>(std::memchr(p, code, static_cast<std::size_t>(end - p)));
      if (!p) break;
      if (MatchesAt(s, p - s.anchor)) return true;
    }
  }
  return false;
}

}  // namespace

std::string SpellingKeys(std::string_view typed) {
  std::string out;
  out.reserve(typed.size());
  for (const char c : typed) {
    char key = dbfile::FoldChar(c);
    for (const Umlaut& u : kUmlauts)
      if (c == u.upper || c == u.lower) key = u.upper;
    out.push_back(key);
  }
  return out;
}

Pattern MakePattern(std::string_view keys) {
  Pattern p;
  if (keys.empty()) return p;
  std::vector<Way> ways;
  AddWays(keys, 0, {}, ways, p.complete);
  for (Way& w : ways) p.spellings.push_back(Anchored(std::move(w)));
  return p;
}

std::size_t MatchAt(const Pattern& p, std::string_view text, std::size_t at) {
  std::size_t longest = 0;
  for (const Spelling& s : p.spellings) {
    const std::size_t len = s.codes.size();
    if (len > longest && at + len <= text.size() && MatchesAt(s, text.data() + at)) longest = len;
  }
  return longest;
}

bool Contains(const Pattern& p, std::string_view text) {
  return std::any_of(p.spellings.begin(), p.spellings.end(),
                     [&](const Spelling& s) { return SpellingIn(s, text); });
}

bool StandsIn(std::string_view shorter, std::string_view longer) {
  if (shorter.empty()) return true;
  for (std::size_t at = longer.find(shorter); at != std::string_view::npos;
       at = longer.find(shorter, at + 1)) {
    const char before = at > 0 ? longer[at - 1] : '\0';
    const bool splitsPair =
        (shorter[0] == 'E' && UmlautOfBase(before)) || (shorter[0] == 'S' && before == 'S');
    if (!splitsPair) return true;
  }
  return false;
}

}  // namespace karvello
