// The cheat database file: layout, record fields, the stored (compressed)
// text form and the folded name order. The browser reads with this module
// and the data builder writes with it, so the two cannot disagree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace karvello::dbfile {

inline constexpr std::size_t kHeaderSize = 128;  // positions end at offset 107
inline constexpr std::size_t kRecordSize = 128;
inline constexpr std::size_t kShapesSize = 2048;
inline constexpr std::size_t kTitleSize = 1280;     // 640 cells, 8 rows
inline constexpr std::size_t kClosingSize = 3680;   // 1840 cells, 23 rows
inline constexpr std::size_t kHelpPageSize = 1280;  // 20 lines x 64 characters
inline constexpr int kHelpLines = 20;
inline constexpr int kHelpWidth = 64;
inline constexpr int kHelpPages = 3;
inline constexpr int kNameSize = 50;
inline constexpr int kAuthorSize = 50;
inline constexpr int kSourceFileSize = 12;
inline constexpr int kMaxLines = 2048;
inline constexpr int kMaxExpanded = 32767;
inline constexpr int kMaxRecords = 32767;  // signed 16-bit count
inline constexpr std::uint16_t kOkFlag = 1u << 13;
inline constexpr std::uint8_t kRunMark = 242;  // 242, c, n = n copies of c
inline constexpr std::string_view kConsoleMagic = "Karvello-K";
inline constexpr std::string_view kComputerMagic = "Karvello-C";

enum class Edition { kComputer, kConsole };

// Header fields; positions are 1-based (position P is the byte at offset P - 1).
struct Header {
  std::string magic;  // 10 bytes
  std::int32_t shapesPos = 0;
  std::int32_t recordBase = 0;
  std::int32_t textBase = 0;
  std::int32_t titlePos = 0;
  std::int32_t closingPos = 0;
  std::int32_t helpPos = 0;
  std::int32_t infoPos = 0;
  std::int16_t recordCount = 0;
  std::int32_t creditsPos = 0;
  std::int32_t creditsLen = 0;
};

struct Record {
  std::string gameName;      // 50 bytes, blank-filled
  std::string author;        // 50 bytes, blank-filled
  std::string sourceFile;    // 12 bytes, blank-filled
  std::int32_t textPos = 0;  // text at TextBase + textPos - 1
  std::int32_t textLen = 0;  // stored bytes
  std::uint16_t flags = 0;   // bit k-1 = type k; bit 13 the OK mark
};

Edition EditionOf(std::string_view magic);
Header DecodeHeader(const std::uint8_t* bytes);  // kHeaderSize bytes
void EncodeHeader(const Header& h, std::uint8_t* out);

// The bytes of the credits program in a file of fileSize bytes: offset
// (0-based) and length; {0, 0} when the header names no block or one that
// does not lie wholly inside the file. The browser runs and the data
// builder's digest covers exactly these bytes.
struct Block {
  std::int64_t offset = 0;
  std::int64_t length = 0;
};
Block CreditsBlock(const Header& h, std::int64_t fileSize);

Record DecodeRecord(const std::uint8_t* bytes);  // kRecordSize bytes
void EncodeRecord(const Record& r, std::uint8_t* out);

// The data version in record 0: major at bytes 58-59, minor at 60-61.
void DecodeVersion(const std::uint8_t* record0, int& major, int& minor);
void EncodeVersion(int major, int minor, std::uint8_t* record0);
bool VersionAccepted(int major, int minor);  // 8.12 to 8.40

// The type names of an edition, indices 1-13 (index 0 unused); "" = not offered.
const std::array<std::string, 14>& ComputerNames(Edition e);

// Expands the stored form. A run of the mark itself, or a mark among the last
// two bytes, is malformed and dropped; the result never exceeds kMaxExpanded.
std::string ExpandText(std::string_view stored);
// The same into a buffer that keeps its room between texts.
void ExpandTextInto(std::string_view stored, std::string& out);

// The stored form of an expanded text: runs of four or more equal bytes
// become 242, c, n (n at most 255). The text must not contain 242.
std::string CompressText(std::string_view expanded);

struct LineSpan {
  std::size_t start;  // 0-based offset in the expanded text
  std::size_t length;
};
// Splits an expanded text into its length-prefixed lines: the first line is
// always taken; a length byte that is the very last byte starts no line. A
// length running past the end is cut to what is there; at most kMaxLines.
std::vector<LineSpan> SplitLines(std::string_view expanded);

// Joins lines into the expanded form (each a length byte and the characters).
std::string JoinLines(const std::vector<std::string>& lines);

// The folded form names are sorted and searched by: surrounding spaces
// removed, a-z upper case, CP437 accented letters 128-154 to their letter.
std::string Fold(std::string_view name);
// One character folded as Fold does it (no blanks removed).
char FoldChar(char c);

// s blank-filled or cut to n bytes.
std::string Pad(std::string_view s, std::size_t n);

}  // namespace karvello::dbfile
