// database: the cheat database file, read only and kept open for the run.
// Reads go through ReadBlock, which refuses anything outside the file, so a
// malformed file can end the program on the error screen but never make it
// read beyond the file or show stray memory.
#include "karvello/database.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "karvello/karvello.hpp"
#include "textkit/failure.hpp"

namespace karvello {
namespace {

constexpr textkit::FailCode kReadPastEnd = textkit::FailCode::kInputPastEnd;

// Reads exactly n bytes at offset off; a short read means the file shrank.
void ReadExactly(const DatabaseFile& f, std::int64_t off, char* out, std::size_t n) {
  // pread may deliver less than asked for, so the loop continues at the first byte still lacking.
  // An interrupted call is simply repeated.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got =
        pread(f.fd, out + done, n - done, static_cast<off_t>(off) + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      textkit::FailFromErrno(errno, "database read");
    }
    if (got == 0) textkit::Fail(kReadPastEnd, "database shorter than measured");
    done += static_cast<std::size_t>(got);
  }
}

// With a size of 1000, a block of 128 bytes at 873 just fits (872 + 128 = 1000) and one at 874
// does not. A block of length 0 may even stand at 1001, directly behind the last byte.
bool InFile(const Browser& b, std::int64_t pos, std::int64_t len) {
  return pos >= 1 && len >= 0 && pos - 1 + len <= b.db.file.size;
}

void RequireBlock(const Browser& b, std::int64_t pos, std::int64_t len, const char* what) {
  if (!InFile(b, pos, len))
    textkit::Fail(kReadPastEnd, std::string("block outside the file: ") + what);
}

bool InIndex(const Browser& b, int p) { return p >= 1 && p <= IndexCount(b); }

// Does no range check of its own; callers test InIndex first.
int RecordOf(const Browser& b, int p) { return b.idx.index[static_cast<std::size_t>(p - 1)]; }

}  // namespace

DatabaseFile::~DatabaseFile() {
  if (fd >= 0) close(fd);
}

// The range check comes before the allocation, so a wild length from a damaged file is refused
// instead of sizing the string.
std::string ReadBlock(const Browser& b, std::int64_t pos, std::int64_t len) {
  RequireBlock(b, pos, len, "read");
  std::string out(static_cast<std::size_t>(len), '\0');
  ReadExactly(b.db.file, pos - 1, out.data(), out.size());
  return out;
}

// Record 0 carries the data version, so games start at 1. With recordBase 1001, record 3 starts at
// 1001 + 384 = 1385.
dbfile::Record ReadRecord(const Browser& b, int k) {
  const std::string bytes =
      ReadBlock(b, static_cast<std::int64_t>(b.db.header.recordBase) + std::int64_t{128} * k, 128);
  return dbfile::DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

void OpenDatabase(Browser& b) {
  Database& db = b.db;
  const int fd = open(b.paths.datPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) textkit::FailFromErrno(errno, b.paths.datPath);
  // Stored at once, so that the destructor of DatabaseFile owns the descriptor whatever fails
  // afterwards.
  db.file.fd = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0) textkit::FailFromErrno(errno, b.paths.datPath);
  // Must be set before the first ReadBlock, whose range check compares against it.
  db.file.size = static_cast<std::int64_t>(st.st_size);

  const std::string head = ReadBlock(b, 1, static_cast<std::int64_t>(dbfile::kHeaderSize));
  db.header = dbfile::DecodeHeader(reinterpret_cast<const std::uint8_t*>(head.data()));
  db.edition = dbfile::EditionOf(db.header.magic);
  if (db.edition == dbfile::Edition::kConsole) b.con.Print("Konsole: ");
  db.computerNames = dbfile::ComputerNames(db.edition);
}

void CheckHeader(Browser& b) {
  Database& db = b.db;
  const dbfile::Header& h = db.header;
  const std::string len = ReadBlock(b, h.infoPos, 1);
  // The info text is stored as a length byte followed by its characters. The cast keeps lengths
  // above 127 from turning negative.
  db.info = ReadBlock(b, std::int64_t{h.infoPos} + 1, static_cast<std::uint8_t>(len[0]));
  b.con.PrintLine(db.info);

  const std::string record0 = ReadBlock(b, h.recordBase, 128);
  int major = 0;
  int minor = 0;
  dbfile::DecodeVersion(reinterpret_cast<const std::uint8_t*>(record0.data()), major, minor);
  if (!dbfile::VersionAccepted(major, minor)) ShowErrorScreen(b, "Falsche Daten-Version");

  // Every block the browser reads must lie inside the file; a header that
  // points elsewhere is a damaged file, reported before the screen is set up.
  if (h.recordCount < 0) textkit::Fail(kReadPastEnd, "negative record count");
  // One more than recordCount, because record 0 precedes the games: 100 games need 101 * 128 =
  // 12928 bytes.
  RequireBlock(b, h.recordBase, std::int64_t{128} * (h.recordCount + 1), "records");
  RequireBlock(b, h.shapesPos, dbfile::kShapesSize, "character shapes");
  RequireBlock(b, h.titlePos, dbfile::kTitleSize, "title");
  RequireBlock(b, h.closingPos, dbfile::kClosingSize, "closing screen");
  RequireBlock(b, h.helpPos, std::int64_t{dbfile::kHelpPageSize} * dbfile::kHelpPages, "help");
  // Only the start is checked here, since LoadCheatText clips each text to the end of the file.
  RequireBlock(b, h.textBase, 0, "text area");

  b.scr.selected = 1;
  b.scr.listTop = 1;
  db.cacheFirst = 1;
}

// Slot i stands for list position cacheFirst + i, so cacheFirst must be set before the call. Slots
// whose position lies outside the index stay invalid.
void FillCache(Browser& b) {
  Database& db = b.db;
  db.cacheValid.fill(false);
  // Consecutive record numbers are read in one go: with every type selected
  // the whole window is a single read.
  int i = 0;
  while (i < kCacheSlots) {
    const int p = db.cacheFirst + i;
    if (!InIndex(b, p)) {
      ++i;
      continue;
    }
    // For the records 5, 6, 7, 9 the run grows to 3 and is read from record 5; record 9 then
    // starts a read of its own.
    int run = 1;
    while (i + run < kCacheSlots && InIndex(b, p + run) &&
           RecordOf(b, p + run) == RecordOf(b, p) + run)
      ++run;
    const std::string bytes =
        ReadBlock(b, std::int64_t{db.header.recordBase} + std::int64_t{128} * RecordOf(b, p),
                  std::int64_t{128} * run);
    for (int j = 0; j < run; ++j) {
      const auto slot = static_cast<std::size_t>(i + j);
      db.cache[slot] = dbfile::DecodeRecord(reinterpret_cast<const std::uint8_t*>(bytes.data()) +
                                            128 * static_cast<std::size_t>(j));
      db.cacheValid[slot] = true;
    }
    i += run;
  }
}

// Keeps the list's top row inside the cached window, with some 50 records of room above it, so
// that scrolling a few rows needs no read. Going up, a top of 120 with cacheFirst 130 moves the
// window to 70.
void ShiftCacheWindow(Browser& b, int top) {
  Database& db = b.db;
  if (top < db.cacheFirst) {
    db.cacheFirst = std::max(top - 50, 1);
    FillCache(b);
  }
  if (db.cacheFirst + 80 < top) {
    db.cacheFirst = top - 50;
    // Near the end of the list the window is pulled back to reach past the last game: with 150
    // games and top 140, cacheFirst becomes 80 instead of 90. No further downward move is then
    // due, as 80 + 80 exceeds 150.
    if (IndexCount(b) < db.cacheFirst + 100) db.cacheFirst = IndexCount(b) - 70;
    FillCache(b);
  }
}

// Calls for the same position in a row cost nothing, so whoever replaces the index must reset
// currentPosition, or the old game's record would be served again. A position outside the cached
// window is read singly and leaves the cache alone.
void FetchRecord(Browser& b, int p) {
  Database& db = b.db;
  if (p == db.currentPosition) return;
  const int slot = p - db.cacheFirst;
  if (!InIndex(b, p))
    db.currentRecord = BlankRecord();
  else if (slot >= 0 && slot < kCacheSlots && db.cacheValid[static_cast<std::size_t>(slot)])
    db.currentRecord = db.cache[static_cast<std::size_t>(slot)];
  else
    db.currentRecord = ReadRecord(b, RecordOf(b, p));
  db.currentPosition = p;
}

std::string GameName(Browser& b, int p) {
  FetchRecord(b, p);
  return b.db.currentRecord.gameName;
}

std::string CheatAuthor(Browser& b, int p) {
  FetchRecord(b, p);
  if (b.db.showFileName) return b.db.currentRecord.sourceFile + std::string(25, ' ');
  return b.db.currentRecord.author;
}

std::string SourceFileName(Browser& b, int p) {
  FetchRecord(b, p);
  return b.db.currentRecord.sourceFile;
}

// Counted from 1 within the text area, not within the file.
std::int32_t TextPos(Browser& b, int p) {
  FetchRecord(b, p);
  return b.db.currentRecord.textPos;
}

// The length as stored, before runs are expanded.
std::int32_t TextLen(Browser& b, int p) {
  FetchRecord(b, p);
  return b.db.currentRecord.textLen;
}

std::uint16_t GameFlags(Browser& b, int p) {
  FetchRecord(b, p);
  return b.db.currentRecord.flags;
}

// Does nothing while the position is unchanged, which is what keeps a credits text in the pane
// until another game is chosen. A change of index must therefore reset loadedTextPosition.
void LoadCheatText(Browser& b, int p) {
  Database& db = b.db;
  if (p == db.loadedTextPosition) return;
  db.loadedTextPosition = p;
  db.creditsShown = false;
  b.scr.topLine = 1;
  db.cheatText.clear();
  db.lines.clear();
  if (!InIndex(b, p)) return;  // no game: an empty pane

  // Clip the stored text to the text area (TextBase to the end of the file).
  const std::int64_t first = std::int64_t{db.header.textBase} + TextPos(b, p) - 1;
  // The filter clips a game's text by the same rules, so a change here must be made there too, or
  // it would search other text than the pane shows.
  const std::int64_t storedLen = std::min<std::int64_t>(TextLen(b, p), dbfile::kMaxExpanded);
  const std::int64_t last = first + storedLen - 1;
  const std::int64_t from = std::max<std::int64_t>(first, db.header.textBase);
  const std::int64_t to = std::min<std::int64_t>(last, db.file.size);
  // With textBase 5001, position 1 and length 300 the text spans 5001 to 5300; a file of 5200
  // bytes cuts it to 5200. A zero or negative length leaves to below from and gives an empty text.
  const std::string stored = to >= from ? ReadBlock(b, from, to - from + 1) : std::string();
  db.cheatText = dbfile::ExpandText(stored);
  db.lines = dbfile::SplitLines(db.cheatText);
}

// n counts from 1 and must not exceed the number of lines. The view points into cheatText and is
// stale once another text is loaded.
std::string_view CheatLine(const Browser& b, int n) {
  const dbfile::LineSpan& span = b.db.lines[static_cast<std::size_t>(n - 1)];
  return std::string_view(b.db.cheatText).substr(span.start, span.length);
}

}  // namespace karvello
