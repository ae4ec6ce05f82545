// jump: the offset forms of the go-to field and the start option.
#include "vantrel/jump.hpp"

#include <algorithm>
#include <limits>

#include "textkit/cp437text.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

// Turns a typed offset into a place in the file in two steps: ParseJump reads the text into a
// request without knowing the file, and ResolveJump applies that request to the cursor and the
// last offset. A percentage travels between them as thousandths of a percent and becomes bytes
// only in the second step. Problems come back as enum values, for which separate functions supply
// the messages. The two option functions pick the same argument, one to read its value and the
// other to drop it.
constexpr std::uint64_t kMaxAmount = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kFullShare = 100'000;   // 100 % in thousandths of a percent
constexpr std::uint64_t kMaxShare = 1'000'000;  // percent; more is no share of a file
constexpr std::size_t kShareDecimals = 3;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Digits of one base, all of them; kTooLarge past 2^63 - 1.
JumpError ReadDigits(std::string_view digits, int base, std::uint64_t& out) {
  // Without this test the nothing after a lone $ would read as 0.
  if (digits.empty()) return JumpError::kBadForm;
  std::uint64_t v = 0;
  for (const char c : digits) {
    const int d = base == 16 ? HexValue(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (d < 0) return JumpError::kBadForm;
    // Tests before multiplying, so v never passes 2^63 - 1. In base 10 with v =
    // 922337203685477580, a next digit 7 still fits, while 8 lowers the limit to ...579 and is
    // refused.
    if (v > (kMaxAmount - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base))
      return JumpError::kTooLarge;
    v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
  }
  out = v;
  return JumpError::kNone;
}

// "12.5" as thousandths of a percent; at most three decimals.
JumpError ReadShare(std::string_view text, std::uint64_t& out) {
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view frac = point == std::string_view::npos ? "" : text.substr(point + 1);
  // A point needs a digit after it but none before it: .5 is half a percent, 12. is refused.
  if (point != std::string_view::npos && frac.empty()) return JumpError::kBadForm;
  if (whole.empty() && frac.empty()) return JumpError::kBadForm;
  if (frac.size() > kShareDecimals) return JumpError::kBadForm;
  std::uint64_t w = 0;
  std::uint64_t f = 0;
  if (!whole.empty()) {
    if (const JumpError e = ReadDigits(whole, 10, w); e != JumpError::kNone) return e;
  }
  if (!frac.empty()) {
    if (const JumpError e = ReadDigits(frac, 10, f); e != JumpError::kNone) return e;
  }
  // Missing decimals count as zeros: for 12.5 f goes from 5 to 500, and the share becomes 12,500.
  for (std::size_t i = frac.size(); i < kShareDecimals; ++i) f *= 10;
  // Far more than the whole file is refused like any number too large.
  if (w > kMaxShare) return JumpError::kTooLarge;
  // At most 1,000,999,999, which keeps the bound of 2^30 that ShareOf relies on.
  out = w * 1'000 + f;
  return JumpError::kNone;
}

std::int64_t ShareOf(std::uint64_t share, std::int64_t length) {
  // In two parts, so that no product leaves 64 bits (length < 2^63, share < 2^30).
  const auto len = static_cast<std::uint64_t>(std::max<std::int64_t>(length, 0));
  // Whole blocks of 100,000 bytes are multiplied apart from the rest. At 12.5 % a length of
  // 1,000,040 gives q = 10 and r = 40, so 125,000 + 5 bytes.
  const std::uint64_t q = len / kFullShare;
  const std::uint64_t r = len % kFullShare;
  const std::uint64_t high =
      q > kMaxAmount / std::max<std::uint64_t>(share, 1) ? kMaxAmount : q * share;
  // The second part is smaller than share, so the sum cannot wrap even when high is already
  // capped.
  const std::uint64_t bytes = high + r * share / kFullShare;
  return static_cast<std::int64_t>(std::min(bytes, kMaxAmount));
}

}  // namespace

// The marks are tried in a fixed order, %, $, 0x and then a final h, and the first that fits
// decides the base. Digits with no mark are decimal, so 1F00 alone is kBadForm.
JumpParse ParseJump(std::string_view text) {
  JumpParse r;
  std::string_view s = Trimmed(text);
  if (s.empty()) {
    r.error = JumpError::kEmpty;
    return r;
  }
  if (s.front() == '+' || s.front() == '-') {
    r.request.relative = true;
    r.request.negative = s.front() == '-';
    // Blanks may follow the sign, and a sign with nothing after it is kBadForm, not kEmpty.
    s = Trimmed(s.substr(1));
  }
  JumpError e = JumpError::kBadForm;
  if (s.empty()) {
    e = JumpError::kBadForm;
  } else if (s.back() == '%') {
    r.request.kind = JumpRequest::Kind::kShare;
    e = ReadShare(s.substr(0, s.size() - 1), r.request.amount);
  } else if (s.front() == '$') {
    e = ReadDigits(s.substr(1), 16, r.request.amount);
  } else if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    e = ReadDigits(s.substr(2), 16, r.request.amount);
  } else if (s.back() == 'h' || s.back() == 'H') {
    e = ReadDigits(s.substr(0, s.size() - 1), 16, r.request.amount);
  } else {
    e = ReadDigits(s, 10, r.request.amount);
  }
  r.error = e;
  // Drops the sign and kind already stored, so a failed parse hands back a default request.
  if (e != JumpError::kNone) r.request = {};
  return r;
}

JumpTarget ResolveJump(const JumpRequest& request, std::int64_t cursor, std::int64_t lastOffset) {
  // An empty file has lastOffset -1; last is then 0, which keeps the clamp range below valid,
  // while length is 0.
  const std::int64_t last = lastOffset < 0 ? 0 : lastOffset;
  const std::int64_t length = lastOffset + 1;
  JumpTarget t;
  std::int64_t amount = static_cast<std::int64_t>(request.amount);
  if (request.kind == JumpRequest::Kind::kShare) {
    amount = ShareOf(request.amount, length);
    // A whole share is the file's end, not a step past it.
    if (!request.relative && request.amount <= kFullShare && amount > last) amount = last;
  }
  const std::int64_t from = request.relative ? std::clamp<std::int64_t>(cursor, 0, last) : 0;
  // Amounts are compared with the room on each side before adding, so from + amount cannot
  // overflow. With last = 999, an absolute 100 % gives 1000, is cut to 999 and gets no note, while
  // 101 % gives 1010 and kPastEnd.
  if (request.negative && amount > from) {
    t.note = JumpNote::kBeforeStart;
  } else if (!request.negative && amount > last - from) {
    t.offset = last;
    t.note = JumpNote::kPastEnd;
  } else {
    t.offset = request.negative ? from - amount : from + amount;
  }
  return t;
}

std::string JumpErrorText(JumpError error) {
  switch (error) {
    case JumpError::kNone:
      return {};
    case JumpError::kEmpty:
      return " Bitte einen Offset eingeben: $1F00, 0x1F00, 1F00h, 7936, +100, -$10 oder 50%";
    case JumpError::kTooLarge:
      return std::string(" Zahl zu groß! Ein Offset hat höchstens 63 Bit."_cp);
    case JumpError::kBadForm:
      break;
  }
  return std::string(
      " Ungültiger Offset! So geht es: $1F00, 0x1F00, 1F00h, 7936, +100, -$10, 50%"_cp);
}

std::string JumpNoteText(JumpNote note) {
  switch (note) {
    case JumpNote::kPastEnd:
      return " Offset hinter dem Dateiende: der Cursor steht auf dem letzten Byte.";
    case JumpNote::kBeforeStart:
      return " Offset vor dem Dateianfang: der Cursor steht auf dem ersten Byte.";
    case JumpNote::kNone:
      break;
  }
  return {};
}

OffsetOption FindOffsetOption(const std::vector<std::string>& args) {
  OffsetOption o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o") {
      o.given = true;
      // The argument after -o is taken whatever it looks like, even if it begins with a dash.
      o.missingValue = i + 1 >= args.size();
      if (!o.missingValue) o.value = args[i + 1];
      return o;
    }
    if (a.starts_with("--offset=")) {
      o.given = true;
      o.value = a.substr(9);
      o.missingValue = o.value.empty();
      return o;
    }
  }
  return o;
}

// Must skip exactly what FindOffsetOption takes: the first occurrence in either form. Later ones
// stay in the list.
std::vector<std::string> WithoutOffsetOption(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  bool taken = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (!taken && args[i] == "-o") {
      taken = true;
      ++i;  // its value
      continue;
    }
    if (!taken && args[i].starts_with("--offset=")) {
      taken = true;
      continue;
    }
    out.push_back(args[i]);
  }
  return out;
}

}  // namespace vantrel
