// inspector: the values at the cursor in place of the header image, and
// what their bytes often are.
#include "vantrel/inspector.hpp"

#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "textkit/cp437.hpp"
#include "textkit/mprint.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/hexwin.hpp"
#include "vantrel/state.hpp"

namespace vantrel {
namespace {

// The columns drawn in the label colour: the names that begin the rows and
// those of the top row. The short words between the values ("LE u", "s")
// keep the values' colour: a colour change amid the values costs the
// terminal more than all the digits around it, at every cursor move.
struct LabelRun {
  std::size_t from;
  std::size_t length;
};
// Where the fields start: the rows are built and coloured by the same columns.
constexpr std::size_t kNameWidth = 9;   // " 16 Bit  " and the like
constexpr std::size_t kBitsAt = 44;     // "Bits " in the top row
constexpr std::size_t kFlipAt = 67;     // "F7 - Seite 2", "F7 - Kopfbild"
constexpr std::size_t kWordWidth = 11;  // an 8-, 16- or 32-bit value
constexpr std::size_t kWideWidth = 22;  // a 64-bit value
constexpr std::size_t kFloatWidth = 28;
constexpr std::size_t kTextBytes = 8;                // the bytes of the text row
constexpr std::size_t kUtf16At = 28;                 // "UTF-16 LE" after the UTF-8 character
constexpr std::size_t kCharWidth = 14;               // "U+10FFFF" and a character, with room
constexpr std::size_t kUnsignedAt = kNameWidth + 5;  // after "LE u "
constexpr std::size_t kBigAt = kUnsignedAt + kWordWidth + 2 + 13;  // "BE u", or "Text"
constexpr LabelRun kTopLabels[] = {
    {0, 8}, {kBitsAt, 5}, {kFlipAt, 13}};  // " Offset ", "Bits ", what F7 brings
constexpr LabelRun kRowLabel[] = {{0, kNameWidth}};

// Unsigned value of n bytes, little or big endian.
std::uint64_t Whole(std::span<const std::uint8_t> b, int n, bool big) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(big ? i : n - 1 - i);
    v = v << 8 | b[at];
  }
  return v;
}

std::int64_t Signed(std::uint64_t v, int n) {
  if (n == 8) return static_cast<std::int64_t>(v);
  const std::uint64_t sign = std::uint64_t{1} << (8 * n - 1);
  return static_cast<std::int64_t>(v ^ sign) - static_cast<std::int64_t>(sign);
}

// One row built in place: values are written straight into it, and fields
// are padded to the columns they always start at (a longer text pushes on).
class Row {
 public:
  Row() { text_.reserve(96); }
  Row& Put(std::string_view s) {
    text_ += s;
    return *this;
  }
  Row& PadTo(std::size_t width) {
    if (text_.size() < width) text_.resize(width, ' ');
    return *this;
  }
  template <typename T>
  Row& Number(T value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Put(std::string_view(buf, static_cast<std::size_t>(r.ptr - buf)));
  }
  // A value of n bytes, or nothing where the file has fewer.
  Row& Unsigned(std::span<const std::uint8_t> b, int n, bool big) {
    return static_cast<int>(b.size()) < n ? *this : Number(Whole(b, n, big));
  }
  Row& SignedValue(std::span<const std::uint8_t> b, int n, bool big) {
    return static_cast<int>(b.size()) < n ? *this : Number(Signed(Whole(b, n, big), n));
  }
  // The shortest text that reads back as the same value, in any locale;
  // NaN and the infinities by name.
  template <typename F>
  Row& Float(F value) {
    if (std::isnan(value)) return Put("NaN");
    if (std::isinf(value)) return Put(value > 0 ? "+unendlich" : "-unendlich");
    return Number(value);
  }
  Row& Float32(std::span<const std::uint8_t> b, bool big) {
    if (b.size() < 4) return *this;
    return Float(std::bit_cast<float>(static_cast<std::uint32_t>(Whole(b, 4, big))));
  }
  Row& Float64(std::span<const std::uint8_t> b, bool big) {
    if (b.size() < 8) return *this;
    return Float(std::bit_cast<double>(Whole(b, 8, big)));
  }
  std::string Done() {
    text_.resize(80, ' ');
    return std::move(text_);
  }
  std::size_t Size() const { return text_.size(); }

 private:
  std::string text_;
};

std::string PairRow(const char* label, std::span<const std::uint8_t> b, int n) {
  Row r;
  r.Put(label).PadTo(kNameWidth).Put("LE u ");
  r.Unsigned(b, n, false).PadTo(kUnsignedAt + kWordWidth).Put("s ");
  r.SignedValue(b, n, false).PadTo(kBigAt).Put("BE u ");
  const std::size_t be = r.Size();
  r.Unsigned(b, n, true).PadTo(be + kWordWidth).Put("s ").SignedValue(b, n, true);
  return r.Done();
}

// The top row of both pages: where the cursor is, its byte in binary, and
// what F7 brings next.
std::string TopRow(std::int64_t offset, std::span<const std::uint8_t> bytes, const char* next) {
  char hex[32];
  std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));
  char bits[9] = {};
  if (!bytes.empty())
    for (int i = 0; i < 8; ++i) bits[i] = (bytes[0] >> (7 - i) & 1) ? '1' : '0';
  Row top;
  top.Put(" Offset $").Put(hex).Put(" = ").Number(offset).PadTo(kBitsAt).Put("Bits ").Put(bits);
  return top.PadTo(kFlipAt).Put(next).Done();
}

std::array<std::string, kInspectorRows> ValueRows(std::int64_t offset,
                                                  std::span<const std::uint8_t> bytes) {
  std::array<std::string, kInspectorRows> rows;
  rows[0] = TopRow(offset, bytes, "F7 - Seite 2");
  // The bytes as the window shows them, dots and all.
  char text[kTextBytes];
  for (std::size_t i = 0; i < kTextBytes; ++i)
    text[i] = i < bytes.size() ? WindowChar(bytes[i]) : ' ';
  Row eight;
  eight.Put("  8 Bit     u ").Unsigned(bytes, 1, false).PadTo(kUnsignedAt + kWordWidth).Put("s ");
  eight.SignedValue(bytes, 1, false).PadTo(kBigAt).Put("Text ");
  rows[1] = eight.Put(std::string_view(text, sizeof text)).Done();
  rows[2] = PairRow(" 16 Bit", bytes, 2);
  rows[3] = PairRow(" 32 Bit", bytes, 4);
  Row le64;
  le64.Put(" 64 Bit  LE u ").Unsigned(bytes, 8, false).PadTo(kUnsignedAt + kWideWidth).Put("s ");
  rows[4] = le64.SignedValue(bytes, 8, false).Done();
  Row be64;
  be64.Put("         BE u ").Unsigned(bytes, 8, true).PadTo(kUnsignedAt + kWideWidth).Put("s ");
  rows[5] = be64.SignedValue(bytes, 8, true).Done();
  Row f32;
  f32.Put(" Float32 LE ").Float32(bytes, false).PadTo(kNameWidth + 3 + kFloatWidth).Put("BE ");
  rows[6] = f32.Float32(bytes, true).Done();
  Row f64;
  f64.Put(" Float64 LE ").Float64(bytes, false).PadTo(kNameWidth + 3 + kFloatWidth).Put("BE ");
  rows[7] = f64.Float64(bytes, true).Done();
  return rows;
}

// Dates are shown for the years 1 to 9999; other times are no date.
constexpr std::chrono::sys_days kFirstDay{std::chrono::year{1} / 1 / 1};
constexpr std::chrono::sys_days kPastLastDay{std::chrono::year{10000} / 1 / 1};
constexpr const char* kNoValue = "--";

// Seconds since 1970 as "YYYY-MM-DD hh:mm:ss", or "--".
std::string DateTime(std::int64_t unixSeconds) {
  using namespace std::chrono;
  if (unixSeconds < kFirstDay.time_since_epoch() / 1s ||
      unixSeconds >= kPastLastDay.time_since_epoch() / 1s)
    return kNoValue;
  const sys_seconds t{seconds{unixSeconds}};
  const sys_days day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> hms{t - day};
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return out;
}

std::string Utc(std::string dateTime) {
  return dateTime == kNoValue ? dateTime : dateTime + " UTC";
}

// A FAT directory entry's four bytes: the time word, then the date word,
// both little-endian, in local time; two-second steps from 1980 on.
std::string DosDateTime(std::uint32_t v) {
  using namespace std::chrono;
  const unsigned time = v & 0xFFFF;
  const unsigned date = v >> 16;
  const year_month_day ymd{year{1980 + static_cast<int>(date >> 9)}, month{date >> 5 & 15},
                           day{date & 31}};
  const unsigned hour = time >> 11;
  const unsigned minute = time >> 5 & 63;
  const unsigned second = (time & 31) * 2;
  if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return kNoValue;
  char out[32];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u %02u:%02u:%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour, minute,
                second);
  return out;
}

// A Windows FILETIME: 100-ns steps since 1601-01-01 UTC.
std::string FileTime(std::uint64_t ticks) {
  constexpr std::uint64_t kTicksPerSecond = 10'000'000;
  constexpr std::int64_t kSeconds1601To1970 = 11'644'473'600;
  const std::string whole =
      DateTime(static_cast<std::int64_t>(ticks / kTicksPerSecond) - kSeconds1601To1970);
  if (whole == kNoValue) return whole;
  char fraction[16];
  std::snprintf(fraction, sizeof fraction, ".%07llu",
                static_cast<unsigned long long>(ticks % kTicksPerSecond));
  return Utc(whole + fraction);
}

// "U+00E4" and the character where code page 437 has it and the window
// would show it as itself.
std::string CodePoint(char32_t cp) {
  char out[24];
  std::snprintf(out, sizeof out, "U+%04X", static_cast<unsigned>(cp));
  std::string text = out;
  const int code = textkit::UnicodeToCp437(cp);
  if (code > 0 && WindowChar(static_cast<std::uint8_t>(code)) == static_cast<char>(code)) {
    text += ' ';
    text += static_cast<char>(code);
  }
  return text;
}

// The character that begins at the first byte in UTF-8: "" when the file
// ends inside it, "--" for a byte that begins none, a broken sequence, an
// overlong form or a surrogate.
std::string Utf8Char(std::span<const std::uint8_t> b) {
  if (b.empty()) return {};
  const std::uint8_t lead = b[0];
  std::size_t n = 1;
  char32_t cp = lead;
  char32_t least = 0;
  if (lead >= 0x80) {
    if ((lead & 0xE0) == 0xC0) {
      n = 2, cp = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      n = 3, cp = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      n = 4, cp = lead & 0x07, least = 0x10000;
    } else {
      return kNoValue;
    }
  }
  for (std::size_t i = 1; i < n; ++i) {
    if (i < b.size() && (b[i] & 0xC0) != 0x80) return kNoValue;
    if (i >= b.size()) return {};
    cp = cp << 6 | (b[i] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kNoValue;
  return CodePoint(cp);
}

// The same in UTF-16 of one byte order: a unit, or a surrogate pair.
std::string Utf16Char(std::span<const std::uint8_t> b, bool big) {
  if (b.size() < 2) return {};
  char32_t unit = static_cast<char32_t>(Whole(b, 2, big));
  if (unit >= 0xDC00 && unit <= 0xDFFF) return kNoValue;
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    if (b.size() < 4) return {};
    const auto low = static_cast<char32_t>(Whole(b.subspan(2), 2, big));
    if (low < 0xDC00 || low > 0xDFFF) return kNoValue;
    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
  }
  return CodePoint(unit);
}

// A GUID as Windows stores it: three little-endian fields, then eight bytes.
std::string Guid(std::span<const std::uint8_t> b) {
  if (b.size() < 16) return {};
  char out[48];
  std::snprintf(out, sizeof out, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(Whole(b, 4, false)),
                static_cast<unsigned>(Whole(b.subspan(4), 2, false)),
                static_cast<unsigned>(Whole(b.subspan(6), 2, false)), b[8], b[9], b[10], b[11],
                b[12], b[13], b[14], b[15]);
  return out;
}

std::string UnixRow(const char* label, std::span<const std::uint8_t> b, int n) {
  const auto at = [&](bool big) {
    return static_cast<int>(b.size()) < n ? std::string()
                                          : Utc(DateTime(Signed(Whole(b, n, big), n)));
  };
  Row r;
  r.Put(label).PadTo(kNameWidth).Put("LE ").Put(at(false)).PadTo(kBigAt).Put("BE ").Put(at(true));
  return r.Done();
}

std::array<std::string, kInspectorRows> PatternRows(std::int64_t offset,
                                                    std::span<const std::uint8_t> b) {
  std::array<std::string, kInspectorRows> rows;
  rows[0] = TopRow(offset, b, "F7 - Kopfbild");
  rows[1] = PairRow(" 24 Bit", b, 3);
  rows[2] = UnixRow(" Unix 32", b, 4);
  rows[3] = UnixRow(" Unix 64", b, 8);
  Row dos;
  dos.Put(" DOS").PadTo(kNameWidth).Put("Zeit, Datum ");
  rows[4] = dos.Put(b.size() < 4 ? "" : DosDateTime(static_cast<std::uint32_t>(Whole(b, 4, false))))
                .Done();
  Row windows;
  windows.Put(" Windows").PadTo(kNameWidth).Put("FILETIME ");
  rows[5] = windows.Put(b.size() < 8 ? "" : FileTime(Whole(b, 8, false))).Done();
  Row text;
  text.Put(" Zeichen").PadTo(kNameWidth).Put("UTF-8 ").Put(Utf8Char(b)).PadTo(kUtf16At);
  text.Put("UTF-16 LE ")
      .Put(Utf16Char(b, false))
      .PadTo(kUtf16At + 10 + kCharWidth);  // after "UTF-16 LE "
  rows[6] = text.Put("BE ").Put(Utf16Char(b, true)).Done();
  Row guid;
  rows[7] = guid.Put(" GUID").PadTo(kNameWidth).Put(Guid(b)).Done();
  return rows;
}

}  // namespace

std::array<std::string, kInspectorRows> InspectorRows(InspectorPage page, std::int64_t offset,
                                                      std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kInspectorBytes) bytes = bytes.first(kInspectorBytes);
  return page == InspectorPage::kPatterns ? PatternRows(offset, bytes) : ValueRows(offset, bytes);
}

void SwitchInspector(Editor& ed) {
  InspectorPage& page = ed.inspector.page;
  page = page == InspectorPage::kOff      ? InspectorPage::kValues
         : page == InspectorPage::kValues ? InspectorPage::kPatterns
                                          : InspectorPage::kOff;
  if (page == InspectorPage::kOff) DrawHeaderRows(ed);
}

void DrawInspector(Editor& ed) {
  if (ed.inspector.page == InspectorPage::kOff) return;
  const EditorState& st = ed.state;
  std::array<std::uint8_t, kInspectorBytes> b{};
  std::size_t n = 0;
  for (; n < kInspectorBytes; ++n) {
    const std::int64_t at = st.cursorOffset + static_cast<std::int64_t>(n);
    if (at > st.lastOffset) break;
    const std::int64_t inBuffer = at - st.bufferStart;
    if (inBuffer >= 0 && inBuffer < kBufferSize) {
      b[n] = st.buffer[static_cast<std::size_t>(inBuffer)];
    } else if (ed.file.ReadAt(at, &b[n], 1) != 1) {
      break;  // the file ends here after all
    }
  }
  const auto rows = InspectorRows(ed.inspector.page, st.cursorOffset, std::span(b.data(), n));
  ed.con.ShowCursor(false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::span<const LabelRun> labels =
        r == 0 ? std::span<const LabelRun>(kTopLabels) : std::span<const LabelRun>(kRowLabel);
    std::size_t from = 0;
    for (const LabelRun& label : labels) {
      if (label.from > from)
        textkit::PrintAt(ed.con, static_cast<int>(r) + 1, static_cast<int>(from) + 1,
                         colours::kInspectorValue,
                         std::string_view(rows[r]).substr(from, label.from - from));
      textkit::PrintAt(ed.con, static_cast<int>(r) + 1, static_cast<int>(label.from) + 1,
                       colours::kInspectorLabel,
                       std::string_view(rows[r]).substr(label.from, label.length));
      from = label.from + label.length;
    }
    if (from < rows[r].size())
      textkit::PrintAt(ed.con, static_cast<int>(r) + 1, static_cast<int>(from) + 1,
                       colours::kInspectorValue, std::string_view(rows[r]).substr(from));
  }
}

}  // namespace vantrel
