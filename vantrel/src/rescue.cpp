// rescue: the held bytes, the rescue list and --anwenden.
#include "vantrel/rescue.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/katpsp.hpp"
#include "vantrel/editfile.hpp"
#include "vantrel/names.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool ParseBytes(std::string_view field, std::vector<std::uint8_t>& out) {
  if (field.size() % 2 != 0) return false;
  out.clear();
  for (std::size_t i = 0; i < field.size(); i += 2) {
    const int hi = HexValue(field[i]);
    const int lo = HexValue(field[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
  }
  return true;
}

bool ParseOffset(std::string_view field, std::int64_t& out) {
  if (field.empty() || field.size() > 16) return false;
  std::uint64_t v = 0;
  for (const char c : field) {
    const int d = HexValue(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<std::uint64_t>(d);
  }
  if (v > static_cast<std::uint64_t>(INT64_MAX)) return false;
  out = static_cast<std::int64_t>(v);
  return true;
}

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t from = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
    if (at > from) out.push_back(line.substr(from, at - from));
  }
  return out;
}

// A comment line may not end early: control bytes of a name become "?".
std::string CommentText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '?';
  return out;
}

// A new private file at path: never through a link, never over a file.
textkit::UniqueFd CreateNew(const std::string& path) {
  return textkit::UniqueFd(
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool WriteAndSync(textkit::UniqueFd fd, const std::string& text) {
  const bool ok = textkit::WriteFully(fd.get(), text) == 0 && ::fsync(fd.get()) == 0;
  return fd.Close() == 0 && ok;
}

std::string Leaf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a regular file named by the user (a FIFO is not waited on).
bool ReadListText(const std::string& path, std::string& text, std::string& why) {
  textkit::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || ::fstat(fd.get(), &st) != 0) {
    why = errno == ENOENT ? "nicht gefunden" : "nicht lesbar";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "keine normale Datei";
    return false;
  }
  if (static_cast<std::uint64_t>(st.st_size) > kRescueListLimit) {
    why = "zu groß"_cp;
    return false;
  }
  text.clear();
  char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      why = "nicht lesbar";
      return false;
    }
    if (got == 0) return true;
    text.append(block, static_cast<std::size_t>(got));
    if (text.size() > kRescueListLimit) {
      why = "zu groß"_cp;
      return false;
    }
  }
}

std::string OffsetText(std::int64_t offset) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "$%llX", static_cast<unsigned long long>(offset));
  return buf;
}

std::string Ranges(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " Bereich" : " Bereichen");
}

}  // namespace

std::vector<RescueRange> RangesOf(const HeldBytes& held, std::size_t maxBytes) {
  std::vector<RescueRange> out;
  for (const auto& [offset, b] : held) {
    if (out.empty() ||
        out.back().offset + static_cast<std::int64_t>(out.back().now.size()) != offset ||
        out.back().now.size() >= maxBytes)
      out.push_back(RescueRange{offset, {}, {}});
    out.back().old.push_back(b.old);
    out.back().now.push_back(b.now);
  }
  return out;
}

std::string FormatRescueList(const std::vector<RescueRange>& ranges, const std::string& fileName,
                             const std::string& reason) {
  std::string text = "# Vantrel-Rettungsliste: getippte Bytes, die nicht in die Datei kamen\n";
  text += "# Datei: " + CommentText(fileName) + "\n";
  text += "# Grund: " + CommentText(reason) + "\n";
  text += "# Einspielen: vantrel --anwenden LISTE DATEI (nur wo noch die alten Bytes stehen)\n";
  text += "# Offset Alt Neu, hexadezimal\n";
  for (const RescueRange& r : ranges) text += RescueLine(r) + "\n";
  return text;
}

std::string RescueLine(const RescueRange& range) {
  char offset[24];
  std::snprintf(offset, sizeof offset, "%016llX", static_cast<unsigned long long>(range.offset));
  return std::string(offset) + " " + HexBytes(range.old) + " " + HexBytes(range.now);
}

RescueParse ParseRescueList(std::string_view text) {
  RescueParse p;
  int lineNo = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = Fields(line);
    if (f.empty() || f[0].front() == '#') continue;
    const auto fail = [&](std::string_view why) {
      p.ranges.clear();
      p.badLine = lineNo;
      p.error = why;
      return p;
    };
    if (f.size() != 3) return fail("erwartet: Offset, alte Bytes, neue Bytes");
    RescueRange r;
    if (!ParseOffset(f[0], r.offset)) return fail("kein Offset (1 bis 16 Hex-Ziffern)");
    if (f[1].size() > 2 * kRescueLineBytes || !ParseBytes(f[1], r.old) || r.old.empty())
      return fail("die alten Bytes sind keine Hex-Paare");
    if (f[2].size() > 2 * kRescueLineBytes || !ParseBytes(f[2], r.now) || r.now.empty())
      return fail("die neuen Bytes sind keine Hex-Paare");
    if (r.old.size() != r.now.size()) return fail("alte und neue Bytes verschieden lang");
    if (r.offset > INT64_MAX - static_cast<std::int64_t>(r.now.size()))
      return fail("Offset zu groß"_cp);
    p.ranges.push_back(std::move(r));
  }
  return p;
}

std::string WriteRescueList(const std::string& fileName, const std::string& text) {
  for (int n = 1; n <= 99; ++n) {
    // Appended piece by piece: GCC 12 at -O3 misreads "literal" + string as overlapping.
    std::string path = fileName;
    path += ".rettung";
    if (n > 1) {
      path += '-';
      path += std::to_string(n);
    }
    textkit::UniqueFd fd = CreateNew(path);
    if (fd) {
      if (WriteAndSync(std::move(fd), text)) return path;
      ::unlink(path.c_str());
      break;
    }
    if (errno != EEXIST) break;  // the directory cannot take it
  }
  // A shared directory: a name of its own that nobody can have put there.
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::string name = dir + "/" + Leaf(fileName).substr(0, 128) + ".rettung-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {};
  if (WriteAndSync(textkit::UniqueFd(fd), text)) return name;
  ::unlink(name.c_str());
  return {};
}

ApplyRequest FindApplyOption(const std::vector<std::string>& args) {
  ApplyRequest r;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] != "--anwenden" && args[i] != "--apply") continue;
    r.given = true;
    if (i + 2 >= args.size()) {
      r.missing = true;
      return r;
    }
    r.list = args[i + 1];
    r.file = args[i + 2];
    return r;
  }
  return r;
}

namespace {

// The ranges of the list, or "" and a line on out that says why there are none.
bool ReadRanges(const std::string& list, std::vector<RescueRange>& ranges,
                std::vector<std::string>& out) {
  std::string text;
  std::string why;
  if (!ReadListText(list, text, why)) {
    out.push_back("Rettungsliste " + DisplayName(list) + ": " + why + "; nichts angewandt.");
    return false;
  }
  RescueParse p = ParseRescueList(text);
  if (p.badLine > 0) {
    out.push_back("Rettungsliste " + DisplayName(list) + ", Zeile " + std::to_string(p.badLine) +
                  ": " + p.error + "; nichts angewandt.");
    return false;
  }
  ranges = std::move(p.ranges);
  return true;
}

// The file open for writing under the editor's lock, or a line on out.
bool OpenTarget(EditFile& target, const std::string& file, std::vector<std::string>& out) {
  WriteAccess access = WriteAccess::kGranted;
  try {
    access = target.OpenForEditing(file);
  } catch (const textkit::Failure& f) {
    out.push_back("Datei " + DisplayName(file) +
                  (f.code == textkit::FailCode::kFileNotFound
                       ? ": nicht gefunden"
                       : std::string(": nicht zu öffnen"_cp)) +
                  "; nichts angewandt.");
    return false;
  }
  if (access == WriteAccess::kGranted) return true;
  out.push_back("Datei " + DisplayName(file) +
                (access == WriteAccess::kLocked ? ": gesperrt, etwa von einem offenen Vantrel"
                                                : ": nicht beschreibbar") +
                "; nichts angewandt.");
  return false;
}

enum class RangeOutcome { kApplied, kAlreadyThere, kLeftOut };

// One range into the file where its old bytes stand; a line on out when not.
RangeOutcome ApplyRange(const EditFile& target, const RescueRange& r,
                        std::vector<std::string>& out) {
  const std::string where = "Bereich bei " + OffsetText(r.offset) + " (" +
                            std::to_string(r.now.size()) + " Byte" +
                            (r.now.size() == 1 ? "" : "s") + ")";
  std::vector<std::uint8_t> found(r.now.size());
  try {
    if (r.offset + static_cast<std::int64_t>(r.now.size()) > target.Length() ||
        target.ReadAt(r.offset, found.data(), found.size()) != found.size()) {
      out.push_back(where + " nicht angewandt: er liegt hinter dem Dateiende.");
      return RangeOutcome::kLeftOut;
    }
    if (found == r.now) return RangeOutcome::kAlreadyThere;
    if (found != r.old) {
      out.push_back(where + " nicht angewandt: dort steht " + HexBytes(found) + ", nicht " +
                    HexBytes(r.old) + ".");
      return RangeOutcome::kLeftOut;
    }
    target.WriteAt(r.offset, r.now.data(), r.now.size());
    return RangeOutcome::kApplied;
  } catch (const textkit::Failure&) {
    out.push_back(where + " nicht angewandt: Fehler beim Dateizugriff.");
    return RangeOutcome::kLeftOut;
  }
}

}  // namespace

int ApplyRescueList(const std::string& list, const std::string& file,
                    std::vector<std::string>& out) {
  std::vector<RescueRange> ranges;
  EditFile target;
  if (!ReadRanges(list, ranges, out) || !OpenTarget(target, file, out)) return kRescueExitCode;
  std::size_t applied = 0;
  std::size_t already = 0;
  for (const RescueRange& r : ranges) {
    const RangeOutcome o = ApplyRange(target, r, out);
    applied += o == RangeOutcome::kApplied;
    already += o == RangeOutcome::kAlreadyThere;
  }
  bool closed = true;
  try {
    target.Close();
  } catch (const textkit::Failure&) {
    closed = false;
    out.emplace_back("Fehler beim Schließen der Datei: die geschriebenen Bytes sind unsicher."_cp);
  }
  std::string summary = std::to_string(applied) + " von " + Ranges(ranges.size()) + " angewandt";
  if (already > 0)
    summary += ", " + std::to_string(already) + " stand" + (already == 1 ? "" : "en") +
               " schon so in der Datei";
  out.push_back(summary + ".");
  return closed && applied + already == ranges.size() ? 0 : kRescueExitCode;
}

}  // namespace vantrel
