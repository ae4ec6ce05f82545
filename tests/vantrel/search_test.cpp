// The search: InFile on real files (chunk ends, the file's end, 64-bit
// positions, cancel), and the editor's F2 dialog and F3 on the headless
// console (hits, the window, the marking, the not-found box, the empty search
// string, bytes typed before the search, a long search cancelled).
#include "vantrel/search.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "vantrel/infile.hpp"
#include "vantrel/searchdlg.hpp"

namespace {

namespace keys = textkit::keys;
using textkit::Key;
using vtest::Chars;
using vtest::FileRun;
using vtest::Join;
using vtest::StatusOffset;

// F2, a hex number in the first field, Enter, and Enter again to search.
std::vector<Key> SearchHex(const std::string& hex) {
  return Join({{keys::kF2}, Chars(hex), {keys::kEnter, keys::kEnter}});
}

bool ShowsNotFound(const textkit::Snapshot& s) {
  return kvtest::Cells(s, 22, 28, 26) == vantrel::kNotFoundText &&
         s.model.At(0, 22, 28).attr == 0x3F && s.model.At(0, 16, 12).ch == 183;
}

// A file of holes but for the bytes at offset at; false where the file
// system cannot hold it.
bool WriteSparse(const std::string& path, std::int64_t size, std::int64_t at,
                 const std::string& bytes) {
  kvtest::WriteBytes(path, {});
  const int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool done = ::ftruncate(fd, size) == 0 && ::pwrite(fd, bytes.data(), bytes.size(), at) ==
                                                      static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return done;
}

// The file opened as the editor opens it.
struct Opened {
  explicit Opened(const std::string& path) { file.Open(path); }
  vantrel::EditFile file;
};

TEST(InFile, FirstMatchAtOrAfterTheStartForEveryChunkSize) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "f.bin";
  const std::string ten = "0123456789";
  for (const std::size_t chunk : {std::size_t{8192}, vantrel::kSearchChunk}) {
    const auto c = static_cast<std::int64_t>(chunk);
    std::vector<std::uint8_t> bytes(3 * chunk + 100, 0);
    // Ten bytes from 5 before the first chunk's end, one more match later.
    const std::int64_t across = c - 5 + 1;  // 1-based
    std::copy(ten.begin(), ten.end(), bytes.begin() + across - 1);
    std::copy(ten.begin(), ten.end(), bytes.begin() + 2 * c + 7);
    // A match that ends on the file's last byte.
    std::copy(ten.begin(), ten.end(), bytes.end() - 10);
    kvtest::WriteBytes(path, bytes);
    const Opened openF(path);
    const std::int64_t len = openF.file.Length();
    vantrel::InFileOptions opt;
    opt.chunk = chunk;
    struct Case {
      std::int64_t start;
      std::string pattern;
      std::int64_t hit;
    };
    const Case cases[] = {
        {1, ten, across},
        {across, ten, across},
        {across + 1, ten, 2 * c + 8},
        {2 * c + 9, ten, len - 9},
        {len - 9, ten, len - 9},
        {len - 8, ten, 0},
        {1, "89", across + 8},  // the second chunk begins one byte before it
        {5, "", 5},             // the empty string matches where the search begins
        {len, "", len},
        {len + 1, "", 0},
        {len + 1, ten, 0},
        {1, std::string(3 * chunk, '\0') + "x", 0},  // longer than the rest
        {1, "\x01", 0},
    };
    for (const auto& k : cases)
      EXPECT_EQ(vantrel::InFile(k.start, openF.file, k.pattern, opt), k.hit)
          << chunk << " from " << k.start << " for " << k.pattern.size() << " bytes";
  }
}

TEST(InFile, OverlappingMatchesAndTheProgressThatCancels) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "a.bin", {0x41, 0x41, 0x41, 0x41});
  const Opened openA(dir / "a.bin");
  EXPECT_EQ(vantrel::InFile(2, openA.file, "AA"), 2);
  EXPECT_EQ(vantrel::InFile(3, openA.file, "AA"), 3);
  EXPECT_EQ(vantrel::InFile(4, openA.file, "AA"), 0);

  kvtest::WriteBytes(dir / "b.bin", std::vector<std::uint8_t>(100000, 7));
  const Opened openB(dir / "b.bin");
  std::vector<std::int64_t> reached;
  vantrel::InFileOptions opt;
  opt.chunk = 8192;
  opt.progress = [&](std::int64_t p) {
    reached.push_back(p);
    return true;
  };
  EXPECT_EQ(vantrel::InFile(1, openB.file, "xyz", opt), 0);
  ASSERT_GE(reached.size(), 12u);
  EXPECT_EQ(reached[0], 8192 - 1);  // overlapping by the string's length less one
  EXPECT_TRUE(std::is_sorted(reached.begin(), reached.end()));
  opt.progress = [&](std::int64_t p) { return p < 30000; };
  EXPECT_EQ(vantrel::InFile(1, openB.file, "xyz", opt), vantrel::kSearchCancelled);
}

TEST(InFile, FindsAMatchPastFourGibibytesInASparseFile) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "sparse.bin";
  const std::int64_t at = (std::int64_t{1} << 32) + 0x123;  // 0-based
  if (!WriteSparse(path, at + 5000, at, "\x5A\xA5Q"))
    GTEST_SKIP() << "no sparse file of 4 GiB here";
  const Opened openF(path);
  EXPECT_EQ(vantrel::InFile((std::int64_t{1} << 32) - 100000, openF.file, "\x5A\xA5Q"), at + 1);
  EXPECT_EQ(vantrel::InFile(at + 2, openF.file, "\x5A\xA5Q"), 0);
}

TEST(InFileBackward, LastMatchAtOrBeforeTheStartAgainstAPlainScanForSmallChunks) {
  // Files of a small alphabet, so that matches overlap and cross chunk edges
  // often; every start position and chunk size against a scan byte by byte.
  kvtest::ScratchDir dir;
  const std::string path = dir / "f.bin";
  std::vector<std::uint8_t> bytes = vtest::Pattern(700, 3);
  for (auto& b : bytes) b = static_cast<std::uint8_t>('a' + b % 3);
  kvtest::WriteBytes(path, bytes);
  const Opened openF(path);
  const std::string text(bytes.begin(), bytes.end());
  for (const std::string pattern : {"a", "ab", "aaa", "abcab", "cccc", "bacabcaab"}) {
    for (const std::size_t chunk : {std::size_t{18}, std::size_t{19}, std::size_t{64}}) {
      vantrel::InFileOptions opt;
      opt.chunk = chunk;
      for (std::int64_t last = 0; last <= 702; last += 7) {
        std::int64_t want = 0;
        for (std::int64_t p = std::min<std::int64_t>(last, 700); p >= 1 && want == 0; --p)
          if (text.compare(static_cast<std::size_t>(p - 1), pattern.size(), pattern) == 0) want = p;
        ASSERT_EQ(vantrel::InFileBackward(last, openF.file, pattern, opt), want)
            << pattern << " chunk " << chunk << " from " << last;
      }
    }
  }
  EXPECT_EQ(vantrel::InFileBackward(5, openF.file, ""), 5);
  EXPECT_EQ(vantrel::InFileBackward(0, openF.file, ""), 0);
  EXPECT_EQ(vantrel::InFileBackward(800, openF.file, ""), 700);
  EXPECT_EQ(vantrel::InFileBackward(700, openF.file, std::string(701, 'a')), 0);
}

TEST(InFileBackward, OverlappingMatchesProgressTowardsTheStartAndCancel) {
  kvtest::ScratchDir dir;
  kvtest::WriteBytes(dir / "a.bin", {0x41, 0x41, 0x41, 0x41});
  const Opened openA(dir / "a.bin");
  EXPECT_EQ(vantrel::InFileBackward(4, openA.file, "AA"), 3);
  EXPECT_EQ(vantrel::InFileBackward(2, openA.file, "AA"), 2);
  EXPECT_EQ(vantrel::InFileBackward(1, openA.file, "AA"), 1);
  EXPECT_EQ(vantrel::InFileBackward(0, openA.file, "AA"), 0);

  kvtest::WriteBytes(dir / "b.bin", std::vector<std::uint8_t>(100000, 7));
  const Opened openB(dir / "b.bin");
  std::vector<std::int64_t> reached;
  vantrel::InFileOptions opt;
  opt.chunk = 8192;
  opt.progress = [&](std::int64_t p) {
    reached.push_back(p);
    return true;
  };
  EXPECT_EQ(vantrel::InFileBackward(100000, openB.file, "xyz", opt), 0);
  ASSERT_GE(reached.size(), 12u);
  EXPECT_EQ(reached[0], 99998 - (8192 - 2));
  EXPECT_TRUE(std::is_sorted(reached.rbegin(), reached.rend()));
  opt.progress = [&](std::int64_t p) { return p > 70000; };
  EXPECT_EQ(vantrel::InFileBackward(100000, openB.file, "xyz", opt), vantrel::kSearchCancelled);
}

TEST(InFileBackward, FindsMatchesPastAndAcrossFourGibibytesInASparseFile) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "sparse.bin";
  const std::int64_t four = std::int64_t{1} << 32;
  const std::int64_t at = four + 0x123;  // 0-based
  if (!WriteSparse(path, at + 5000, at, "\x5A\xA5Q"))
    GTEST_SKIP() << "no sparse file of 4 GiB here";
  {
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "\x5A\xA5Q", 3, four - 2), 3);  // across the 4 GiB edge
    ::close(fd);
  }
  const Opened openF(path);
  EXPECT_EQ(vantrel::InFileBackward(at + 4000, openF.file, "\x5A\xA5Q"), at + 1);
  EXPECT_EQ(vantrel::InFileBackward(at, openF.file, "\x5A\xA5Q"), four - 1);
}

TEST(Search, ShiftF3WalksBackThroughOverlappingMatchesUpToTheBox) {
  FileRun r({0x41, 0x41, 0x41, 0x41, 0x42});
  r.Dev().Keys(Join({SearchHex("4141"), {keys::kEnd, keys::kShiftF3}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kShiftF3});
  r.Dev().Snap();
  r.Dev().Keys({keys::kShiftF3});
  r.Dev().Snap();
  r.Dev().Keys({keys::kShiftF3});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 2);
  EXPECT_EQ(r.Snap(0).model.At(0, 14, 19).attr, 0x70);  // cursor on offset 2
  EXPECT_EQ(r.Snap(0).model.At(0, 14, 22).attr, 0x1C);  // the hit's second byte marked
  EXPECT_EQ(StatusOffset(r.Snap(1)), 1);
  EXPECT_EQ(StatusOffset(r.Snap(2)), 0);
  EXPECT_TRUE(ShowsNotFound(r.Snap(3)));
}

TEST(Search, ShiftF3SeesTypedBytesAndWithoutASearchStringOpensTheDialog) {
  FileRun r(std::vector<std::uint8_t>(1000, 0));
  r.Dev().Keys({keys::kShiftF3});
  r.Dev().Snap();
  r.Dev().Keys(Join({{keys::kEscape},
                     std::vector<Key>(20, keys::kRight),
                     vtest::Chars("ab"),
                     {keys::kEnd, keys::kF2},
                     vtest::Chars("ab"),
                     {keys::kEnter, keys::kEscape},
                     {keys::kShiftF3}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(kvtest::Cells(r.Snap(0), 18, 15, 12), " HEX-Nummer:");
  EXPECT_EQ(StatusOffset(r.Snap(1)), 10);
}

TEST(Search, F3WalksThroughOverlappingMatchesUpToTheBox) {
  FileRun r({0x41, 0x41, 0x41, 0x41});
  r.Dev().Keys(SearchHex("4141"));
  r.Dev().Snap();
  r.Dev().Keys({keys::kF3});
  r.Dev().Snap();
  r.Dev().Keys({keys::kF3});
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('x')});  // closes the box
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 1);
  EXPECT_EQ(StatusOffset(r.Snap(1)), 2);
  EXPECT_TRUE(ShowsNotFound(r.Snap(2)));
  EXPECT_FALSE(r.Snap(2).model.cursorVisible);
  EXPECT_FALSE(ShowsNotFound(r.Snap(3)));
  EXPECT_EQ(StatusOffset(r.Snap(3)), 2);
  // The key that closed the box was not typed into the file.
  EXPECT_EQ(kvtest::ReadBytes(r.path), std::vector<std::uint8_t>(4, 0x41));
  // The hit is marked in light red, the cursor on its first byte.
  const auto& s = r.Snap(1);
  EXPECT_EQ(s.model.At(0, 14, 19).attr, 0x70);  // cursor on offset 2
  EXPECT_EQ(s.model.At(0, 14, 22).attr, 0x1C);  // the hit's second byte
  EXPECT_EQ(s.model.At(0, 14, 65).attr, 0x1C);
  EXPECT_EQ(s.model.At(0, 14, 16).attr, 0x1E);  // the earlier hit's marking is gone
}

TEST(Search, MissesAtTheEndAndAHitOnTheLastByte) {
  auto bytes = vtest::Pattern(1000);
  bytes[996] = 0xDE;
  bytes[997] = 0xAD;
  bytes[998] = 0xBE;
  bytes[999] = 0xEF;
  FileRun r(bytes);
  r.Dev().Keys(SearchHex("efbeadde"));  // little-endian: DE AD BE EF
  r.Dev().Snap();
  r.Dev().Keys({keys::kEnd, keys::kF3});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 996);
  EXPECT_TRUE(ShowsNotFound(r.Snap(1)));
}

TEST(Search, TheHitsLineIsCentredInTheWindow) {
  struct Case {
    std::int64_t hit;
    std::string firstLine;
    int cursorRow;
  };
  const Case cases[] = {{100, "0000:0000", 20}, {1000, "0000:0310", 27}, {20000, "0000:4D50", 27}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(100000, 0);
    bytes[static_cast<std::size_t>(c.hit)] = 0x99;
    bytes[static_cast<std::size_t>(c.hit) + 1] = 0x98;
    FileRun r(bytes);
    r.Dev().Keys(SearchHex("9899"));
    r.Dev().Snap();
    ASSERT_EQ(r.session.Run(), 0);
    const auto& s = r.Snap(0);
    EXPECT_EQ(StatusOffset(s), c.hit);
    EXPECT_EQ(vtest::WindowRow(s, 0).substr(0, 9), c.firstLine) << c.hit;
    EXPECT_EQ(s.model.cursorRow, c.cursorRow) << c.hit;
    EXPECT_EQ(kvtest::Cells(s, c.cursorRow, s.model.cursorCol, 2), "99") << c.hit;
    const int next = static_cast<int>((c.hit + 1) % 16);
    EXPECT_EQ(s.model.At(0, c.cursorRow, next < 8 ? 3 * next + 13 : 3 * next + 14).attr, 0x1C);
  }
}

TEST(Search, BytesTypedSinceTheLastWriteBackAreFound) {
  FileRun r(std::vector<std::uint8_t>(1000, 0));
  std::vector<Key> go(20, keys::kRight);  // ten bytes on, hex entry
  r.Dev().Keys(Join({go, Chars("ab"), {keys::kHome}, SearchHex("ab")}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(StatusOffset(r.Snap(0)), 10);
  EXPECT_EQ(kvtest::ReadBytes(r.path).at(10), 0xAB);
}

TEST(Search, EmptySearchStringMovesOneByteAndLaterF3OpensTheDialog) {
  FileRun r(vtest::Pattern(100));
  // Field 4, characters, left empty.
  const std::vector<Key> empty = {keys::kF2, keys::kUp, keys::kEnter, keys::kEnter};
  r.Dev().Keys(Join({{keys::kRight, keys::kRight}, empty}));
  r.Dev().Snap();
  r.Dev().Keys(Join({{keys::kEnd}, empty}));
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('x'), keys::kF3});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& s = r.Snap(0);
  EXPECT_EQ(StatusOffset(s), 2);
  EXPECT_EQ(s.model.cursorCol, 19);  // high digit of the byte, as before
  for (int col = 13; col <= 60; ++col) EXPECT_NE(s.model.At(0, 14, col).attr, 0x1C) << col;
  EXPECT_TRUE(ShowsNotFound(r.Snap(1)));
  EXPECT_EQ(kvtest::Cells(r.Snap(2), 18, 15, 12), " HEX-Nummer:");
}

TEST(Search, EscapeStopsALongSearchWhereItWasAndAMissEndsItsProgressLine) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "big.bin";
  kvtest::WriteBytes(path, {1, 2, 3});
  ASSERT_EQ(::truncate(path.c_str(), std::int64_t{64} << 20), 0);
  vtest::Session s({path});
  s.settings.searchProgressAfter = std::chrono::milliseconds(0);
  s.settings.searchProgressEvery = std::chrono::milliseconds(0);
  s.Dev().Keys(Join({{keys::kRight, keys::kRight}, SearchHex("77"), {keys::kEscape}}));
  s.Dev().Snap();
  s.Dev().Keys({keys::kRight});
  s.Dev().Snap();
  // A long search to the end: the box comes under the position, not the progress.
  s.Dev().Keys({keys::kF3});
  s.Dev().Snap();
  s.Dev().Keys({keys::Char('x')});
  s.Dev().idlePollsForSnap = 1000;  // more than the search's polls: the box is waiting
  ASSERT_EQ(s.Run(), 0);
  const auto& missed = s.Dev().snapshots.at(2);
  EXPECT_TRUE(ShowsNotFound(missed));
  EXPECT_EQ(missed.text.at(42).rfind(" Segment:", 0), 0u) << missed.text.at(42);
  const auto& cancelled = s.Dev().snapshots.at(0);
  EXPECT_EQ(cancelled.text.at(42).rfind(textkit::Cp437ToUtf8(vantrel::kCancelledNote), 0), 0u)
      << cancelled.text.at(42);
  EXPECT_EQ(cancelled.model.cursorRow, 14);
  EXPECT_EQ(cancelled.model.cursorCol, 16);
  EXPECT_EQ(vtest::WindowRow(cancelled, 0).substr(0, 9), "0000:0000");
  // The next key brings the position back.
  EXPECT_EQ(StatusOffset(s.Dev().snapshots.at(1)), 1);
  EXPECT_EQ(s.Dev().snapshots.at(1).model.cursorCol, 17);
}

TEST(Search, FindsPastFourGibibytesFromTheEditor) {
  kvtest::ScratchDir dir;
  const std::string path = dir / "sparse.bin";
  const std::int64_t at = (std::int64_t{1} << 32) + 0x1234;
  if (!WriteSparse(path, at + 100000, at, "\x12\x34\x56"))
    GTEST_SKIP() << "no sparse file of 4 GiB here";
  vtest::Session s({path});
  s.settings.freeSpace = 0;  // no backup of 4 GiB
  // A long search reads keys, and the script's end would answer Escape.
  s.settings.searchProgressAfter = std::chrono::hours(1);
  s.Dev().Keys(SearchHex("563412"));
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  const auto& snap = s.Dev().snapshots.at(0);
  ASSERT_NE(snap.text.at(42).find("Position:"), std::string::npos) << snap.text.at(42);
  EXPECT_EQ(StatusOffset(snap), at);
  EXPECT_EQ(kvtest::Cells(snap, snap.model.cursorRow, snap.model.cursorCol, 2), "12");
}

TEST(SearchDialog, FieldsPanelsConversionsAndTheSecondEnter) {
  FileRun r(vtest::Pattern(5000));
  r.Dev().Keys({keys::kF2});
  r.Dev().Snap();
  r.Dev().Keys(Join({Chars("1234"), {keys::kEnter}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('x'), keys::kEscape});  // waits for Enter or Escape only
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& open = r.Snap(0);
  const char* labels[] = {" HEX-Nummer:", " DEC-Nummer:", "  HEX-Bytes:", "ASC-Zeichen:"};
  for (int i = 0; i < 4; ++i) {
    const int row = 18 + 3 * i;
    EXPECT_EQ(kvtest::Cells(open, row, 15, 12), labels[i]);
    EXPECT_EQ(open.model.At(0, row, 15).attr, 0x3F);
    // A raised panel: light edges left and top, dark ones right and bottom.
    EXPECT_EQ(kvtest::Cells(open, row - 1, 29, 3), "\xCA\xB5\xB5");
    EXPECT_EQ(open.model.At(0, row - 1, 29).attr, 0x3F);
    EXPECT_EQ(open.model.At(0, row - 1, 30).attr, 0x38);
    EXPECT_EQ(kvtest::Cells(open, row - 1, 67, 1), "\xCB");
    EXPECT_EQ(kvtest::Cells(open, row, 29, 1), "\xB3");
    EXPECT_EQ(open.model.At(0, row, 30).attr, i == 0 ? 0x0F : 0x08);  // field 1 is drawn
    EXPECT_EQ(kvtest::Cells(open, row, 67, 1), "\xB6");
    EXPECT_EQ(kvtest::Cells(open, row + 1, 29, 3), "\xCC\xB4\xB4");
    EXPECT_EQ(open.model.At(0, row + 1, 30).attr, 0x3F);
    EXPECT_EQ(kvtest::Cells(open, row + 1, 67, 1), "\xCD");
  }
  EXPECT_EQ(open.model.At(0, 16, 12).ch, 183);  // the dialog's box
  EXPECT_EQ(open.model.At(0, 29, 70).ch, 186);
  EXPECT_EQ(open.model.cursorRow, 18);
  EXPECT_EQ(open.model.cursorCol, 30);
  EXPECT_TRUE(open.model.cursorVisible);
  const auto& filled = r.Snap(1);
  const char* values[] = {"1234", "4660", "34 12", "4\xFA"};
  for (int i = 0; i < 4; ++i) {
    std::string want = values[i];
    want.resize(37, ' ');
    EXPECT_EQ(kvtest::Cells(filled, 18 + 3 * i, 30, 37), want);
    EXPECT_EQ(filled.model.At(0, 18 + 3 * i, 30).attr, 0x0F);
  }
  EXPECT_EQ(StatusOffset(filled), 0);  // no search before the second Enter
  EXPECT_EQ(StatusOffset(r.Snap(2)), 0);
  EXPECT_NE(kvtest::Cells(r.Snap(2), 18, 15, 12), " HEX-Nummer:");  // the window is back
}

TEST(SearchDialog, FieldChangesHelpAndCancel) {
  auto bytes = vtest::Pattern(5000);
  bytes[3000] = 0;  // the first zero byte after the start
  for (std::size_t i = 1; i < 3000; ++i)
    if (bytes[i] == 0) bytes[i] = 1;
  FileRun r(bytes);
  // Up from field 1 is field 4; Tab from field 4 is field 1 again.
  r.Dev().Keys({keys::kF2, keys::kUp});
  r.Dev().Snap();
  r.Dev().Keys({keys::kTab});
  r.Dev().Snap();
  // Typed and left with Tab: shown, but gone when the field is entered again.
  r.Dev().Keys(Join({Chars("41"), {keys::kTab}}));
  r.Dev().Snap();
  r.Dev().Keys({keys::kUp});
  r.Dev().Snap();
  // F1: help page 2, then the dialog starts over in field 1.
  r.Dev().Keys({keys::kF1});
  r.Dev().Snap();
  r.Dev().Keys({keys::Char('x')});
  r.Dev().Snap();
  // Enter in an empty hex field searches for a zero byte.
  r.Dev().Keys({keys::kEnter, keys::kEnter});
  r.Dev().Snap();
  // An empty decimal field: the dialog closes and the search string stays.
  r.Dev().Keys({keys::kF2, keys::kDown, keys::kEnter});
  r.Dev().Snap();
  r.Dev().Keys({keys::kF3});
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  EXPECT_EQ(r.Snap(0).model.cursorRow, 27);
  EXPECT_EQ(r.Snap(1).model.cursorRow, 18);
  EXPECT_EQ(r.Snap(2).model.cursorRow, 21);
  EXPECT_EQ(kvtest::Cells(r.Snap(2), 18, 30, 2), "41");
  EXPECT_EQ(r.Snap(3).model.cursorRow, 18);
  EXPECT_EQ(kvtest::Cells(r.Snap(3), 18, 30, 2), "  ");
  EXPECT_NE(r.Snap(4).text.at(25).find("Suchhilfe"), std::string::npos);
  EXPECT_EQ(r.Snap(5).model.cursorRow, 18);
  EXPECT_EQ(kvtest::Cells(r.Snap(5), 18, 15, 12), " HEX-Nummer:");
  EXPECT_EQ(StatusOffset(r.Snap(6)), 3000);
  EXPECT_EQ(StatusOffset(r.Snap(7)), 3000);
  EXPECT_NE(kvtest::Cells(r.Snap(7), 21, 15, 12), " DEC-Nummer:");
  const auto next = std::find(bytes.begin() + 3001, bytes.end(), 0);
  if (next == bytes.end())
    EXPECT_TRUE(ShowsNotFound(r.Snap(8)));
  else
    EXPECT_EQ(StatusOffset(r.Snap(8)), next - bytes.begin());
}

TEST(SearchDialog, ADecimalOutOfRangeIsRefusedWithAMessage) {
  FileRun r(vtest::Pattern(100));
  r.Dev().Keys(Join({{keys::kF2, keys::kDown}, Chars("99999999999999999999"), {keys::kEnter}}));
  r.Dev().Snap();
  ASSERT_EQ(r.session.Run(), 0);
  const auto& s = r.Snap(0);
  EXPECT_EQ(s.text.at(42).rfind(textkit::Cp437ToUtf8(vantrel::kDecimalRangeText), 0), 0u);
  // Nothing of the position figures is left beside it.
  EXPECT_EQ(kvtest::Cells(s, 43, 76, 5), "     ");
  EXPECT_EQ(r.Dev().beeps, 1);
  // The decimal field again, with the text to mend.
  EXPECT_EQ(s.model.cursorRow, 21);
  EXPECT_EQ(s.model.cursorCol, 30);
  EXPECT_EQ(kvtest::Cells(s, 21, 30, 20), "99999999999999999999");
}

// F4 in the dialog: the number fields most significant byte first, said in
// the frame, kept for the rest of the run; F4 after Enter reads the value
// again the other way.
TEST(SearchDialog, F4SwitchesTheNumbersToBigEndian) {
  std::vector<std::uint8_t> bytes(6000, ' ');
  const auto put = [&bytes](std::size_t at, std::initializer_list<std::uint8_t> b) {
    std::copy(b.begin(), b.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(1000, {0x78, 0x56, 0x34, 0x12});  // 12345678 as little-endian finds it
  put(3000, {0x12, 0x34, 0x56, 0x78});
  put(4000, {0xFF, 0xFF, 0xFF, 0xFE});
  put(5000, {0x34, 0x12});
  FileRun r(bytes);
  r.Dev().Keys({keys::kF2});
  r.Dev().Snap();  // 0: little-endian, the frame as ever
  r.Dev().Keys(Join({Chars("1234"), {keys::kF4}}));
  r.Dev().Snap();  // 1: the label; the field keeps its text and cursor
  r.Dev().Keys(Join({Chars("5678"), {keys::kEnter}}));
  r.Dev().Snap();  // 2: the four texts
  r.Dev().Keys({keys::kEnter});
  r.Dev().Snap();  // 3: the hit
  r.Dev().Keys({keys::kF2});
  r.Dev().Snap();  // 4: still big-endian
  r.Dev().Keys(Join({{keys::kDown}, Chars("-2"), {keys::kEnter, keys::kEnter}}));
  r.Dev().Snap();  // 5: the decimal's hit
  r.Dev().Keys(Join({{keys::kF2}, Chars("1234"), {keys::kEnter}}));
  r.Dev().Snap();  // 6: 12 34
  r.Dev().Keys({keys::kF4});
  r.Dev().Snap();  // 7: read again little-endian
  r.Dev().Keys({keys::kEnter});
  r.Dev().Snap();  // 8: its hit
  r.Dev().Keys({keys::kF2});
  r.Dev().Snap();  // 9: little-endian stays
  r.Dev().Keys({keys::kEscape});
  ASSERT_EQ(r.session.Run(), 0);

  const std::string label(vantrel::kBigEndianLabel);
  const std::string edge(57, '\xB8');  // the box's top edge, columns 13-69
  const auto labelled = [&](std::size_t i) {
    return kvtest::Cells(r.Snap(i), 16, 24, static_cast<int>(label.size())) == label &&
           r.Snap(i).model.At(0, 16, 24).attr == 0x30 &&
           kvtest::Cells(r.Snap(i), 16, 13, 11) == edge.substr(0, 11) &&
           kvtest::Cells(r.Snap(i), 16, 59, 11) == edge.substr(0, 11);
  };
  const auto plain = [&](std::size_t i) {
    return kvtest::Cells(r.Snap(i), 16, 13, 57) == edge &&
           r.Snap(i).model.At(0, 16, 40).attr == 0x3F;
  };
  EXPECT_TRUE(plain(0));
  EXPECT_TRUE(labelled(1));
  EXPECT_EQ(kvtest::Cells(r.Snap(1), 18, 30, 5), "1234 ");
  EXPECT_EQ(r.Snap(1).model.cursorRow, 18);
  EXPECT_EQ(r.Snap(1).model.cursorCol, 34);
  const char* values[] = {"12345678", "3.054199E+08", "12 34 56 78",
                          "\xFA"
                          "4Vx"};
  for (int i = 0; i < 4; ++i) {
    std::string want = values[i];
    want.resize(37, ' ');
    EXPECT_EQ(kvtest::Cells(r.Snap(2), 18 + 3 * i, 30, 37), want) << i;
  }
  EXPECT_EQ(StatusOffset(r.Snap(3)), 3000);
  EXPECT_EQ(r.Snap(3).model.At(0, r.Snap(3).model.cursorRow, r.Snap(3).model.cursorCol).ch, '1');
  EXPECT_TRUE(labelled(4));
  EXPECT_EQ(StatusOffset(r.Snap(5)), 4000);
  EXPECT_EQ(kvtest::Cells(r.Snap(6), 24, 30, 6), "12 34 ");
  EXPECT_TRUE(labelled(6));
  EXPECT_EQ(kvtest::Cells(r.Snap(7), 18, 30, 5), "1234 ");
  EXPECT_EQ(kvtest::Cells(r.Snap(7), 24, 30, 6), "34 12 ");
  EXPECT_EQ(kvtest::Cells(r.Snap(7), 27, 30, 3), "4\xFA ");
  EXPECT_TRUE(plain(7));
  EXPECT_EQ(StatusOffset(r.Snap(8)), 5000);
  EXPECT_TRUE(plain(9));
}

}  // namespace
