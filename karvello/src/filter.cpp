// filter: the full-text filter over the games of the computer selection.
// A pass reads the record table and the text area in large pieces in file
// order (the games of an index are in file order), so a pass over every
// game is a few dozen reads; only what one game needs is expanded at a time.
#include "karvello/filter.hpp"

#include <algorithm>
#include <cstring>
#include <deque>

#include "karvello/colours.hpp"
#include "karvello/database.hpp"
#include "karvello/dbfile.hpp"
#include "karvello/gamelist.hpp"
#include "karvello/linefield.hpp"
#include "karvello/screen.hpp"
#include "karvello/spelling.hpp"
#include "karvello/textview.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

namespace k = textkit::keys;

constexpr int kFieldColumn = 58;
constexpr int kFieldWidth = kSearchFieldWidth;  // in the search field's place
constexpr int kMaxText = 60;
constexpr std::size_t kMaxFound = 32;          // sets kept for Backspace
constexpr std::int64_t kTextWindow = 1 << 20;  // bytes of the text area read at once
constexpr int kRecordChunk = 512;              // records read at once
constexpr int kHeaderColumn = 57;
constexpr int kHeaderWidth = 22;  // the inside of the search field's box
constexpr int kKeysAtOnce = 256;  // keys taken in one go before the list follows

using Bits = std::vector<std::uint64_t>;

bool Bit(const Bits& bits, std::size_t i) { return (bits[i / 64] >> (i % 64) & 1) != 0; }
void SetBit(Bits& bits, std::size_t i) { bits[i / 64] |= std::uint64_t{1} << (i % 64); }
bool AnyBit(const Bits& bits) {
  return std::any_of(bits.begin(), bits.end(), [](std::uint64_t w) { return w != 0; });
}

// The expanded text with each line's length byte made 0, which no word
// holds: a match never runs from one line into the next. What follows the
// lines that the pane shows (past the line limit, a last lone length
// byte) is cut off.
void TextForSearch(std::string_view stored, std::string& text) {
  dbfile::ExpandTextInto(stored, text);
  std::size_t i = 0;
  int lines = 0;
  do {
    if (i >= text.size()) break;
    const std::size_t len = static_cast<std::uint8_t>(text[i]);
    text[i] = '\0';
    i += len + 1;
    ++lines;
  } while (i + 1 < text.size() && lines < dbfile::kMaxLines);
  if (i < text.size()) text.resize(i);
}

// The database read ahead for one pass: a piece of the record table and a
// window of the text area.
struct Reader {
  std::string records;
  int firstRecord = 0;
  int recordsHeld = 0;
  std::string window;
  std::int64_t windowStart = 0;  // 1-based file position of window[0]
  std::string text;              // the game's text as searched; keeps its room
  std::vector<const Pattern*> missing;
};

dbfile::Record RecordAt(Browser& b, Reader& r, int k) {
  if (k < r.firstRecord || k >= r.firstRecord + r.recordsHeld) {
    const int n = std::min(kRecordChunk, b.db.header.recordCount - k + 1);
    r.records = ReadBlock(b, std::int64_t{b.db.header.recordBase} + std::int64_t{128} * k,
                          std::int64_t{128} * n);
    r.firstRecord = k;
    r.recordsHeld = n;
  }
  return dbfile::DecodeRecord(reinterpret_cast<const std::uint8_t*>(r.records.data()) +
                              128 * static_cast<std::size_t>(k - r.firstRecord));
}

// The stored text of a record, clipped to the text area as the pane loads it.
std::string_view StoredText(Browser& b, Reader& r, const dbfile::Record& rec) {
  const Database& db = b.db;
  const std::int64_t first = std::int64_t{db.header.textBase} + rec.textPos - 1;
  const std::int64_t len = std::min<std::int64_t>(rec.textLen, dbfile::kMaxExpanded);
  const std::int64_t from = std::max<std::int64_t>(first, db.header.textBase);
  const std::int64_t to = std::min<std::int64_t>(first + len - 1, db.file.size);
  if (to < from) return {};
  const std::int64_t n = to - from + 1;
  const auto held = static_cast<std::int64_t>(r.window.size());
  if (from < r.windowStart || from + n > r.windowStart + held) {
    r.window = ReadBlock(b, from, std::min(std::max(n, kTextWindow), db.file.size - from + 1));
    r.windowStart = from;
  }
  return std::string_view(r.window).substr(static_cast<std::size_t>(from - r.windowStart),
                                           static_cast<std::size_t>(n));
}

bool HoldsEvery(Browser& b, Reader& r, int record, const std::vector<Pattern>& words) {
  const dbfile::Record rec = RecordAt(b, r, record);
  // A word that the name lacks must stand in the text.
  std::size_t inText = 0;
  for (const Pattern& w : words)
    if (!Contains(w, rec.gameName)) r.missing[inText++] = &w;
  if (inText == 0) return true;
  TextForSearch(StoredText(b, r, rec), r.text);
  for (std::size_t i = 0; i < inText; ++i)
    if (!Contains(*r.missing[i], r.text)) return false;
  return true;
}

// Every old word stands in a new one: the new words' games are among the old's.
bool Refines(const std::vector<std::string>& now, const std::vector<std::string>& before) {
  return std::all_of(before.begin(), before.end(), [&](const std::string& old) {
    return std::any_of(now.begin(), now.end(),
                       [&](const std::string& w) { return StandsIn(old, w); });
  });
}

int RecordOfSelected(const Browser& b) {
  if (b.scr.selected < 1 || b.scr.selected > IndexCount(b)) return 0;
  return b.idx.index[static_cast<std::size_t>(b.scr.selected - 1)];
}

// The list shows a new index, with the game of that record selected when it
// is in it (else the first), and the cache, text and field follow.
void ShowIndex(Browser& b, std::vector<int> index, int record) {
  ScreenState& s = b.scr;
  b.idx.index = std::move(index);
  const auto at = std::lower_bound(b.idx.index.begin(), b.idx.index.end(), record);
  s.selected =
      at != b.idx.index.end() && *at == record ? static_cast<int>(at - b.idx.index.begin()) + 1 : 1;
  s.listTop = std::max(1, std::min(s.selected, IndexCount(b) - ListRows(b) + 1));
  b.db.cacheFirst = std::max(1, s.listTop - 50);
  FillCache(b);
  b.db.currentPosition = 0;
  b.db.loadedTextPosition = 0;
  s.searchMode = false;
  s.lastTop = 0;  // another game may stand at the same position: repaint the pane
}

std::vector<int> RecordsOf(const Browser& b, const Bits& games) {
  std::vector<int> out;
  const std::vector<int>& base = b.filter.base;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (Bit(games, i)) out.push_back(base[i]);
  return out;
}

// The list for the text typed; false when no game holds its words (the list
// then stays as it was).
bool ApplyText(Browser& b, std::string_view text, std::string& applied) {
  FilterState& f = b.filter;
  const std::vector<std::string> words = FilterWords(text);
  if (words.empty()) {
    ShowIndex(b, f.base, RecordOfSelected(b));
    applied.clear();
    return true;
  }
  while (!f.found.empty() && !Refines(words, f.found.back().folded)) f.found.pop_back();
  Bits games;
  if (!f.found.empty() && f.found.back().folded == words) {
    games = f.found.back().games;
  } else {
    games = GamesWithWords(b, words, f.found.empty() ? Bits() : f.found.back().games);
    if (f.found.size() == kMaxFound) f.found.erase(f.found.begin());
    f.found.push_back({words, games});
  }
  if (!AnyBit(games)) return false;
  ShowIndex(b, RecordsOf(b, games), RecordOfSelected(b));
  applied = std::string(text);
  return true;
}

void EndFilter(Browser& b) {
  std::vector<int> base = std::move(b.filter.base);
  const int record = b.filter.returnRecord;
  b.filter = FilterState();
  ShowIndex(b, std::move(base), record);
}

// Keys typed ahead before the field opened come first, then those that
// arrived with the last key, then the keyboard.
textkit::Key TakeKey(Browser& b, std::deque<textkit::Key>& queue) {
  if (!b.run.pendingKeys.empty() || queue.empty()) return NextKey(b);
  textkit::Key key = std::move(queue.front());
  queue.pop_front();
  return key;
}

// The keys that close the field: one row a key, each telling whether the
// filter goes off (Escape: always; F4: when the field holds no word; Enter:
// never). A filter whose applied text holds no word goes off by any.
struct ClosingKey {
  textkit::Key key;
  bool (*turnsOff)(const LineField& field);
};

const std::vector<ClosingKey>& ClosingKeys() {
  static const std::vector<ClosingKey> table = {
      {k::kEscape, [](const LineField&) { return true; }},
      {k::kEnter, [](const LineField&) { return false; }},
      {k::kF4, [](const LineField& field) { return FilterWords(field.text).empty(); }},
  };
  return table;
}

// The row of a key that closes the field; null for any other key.
const ClosingKey* Closing(const textkit::Key& key) {
  for (const ClosingKey& c : ClosingKeys())
    if (key == c.key) return &c;
  return nullptr;
}

// Keys that came together (typed fast, pasted) change the field first, so
// that the list follows once for all of them; changed tells whether any
// did. The row of the key that closed the field, null when none came.
const ClosingKey* EditByKeys(Browser& b, LineField& field, std::deque<textkit::Key>& queue,
                             bool& changed) {
  do {
    const textkit::Key key = TakeKey(b, queue);
    if (const ClosingKey* closing = Closing(key)) return closing;
    changed = EditField(field, key) == FieldEdit::kChanged || changed;
    while (queue.size() < kKeysAtOnce) {
      textkit::Key more = b.con.ReadKeyNoWait();
      if (more.empty()) break;
      queue.push_back(std::move(more));
    }
  } while (!b.run.pendingKeys.empty() || !queue.empty());
  return nullptr;
}

// After the field: the list, its header and the status line as the keys'
// owner shows them.
void Settle(Browser& b) {
  b.con.ShowCursor(false);
  if (b.scr.focus == FocusOn::kList) {
    RefreshListSide(b);
  } else {
    RefreshList(b);
    RefreshPaneSide(b);
  }
}

std::string HeaderText(const Browser& b, std::size_t width) {
  const std::string count =
      std::to_string(IndexCount(b)) + " von " + std::to_string(b.filter.base.size());
  for (const std::string& text : {"Filter: " + count, "Filter:" + count, count})
    if (text.size() <= width) return text;
  return count.substr(0, width);
}

}  // namespace

std::vector<std::string> FilterWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    // The field types no control code; below 32 a code parts words, so
    // that no word holds the 0 that ends a line in the searched text.
    if (static_cast<std::uint8_t>(c) <= ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  for (std::string& w : words) w = SpellingKeys(w);
  return words;
}

Bits GamesWithWords(Browser& b, const std::vector<std::string>& folded, const Bits& candidates) {
  const std::vector<int>& base = b.filter.base;
  Bits games((base.size() + 63) / 64, 0);
  std::vector<Pattern> needles;
  for (const std::string& w : folded) needles.push_back(MakePattern(w));
  Reader r;
  r.missing.resize(needles.size());
  for (std::size_t i = 0; i < base.size(); ++i) {
    if (!candidates.empty() && !Bit(candidates, i)) continue;
    if (HoldsEvery(b, r, base[i], needles)) SetBit(games, i);
  }
  return games;
}

void RunFilter(Browser& b) {
  FilterState& f = b.filter;
  if (!f.applied) {
    if (IndexCount(b) == 0) {
      ShowStatus(b, "Kein Spiel ausgewählt."_cp);
      b.con.Beep();
      return;
    }
    f.base = b.idx.index;
    f.returnRecord = RecordOfSelected(b);
    f.found.clear();
  }
  f.editing = true;
  std::string applied = f.words;
  LineField field = MakeLineField(f.words, kMaxText, kFieldWidth);
  std::deque<textkit::Key> queue;  // keys that arrived together, taken before the list follows
  bool noMatch = false;
  const ClosingKey* closing = nullptr;
  while (closing == nullptr) {
    RefreshList(b);
    DrawText(b);
    ShowStatus(b, noMatch ? "Kein Spiel enthält alle Wörter."_cp
                          : "Wörter eingeben   ENTER: Übernehmen   ESC: Filter aus"_cp);
    DrawField(b.con, field, SearchRow(b), kFieldColumn, colours::kEditField);
    bool changed = false;
    closing = EditByKeys(b, field, queue, changed);
    if (changed) {
      noMatch = !ApplyText(b, field.text, applied);
      if (noMatch) b.con.Beep();
    }
  }
  f.editing = false;
  if (closing->turnsOff(field) || FilterWords(applied).empty()) {
    EndFilter(b);
  } else {
    f.applied = true;
    f.words = applied;
  }
  Settle(b);
}

bool ReapplyFilter(Browser& b) {
  FilterState& f = b.filter;
  if (!f.applied) return true;
  f.base = b.idx.index;
  f.found.clear();
  const Bits games = GamesWithWords(b, FilterWords(f.words), {});
  if (!AnyBit(games)) {
    f = FilterState();
    return false;
  }
  b.idx.index = RecordsOf(b, games);
  b.db.cacheFirst = 1;
  FillCache(b);
  b.db.currentPosition = 0;
  b.db.loadedTextPosition = 0;
  return true;
}

void DrawFilterHeader(Browser& b) {
  const bool shown = b.filter.applied || b.filter.editing;
  if (b.run.egaMode) {
    const std::string text = shown ? HeaderText(b, kHeaderWidth) : std::string();
    textkit::PrintAt(b.con, 12, kHeaderColumn, colours::kFilterHeaderTall,
                     dbfile::Pad(text, kHeaderWidth));
    return;
  }
  // The 25-row layout has no free row there: the text stands in the frame.
  textkit::PrintAt(b.con, 3, kHeaderColumn, colours::kListFrame, std::string(kHeaderWidth, '\xCD'));
  if (!shown) return;
  // As a frame's title: after one line cell, between blanks, where it fits.
  const std::string text = HeaderText(b, kHeaderWidth);
  if (text.size() + 3 <= kHeaderWidth)
    textkit::PrintAt(b.con, 3, kHeaderColumn + 1, colours::kFilterTitle, " " + text + " ");
  else
    textkit::PrintAt(b.con, 3, kHeaderColumn, colours::kFilterTitle, text);
}

}  // namespace karvello
