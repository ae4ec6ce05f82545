// rescue: typed bytes that could not reach the file. They are held in
// memory while the run goes on, written at the end into a rescue list (a
// small text file: one line per byte range, offset, old bytes, new bytes, in
// hex), and `vantrel --anwenden LISTE DATEI` puts them in later, each range
// only where the file still holds its old bytes.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// One typed byte not yet in the file: what the file holds there, what was typed.
struct HeldByte {
  std::uint8_t old = 0;
  std::uint8_t now = 0;
};
using HeldBytes = std::map<std::int64_t, HeldByte>;  // by file offset

struct RescueRange {
  std::int64_t offset = 0;
  std::vector<std::uint8_t> old;  // as long as now
  std::vector<std::uint8_t> now;
  bool operator==(const RescueRange&) const = default;
};

// Neighbouring held bytes as one range, at most maxBytes each (a write
// takes a run whole; a list line holds kRescueRangeBytes).
std::vector<RescueRange> RangesOf(const HeldBytes& held, std::size_t maxBytes);
inline constexpr std::size_t kRescueRangeBytes = 64;
// The longest range a list may hold, and the largest list read.
inline constexpr std::size_t kRescueLineBytes = 65536;
inline constexpr std::size_t kRescueListLimit = std::size_t{256} << 20;

// One line of a list: offset (16 hex digits), old bytes, new bytes.
std::string RescueLine(const RescueRange& range);
// The text of a list for the file (its name and the reason go into comment lines).
std::string FormatRescueList(const std::vector<RescueRange>& ranges, const std::string& fileName,
                             const std::string& reason);

// A list read back: the ranges in file order, or the first line that is
// not one (1-based) with a German description.
struct RescueParse {
  std::vector<RescueRange> ranges;
  int badLine = 0;  // 0: the whole text was read
  std::string error;
};
// Lines end in LF or CR LF; empty lines and lines beginning with "#" are
// comments. Each other line: offset (1 to 16 hex digits), old bytes and new
// bytes (pairs of hex digits, as many of each), separated by blanks or tabs.
RescueParse ParseRescueList(std::string_view text);

// Writes the list beside the file (fileName + ".rettung", else a numbered
// name), or in $TMPDIR (else /tmp) when that directory cannot take it: a new
// private file, never through a link. The path written, "" when nowhere
// could take it.
std::string WriteRescueList(const std::string& fileName, const std::string& text);

// The exit code when typed bytes ended in a rescue list, and of --anwenden
// when it left a range out.
inline constexpr int kRescueExitCode = 5;

// --anwenden LISTE DATEI (or --apply): the arguments, when given.
struct ApplyRequest {
  bool given = false;
  bool missing = false;  // the option without its two names
  std::string list;
  std::string file;
};
ApplyRequest FindApplyOption(const std::vector<std::string>& args);

// Applies the list to the file and tells on out (CP437 lines) every range it
// did not apply and a summary. 0 when every range is in the file now, else
// kRescueExitCode. Both names must be regular files (no FIFO is waited
// on); the file is changed only under the editor's lock, so not while an
// editor has it open.
int ApplyRescueList(const std::string& list, const std::string& file,
                    std::vector<std::string>& out);

}  // namespace vantrel
