// dbfile: byte layout of the cheat database and its text form.
#include "karvello/dbfile.hpp"

#include <algorithm>
#include <cstring>

#include "textkit/text.hpp"

namespace karvello::dbfile {
namespace {

// Converts between raw bytes and the header, record and text forms, without touching a file
// itself. Numbers are assembled byte by byte, low byte first, so neither alignment nor the
// machine's byte order matters. Callers must supply buffers that cover the fixed offsets used
// here. Text goes through two layers: ExpandText undoes the run coding, then SplitLines finds the
// lines by their length bytes; JoinLines and CompressText go the opposite way.
std::int32_t Get32(const std::uint8_t* p) {
  // Widened to unsigned before shifting, so a high top byte never shifts into a sign bit. FE FF FF
  // FF yields -2.
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16 |
                          static_cast<std::uint32_t>(p[3]) << 24;
  return static_cast<std::int32_t>(v);
}

std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void Put32(std::int32_t value, std::uint8_t* p) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(std::uint16_t v, std::uint8_t* p) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

std::string Bytes(const std::uint8_t* p, std::size_t n) {
  return std::string(reinterpret_cast<const char*>(p), n);
}

// Writes exactly n bytes: longer text is cut, shorter text filled with blanks, and no terminator
// is added.
void PutBytes(std::string_view s, std::size_t n, std::uint8_t* p) {
  const std::string padded = Pad(s, n);
  std::memcpy(p, padded.data(), n);
}

// "CUEAAAACEEEIIIAAEAAOOOUUYOU": the letter for code 127 + n.
constexpr std::string_view kFoldLetters = "CUEAAAACEEEIIIAAEAAOOOUUYOU";

}  // namespace

std::string Pad(std::string_view s, std::size_t n) {
  std::string out(s.substr(0, std::min(s.size(), n)));
  out.resize(n, ' ');
  return out;
}

// Any magic other than the console one counts as the computer edition, so this is no test for a
// valid file.
Edition EditionOf(std::string_view magic) {
  return magic == kConsoleMagic ? Edition::kConsole : Edition::kComputer;
}

// Takes the header's 1-based position and returns a 0-based offset; RunCredits adds the 1 back for
// ReadBlock. In a file of 5000 bytes, position 4001 with length 1000 gives offset 4000, while
// length 1001 gives the empty block that means no credits.
Block CreditsBlock(const Header& h, std::int64_t fileSize) {
  const std::int64_t pos = h.creditsPos;
  const std::int64_t len = h.creditsLen;
  if (pos < 1 || len < 1 || pos - 1 + len > fileSize) return {};
  return {pos - 1, len};
}

Header DecodeHeader(const std::uint8_t* b) {
  Header h;
  h.magic = Bytes(b, 10);
  h.shapesPos = Get32(b + 64);
  h.recordBase = Get32(b + 68);
  h.textBase = Get32(b + 72);
  h.titlePos = Get32(b + 76);
  h.closingPos = Get32(b + 80);
  h.helpPos = Get32(b + 84);
  h.infoPos = Get32(b + 88);
  // The count is a signed 16-bit number at an odd offset. FFFF becomes -1, which CheckHeader
  // refuses.
  h.recordCount = static_cast<std::int16_t>(GetU16(b + 95));
  h.creditsPos = Get32(b + 99);
  h.creditsLen = Get32(b + 103);
  return h;
}

void EncodeHeader(const Header& h, std::uint8_t* out) {
  // Clears the gaps between the fields, such as bytes 10 to 63. Whatever a decoded header held
  // there is not carried over.
  std::memset(out, 0, kHeaderSize);
  PutBytes(h.magic, 10, out);
  Put32(h.shapesPos, out + 64);
  Put32(h.recordBase, out + 68);
  Put32(h.textBase, out + 72);
  Put32(h.titlePos, out + 76);
  Put32(h.closingPos, out + 80);
  Put32(h.helpPos, out + 84);
  Put32(h.infoPos, out + 88);
  Put16(static_cast<std::uint16_t>(h.recordCount), out + 95);
  Put32(h.creditsPos, out + 99);
  Put32(h.creditsLen, out + 103);
}

// Text fields keep their padding blanks; callers that compare names must trim them.
Record DecodeRecord(const std::uint8_t* b) {
  Record r;
  r.gameName = Bytes(b, kNameSize);
  r.author = Bytes(b + 50, kAuthorSize);
  r.sourceFile = Bytes(b + 100, kSourceFileSize);
  r.textPos = Get32(b + 112);
  r.textLen = Get32(b + 116);
  r.flags = GetU16(b + 120);
  return r;
}

void EncodeRecord(const Record& r, std::uint8_t* out) {
  // Gaps between the fields hold blanks, unlike those of the header; only the last six bytes are
  // zeroed below.
  std::memset(out, ' ', kRecordSize);
  PutBytes(r.gameName, kNameSize, out);
  PutBytes(r.author, kAuthorSize, out + 50);
  PutBytes(r.sourceFile, kSourceFileSize, out + 100);
  Put32(r.textPos, out + 112);
  Put32(r.textLen, out + 116);
  Put16(r.flags, out + 120);
  std::memset(out + 122, 0, 6);
}

void DecodeVersion(const std::uint8_t* record0, int& major, int& minor) {
  major = static_cast<std::int16_t>(GetU16(record0 + 58));
  minor = static_cast<std::int16_t>(GetU16(record0 + 60));
}

// Overwrites four bytes that EncodeRecord also fills, so for record 0 it has to run after
// EncodeRecord.
void EncodeVersion(int major, int minor, std::uint8_t* record0) {
  Put16(static_cast<std::uint16_t>(major), record0 + 58);
  Put16(static_cast<std::uint16_t>(minor), record0 + 60);
}

// Accepts 8.12 up to 8.40. The minor part is compared as a whole number, so 8.9 is too old.
bool VersionAccepted(int major, int minor) { return major == 8 && minor >= 12 && minor <= 40; }

// A name's place in the table is its number, so the empty entries must stay. The tables are
// static, and the returned reference remains valid for the whole run.
const std::array<std::string, 14>& ComputerNames(Edition e) {
  static const std::array<std::string, 14> computer = {
      "", "IBM-Machine", "Amiga", "Atari", "C64", "", "Archi", "Mac", "", "", "", "", "", ""};
  static const std::array<std::string, 14> console = {
      "",        "NES",      "SNES",      "N64",          "PSX",       "Jaguar",       "CD32",
      "Gameboy", "Gamegear", "Megadrive", "MasterSystem", "PC-Engine", "PC-Engine GT", "Saturn"};
  return e == Edition::kConsole ? console : computer;
}

// A run is stored as mark, character, count: the mark followed by 'A' and 5 becomes AAAAA. The
// output never grows beyond kMaxExpanded, and a run that would pass it is cut. s must not view
// out, which is cleared first.
void ExpandTextInto(std::string_view s, std::string& out) {
  // Runs expanded hold no mark, so one pass over the stored bytes is the
  // same as searching again from the start after every run; the plain
  // stretches between marks are copied whole.
  out.clear();
  const std::size_t max = kMaxExpanded;
  for (std::size_t i = 0; i < s.size() && out.size() < max;) {
    const void* mark = std::memchr(s.data() + i, kRunMark, s.size() - i);
    const std::size_t at =
        mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - s.data()) : s.size();
    out.append(s.substr(i, std::min(at - i, max - out.size())));
    if (at == s.size() || out.size() >= max) break;
    if (at + 2 >= s.size()) break;  // a mark among the last two bytes
    const auto c = static_cast<std::uint8_t>(s[at + 1]);
    const auto n = static_cast<std::uint8_t>(s[at + 2]);
    // A run of the mark itself yields nothing, but its three bytes are still skipped.
    if (c != kRunMark) out.append(std::min<std::size_t>(n, max - out.size()), static_cast<char>(c));
    i = at + 3;
  }
}

std::string ExpandText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  ExpandTextInto(s, out);
  return out;
}

// The text must not contain kRunMark, because a literal mark would be read as the start of a run.
std::string CompressText(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t run = 1;
    while (i + run < s.size() && s[i + run] == s[i]) ++run;
    std::size_t left = run;
    // A coded run takes three bytes, so only four or more equal characters gain by it. The count
    // is one byte: 600 blanks become runs of 255, 255 and 90, while 257 become one run of 255 and
    // two plain blanks.
    while (left >= 4) {
      const std::size_t n = std::min<std::size_t>(left, 255);
      out.push_back(static_cast<char>(kRunMark));
      out.push_back(s[i]);
      out.push_back(static_cast<char>(n));
      left -= n;
    }
    out.append(left, s[i]);
    i += run;
  }
  return out;
}

// For the bytes 3 A B C 2 D E the spans are (1, 3) and (5, 2). Even an empty text gives one empty
// line, and a lone length byte at the very end adds none.
std::vector<LineSpan> SplitLines(std::string_view t) {
  std::vector<LineSpan> lines;
  std::size_t i = 0;  // 0-based offset of the next length byte
  do {
    const std::size_t len = i < t.size() ? static_cast<std::uint8_t>(t[i]) : 0;
    const std::size_t start = std::min(i + 1, t.size());
    // A length byte that promises more than is left is clipped, so a span never leaves the text.
    lines.push_back(LineSpan{start, std::min(len, t.size() - start)});
    i += len + 1;
  } while (i + 1 < t.size() && lines.size() < kMaxLines);
  return lines;
}

// Lines beyond 255 characters are cut, as the length byte can say no more.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    out.push_back(
        static_cast<char>(static_cast<std::uint8_t>(std::min<std::size_t>(l.size(), 255))));
    out.append(l.substr(0, 255));
  }
  return out;
}

// Maps one code to one code, so folding never changes a length and the filter can compare byte by
// byte. Code 129 takes letter 1 of the table, U; codes above 154 stay as they are.
char FoldChar(char ch) {
  const auto c = static_cast<std::uint8_t>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c >= 128 && c <= 154) return kFoldLetters[c - 128];
  return ch;
}

// Trimmed first, so the padding of a stored name does not count in comparisons.
std::string Fold(std::string_view name) {
  std::string out(textkit::Trim(name));
  for (char& ch : out) ch = FoldChar(ch);
  return out;
}

}  // namespace karvello::dbfile
