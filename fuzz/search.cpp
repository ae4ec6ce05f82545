// Fuzz target: the index, the computer filter and the folded name search.
// The input gives the options, the computer mask, the search text and then
// the records (50 name bytes and 2 flag bytes each) of a database that is
// otherwise sound; the options repeat the records up to eight times and sort
// them by their folded names as the builder does. The index must hold
// exactly the records the mask selects, the record cache must give the same
// records as the file wherever its window lies, and in a sorted list the
// search must find the first name that begins with the folded text. Each
// record's text is its own name bytes read as a stored text (runs, length
// bytes and all): the full-text filter must list exactly the games whose
// name or expanded lines hold every word of the search text (German spellings alike), and
// the find in the cheat must give every place of the text in the lines.
#include <algorithm>
#include <array>
#include <optional>

#include "fuzz_support.hpp"
#include "karvello/database.hpp"
#include "karvello/filter.hpp"
#include "karvello/find.hpp"
#include "karvello/index.hpp"
#include "karvello/screen.hpp"
#include "karvello/spelling.hpp"
#include "karvello/state.hpp"
#include "kvdata/images.hpp"
#include "textkit/headless.hpp"

namespace {

namespace db = karvello::dbfile;

constexpr std::size_t kFuzzedRecord = 52;  // name and flags; the rest stays blank
constexpr std::size_t kMaxRecords = 112;   // past the cache window of 100, no further

// A sound database without records; its record table is its end.
const std::vector<std::uint8_t>& EmptyDatabase() {
  static const std::vector<std::uint8_t> bytes =
      kvdata::BuildCheatDatabase(kvdata::MinimalCheatSources());
  return bytes;
}

struct Input {
  bool sorted = false;
  std::uint16_t mask = 0;
  std::size_t top = 0;  // where the cache window is moved, scaled to the list
  std::string text;
  std::vector<db::Record> distinct;  // the records the input spells out
  std::vector<std::string> folded;   // their folded names, when sorted; else empty
  std::vector<std::size_t> order;    // the file's record r is distinct[order[r]]
  const db::Record& Record(std::size_t r) const { return distinct[order[r]]; }
};

Input Split(const std::uint8_t* data, std::size_t size) {
  Input in;
  if (size < 5) return in;
  in.sorted = (data[0] & 1) != 0;
  in.mask = static_cast<std::uint16_t>(data[1] | data[2] << 8);
  in.top = data[3];
  const std::size_t textLen = std::min<std::size_t>(data[4] % 32, size - 5);
  in.text.assign(reinterpret_cast<const char*>(data + 5), textLen);
  for (std::size_t at = 5 + textLen; at < size && in.distinct.size() < kMaxRecords;
       at += kFuzzedRecord) {
    std::array<std::uint8_t, kFuzzedRecord> raw;
    raw.fill(' ');
    std::copy_n(data + at, std::min(kFuzzedRecord, size - at), raw.begin());
    db::Record& r = in.distinct.emplace_back();
    r.gameName.assign(raw.begin(), raw.begin() + db::kNameSize);
    r.author.assign(db::kAuthorSize, ' ');
    r.sourceFile = "A.TXT";  // textPos and textLen are set where the database is made
    r.flags = static_cast<std::uint16_t>(raw[50] | raw[51] << 8);
  }
  // Copies of the records make lists long enough for the cache window to
  // move (it holds 100 entries) from inputs that stay short; a copy is a
  // second place in the order, not a second record to build.
  const std::size_t copies = 1 + ((data[0] >> 1) & 7);
  std::size_t times = 1;
  while (times < copies && (times + 1) * in.distinct.size() <= kMaxRecords) ++times;
  // Sorted as the builder sorts, by folded name, keeping the order of equal
  // names: the copies of a run of equal names then follow each other.
  in.folded.resize(in.distinct.size());
  if (in.sorted)
    for (std::size_t i = 0; i < in.distinct.size(); ++i)
      in.folded[i] = db::Fold(in.distinct[i].gameName);
  std::vector<std::size_t> byName(in.distinct.size());
  for (std::size_t i = 0; i < byName.size(); ++i) byName[i] = i;
  std::stable_sort(byName.begin(), byName.end(),
                   [&](std::size_t x, std::size_t y) { return in.folded[x] < in.folded[y]; });
  in.order.reserve(byName.size() * times);
  for (std::size_t from = 0; from < byName.size();) {
    std::size_t to = from + 1;
    // Unsorted, every key is left empty: the whole list is one run, copied whole.
    while (to < byName.size() && in.folded[byName[to]] == in.folded[byName[from]]) ++to;
    for (std::size_t t = 0; t < times; ++t)
      for (std::size_t i = from; i < to; ++i) in.order.push_back(byName[i]);
    from = to;
  }
  return in;
}

std::vector<std::uint8_t> DatabaseOf(const Input& in) {
  const std::vector<std::uint8_t>& empty = EmptyDatabase();
  const std::size_t count = in.order.size();
  std::vector<std::uint8_t> bytes;
  bytes.reserve(empty.size() + (db::kRecordSize + db::kNameSize) * count);
  bytes = empty;
  const std::size_t at = bytes.size();
  bytes.resize(at + db::kRecordSize * count);
  const auto textBase = static_cast<std::int32_t>(bytes.size() + 1);
  db::Record r;  // one record, its strings' room kept from copy to copy
  for (std::size_t i = 0; i < count; ++i) {
    r = in.Record(i);
    r.textPos = static_cast<std::int32_t>(1 + db::kNameSize * i);
    r.textLen = db::kNameSize;
    db::EncodeRecord(r, bytes.data() + at + db::kRecordSize * i);
    bytes.insert(bytes.end(), r.gameName.begin(), r.gameName.end());
  }
  db::Header h = db::DecodeHeader(bytes.data());
  h.recordCount = static_cast<std::int16_t>(count);
  h.textBase = textBase;
  db::EncodeHeader(h, bytes.data());
  return bytes;
}

// The oracle of the German spellings, straight from their rules and
// trying every way: whether the typed text from i on matches the text from
// j on, ending at end (npos: anywhere).
bool Spelt(std::string_view typed, std::size_t i, std::string_view text, std::size_t j,
           std::size_t end) {
  if (i == typed.size()) return end == std::string_view::npos || j == end;
  if (j >= text.size()) return false;
  const auto fold = [](char c) { return db::FoldChar(c); };
  const auto umlautOf = [](char base, char c) {
    const std::string_view of = base == 'A' ? "\x84\x8E" : base == 'O' ? "\x94\x99" : "\x81\x9A";
    return (base == 'A' || base == 'O' || base == 'U') && of.find(c) != std::string_view::npos;
  };
  const char c = typed[i];
  const char base = fold(c);
  const bool umlaut = umlautOf(base, c);
  const bool last = i + 1 == typed.size();
  const char nextTyped = last ? '\0' : fold(typed[i + 1]);
  const char nextText = j + 1 < text.size() ? fold(text[j + 1]) : '\0';
  const char t = text[j];
  return (fold(t) == base && Spelt(typed, i + 1, text, j + 1, end)) ||
         (umlaut && fold(t) == base && nextText == 'E' && Spelt(typed, i + 1, text, j + 2, end)) ||
         (c == '\xE1' && fold(t) == 'S' && nextText == 'S' &&
          Spelt(typed, i + 1, text, j + 2, end)) ||
         (!umlaut && nextTyped == 'E' && umlautOf(base, t) &&
          Spelt(typed, i + 2, text, j + 1, end)) ||
         (base == 'S' && nextTyped == 'S' && t == '\xE1' &&
          Spelt(typed, i + 2, text, j + 1, end)) ||
         (base == 'S' && last && t == '\xE1' && Spelt(typed, i + 1, text, j + 1, end));
}

bool SpeltIn(std::string_view typed, std::string_view text) {
  for (std::size_t j = 0; j < text.size(); ++j)
    if (Spelt(typed, 0, text, j, std::string_view::npos)) return true;
  return false;
}

// The oracle of the filter: the record's name, then its lines.
bool HoldsAll(const db::Record& r, const std::vector<std::string>& words) {
  const std::string text = db::ExpandText(r.gameName);
  std::vector<std::string_view> parts = {r.gameName};
  for (const db::LineSpan& l : db::SplitLines(text))
    parts.push_back(std::string_view(text).substr(l.start, l.length));
  for (const std::string& w : words) {
    bool found = false;
    for (const std::string_view p : parts) found = found || SpeltIn(w, p);
    if (!found) return false;
  }
  return true;
}

bool BeginsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0 && s.size() >= prefix.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Input in = Split(data, size);
  const std::vector<std::uint8_t> file = DatabaseOf(in);
  const std::string path = kvfuzz::Scratch() + "/KARVELLO.DAT";
  kvfuzz::WriteFile(path, file.data(), file.size());

  auto hc = textkit::MakeHeadless({}, 50);
  hc.device->keepPicture = false;  // rendering the last screen was a sixth of each run
  karvello::Browser b(*hc.console, karvello::DefaultSettings());
  b.paths.datPath = path;
  b.run.computerMask = in.mask;
  karvello::OpenDatabase(b);
  karvello::CheckHeader(b);
  b.con.SetTextRows(43);  // the index shows its message in the status line
  karvello::BuildIndex(b);
  karvello::FillCache(b);

  // The filter: a record is listed when it has a selected type, or when the
  // mask selects every main type (all of bits 0-7 but 5).
  std::vector<int> expected;
  for (std::size_t r = 0; r < in.order.size(); ++r)
    if ((in.mask & in.Record(r).flags) != 0 || (in.mask & 223) == 223)
      expected.push_back(static_cast<int>(r) + 1);
  KV_REQUIRE(b.idx.index == expected, "index of " + std::to_string(b.idx.index.size()) +
                                          " entries, " + std::to_string(expected.size()) +
                                          " expected");
  const int count = karvello::IndexCount(b);
  if (count == 0) return 0;

  // The cache window moved to a top chosen by the input: every position
  // still gives the record of the file.
  karvello::ShiftCacheWindow(b,
                             1 + static_cast<int>(in.top * static_cast<std::size_t>(count) / 256));
  for (int p = 1; p <= count; ++p)
    KV_REQUIRE(
        karvello::GameName(b, p) ==
            in.Record(static_cast<std::size_t>(b.idx.index[static_cast<std::size_t>(p - 1)] - 1))
                .gameName,
        "name at list position " + std::to_string(p));

  // The filter over the index, and over the games a shorter text left.
  b.filter.base = b.idx.index;
  const std::vector<std::string> words = karvello::FilterWords(in.text);
  // A text of many pairs keeps only its first spellings: then only what is
  // found is checked.
  const std::string& findText = in.text;
  const bool complete = karvello::MakePattern(karvello::SpellingKeys(findText)).complete &&
                        std::all_of(words.begin(), words.end(), [](const std::string& w) {
                          return karvello::MakePattern(w).complete;
                        });
  const std::vector<std::uint64_t> all = karvello::GamesWithWords(b, words, {});
  std::vector<std::uint64_t> wider;
  if (!words.empty()) {
    std::vector<std::string> shorter = words;
    shorter.back().pop_back();
    if (shorter.back().empty()) shorter.pop_back();
    wider = karvello::GamesWithWords(b, shorter, {});
  }
  const std::vector<std::uint64_t> narrowed = karvello::GamesWithWords(b, words, wider);
  // A record's text is its name, so copies share the oracle's answer.
  std::vector<std::optional<bool>> holds(in.distinct.size());
  for (int p = 1; p <= count; ++p) {
    const auto i = static_cast<std::size_t>(p - 1);
    const bool listed = (all[i / 64] >> (i % 64) & 1) != 0;
    const std::size_t d = in.order[static_cast<std::size_t>(b.idx.index[i] - 1)];
    std::optional<bool>& known = holds[d];
    if (!known) known = HoldsAll(in.distinct[d], words);
    KV_REQUIRE(listed == *known || (!complete && !listed),
               "filter at list position " + std::to_string(p));
    KV_REQUIRE(listed == ((narrowed[i / 64] >> (i % 64) & 1) != 0),
               "narrowed filter at list position " + std::to_string(p));
  }

  // Find in the text of the first game.
  karvello::LoadCheatText(b, 1);
  // Every match is one; all are found unless the text has too many pairs.
  std::size_t expectedMatches = 0;
  for (int n = 1; n <= karvello::LineCount(b) && !findText.empty(); ++n) {
    const std::string_view line = karvello::CheatLine(b, n);
    for (std::size_t at = 0; at < line.size(); ++at)
      expectedMatches += Spelt(findText, 0, line, at, std::string_view::npos) ? 1 : 0;
  }
  const std::vector<karvello::TextMatch> matches = karvello::FindInText(b, findText);
  KV_REQUIRE(!complete || matches.size() == expectedMatches,
             "find: " + std::to_string(matches.size()) + " matches, " +
                 std::to_string(expectedMatches) + " expected");
  for (const karvello::TextMatch& m : matches)
    KV_REQUIRE(
        Spelt(findText, 0, karvello::CheatLine(b, m.line), static_cast<std::size_t>(m.column),
              static_cast<std::size_t>(m.column + m.length)),
        "find: a match that is none");

  // The names at the list positions were checked against the records above,
  // so the records' folded names serve the type-ahead's oracle.
  const auto foldedName = [&](int p) -> const std::string& {
    return in.folded[in.order[static_cast<std::size_t>(
        b.idx.index[static_cast<std::size_t>(p - 1)] - 1)]];
  };
  for (const std::string& typed : {in.text, db::Pad(in.text, 21)}) {
    const int found = karvello::FindGame(b, typed);
    KV_REQUIRE(found >= 1 && found <= count, "search result " + std::to_string(found));
    if (!in.sorted) continue;
    const std::string k = db::Fold(typed);
    int first = 0;
    for (int p = 1; p <= count && first == 0; ++p)
      if (BeginsWith(foldedName(p), k)) first = p;
    if (first != 0)
      KV_REQUIRE(found == first,
                 "found " + std::to_string(found) + ", first match " + std::to_string(first));
  }
  return 0;
}
