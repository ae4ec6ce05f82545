// inspector: the values at the cursor in place of the header image.
#include "vantrel/inspector.hpp"

#include <bit>
#include <charconv>
#include <cstdio>

#include "textkit/mprint.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/editor.hpp"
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
constexpr std::size_t kFlipAt = 67;     // "F7 - Kopfbild"
constexpr std::size_t kWordWidth = 11;  // an 8-, 16- or 32-bit value
constexpr std::size_t kWideWidth = 22;  // a 64-bit value
constexpr std::size_t kFloatWidth = 28;
constexpr std::size_t kUnsignedAt = kNameWidth + 5;                // after "LE u "
constexpr std::size_t kBigAt = kUnsignedAt + kWordWidth + 2 + 13;  // "BE u", or "Text"
constexpr LabelRun kTopLabels[] = {
    {0, 8}, {kBitsAt, 5}, {kFlipAt, 13}};  // " Offset ", "Bits ", "F7 - Kopfbild"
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
  // The shortest text that reads back as the same value, in any locale.
  Row& Float32(std::span<const std::uint8_t> b, bool big) {
    if (b.size() < 4) return *this;
    return Number(std::bit_cast<float>(static_cast<std::uint32_t>(Whole(b, 4, big))));
  }
  Row& Float64(std::span<const std::uint8_t> b, bool big) {
    if (b.size() < 8) return *this;
    return Number(std::bit_cast<double>(Whole(b, 8, big)));
  }
  std::string Done() {
    text_.resize(80, ' ');
    return std::move(text_);
  }
  std::size_t Size() const { return text_.size(); }

 private:
  std::string text_;
};

// The codes that the program font redefines show as the window shows them.
char TextChar(std::uint8_t b) {
  const bool redefined = b == 169 || (b >= 179 && b <= 218);
  return static_cast<char>(redefined ? 250 : b);
}

std::string PairRow(const char* label, std::span<const std::uint8_t> b, int n) {
  Row r;
  r.Put(label).PadTo(kNameWidth).Put("LE u ");
  r.Unsigned(b, n, false).PadTo(kUnsignedAt + kWordWidth).Put("s ");
  r.SignedValue(b, n, false).PadTo(kBigAt).Put("BE u ");
  const std::size_t be = r.Size();
  r.Unsigned(b, n, true).PadTo(be + kWordWidth).Put("s ").SignedValue(b, n, true);
  return r.Done();
}

}  // namespace

std::array<std::string, kInspectorRows> InspectorRows(std::int64_t offset,
                                                      std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kInspectorBytes) bytes = bytes.first(kInspectorBytes);
  std::array<std::string, kInspectorRows> rows;
  char hex[32];
  std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));
  char bits[9] = {};
  if (!bytes.empty())
    for (int i = 0; i < 8; ++i) bits[i] = (bytes[0] >> (7 - i) & 1) ? '1' : '0';
  Row top;
  top.Put(" Offset $").Put(hex).Put(" = ").Number(offset).PadTo(kBitsAt).Put("Bits ").Put(bits);
  rows[0] = top.PadTo(kFlipAt).Put("F7 - Kopfbild").Done();
  char text[kInspectorBytes];
  for (std::size_t i = 0; i < kInspectorBytes; ++i)
    text[i] = i < bytes.size() ? TextChar(bytes[i]) : ' ';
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

void SwitchInspector(Editor& ed) {
  ed.inspector.on = !ed.inspector.on;
  if (!ed.inspector.on) DrawHeaderRows(ed);
}

void DrawInspector(Editor& ed) {
  if (!ed.inspector.on) return;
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
  const auto rows = InspectorRows(st.cursorOffset, std::span(b.data(), n));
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
