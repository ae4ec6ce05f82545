// inspector: the values at the cursor in place of the header image.
#include "vantrel/inspector.hpp"

#include <bit>
#include <charconv>
#include <cstdio>

#include "textkit/mprint.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/state.hpp"

namespace vantrel {
namespace {

constexpr int kLabelFg = 1;  // blue labels
constexpr int kValueFg = 0;  // black values
constexpr int kBg = 7;       // on the header's grey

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

std::string Pad(std::string s, std::size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

// The shortest text that reads back as the same value, in any locale.
template <typename F>
std::string FloatText(F value) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string UnsignedText(std::span<const std::uint8_t> b, int n, bool big) {
  if (static_cast<int>(b.size()) < n) return {};
  return std::to_string(Whole(b, n, big));
}

std::string SignedText(std::span<const std::uint8_t> b, int n, bool big) {
  if (static_cast<int>(b.size()) < n) return {};
  return std::to_string(Signed(Whole(b, n, big), n));
}

std::string Float32Text(std::span<const std::uint8_t> b, bool big) {
  if (b.size() < 4) return {};
  return FloatText(std::bit_cast<float>(static_cast<std::uint32_t>(Whole(b, 4, big))));
}

std::string Float64Text(std::span<const std::uint8_t> b, bool big) {
  if (b.size() < 8) return {};
  return FloatText(std::bit_cast<double>(Whole(b, 8, big)));
}

// The codes that the program font redefines show as the window shows them.
char TextChar(std::uint8_t b) {
  const bool redefined = b == 169 || (b >= 179 && b <= 218);
  return static_cast<char>(redefined ? 250 : b);
}

std::string PairRow(const char* label, std::span<const std::uint8_t> b, int n) {
  std::string s = Pad(label, 9);
  s += "LE u " + Pad(UnsignedText(b, n, false), 11) + "s " + Pad(SignedText(b, n, false), 13);
  s += "BE u " + Pad(UnsignedText(b, n, true), 11) + "s " + SignedText(b, n, true);
  return s;
}

}  // namespace

std::array<std::string, kInspectorRows> InspectorRows(std::int64_t offset,
                                                      std::span<const std::uint8_t> bytes) {
  if (bytes.size() > kInspectorBytes) bytes = bytes.first(kInspectorBytes);
  std::array<std::string, kInspectorRows> rows;
  char hex[32];
  std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(offset));
  std::string bits;
  if (!bytes.empty())
    for (int i = 7; i >= 0; --i) bits += (bytes[0] >> i & 1) ? '1' : '0';
  rows[0] =
      Pad(Pad(" Offset $" + std::string(hex) + " = " + std::to_string(offset), 44) + "Bits " + bits,
          67) +
      "F7 - Kopfbild";
  std::string text;
  for (std::size_t i = 0; i < kInspectorBytes; ++i)
    text += i < bytes.size() ? TextChar(bytes[i]) : ' ';
  rows[1] = "  8 Bit  " + std::string("   u ") + Pad(UnsignedText(bytes, 1, false), 11) + "s " +
            Pad(SignedText(bytes, 1, false), 13) + "Text " + text;
  rows[2] = PairRow(" 16 Bit", bytes, 2);
  rows[3] = PairRow(" 32 Bit", bytes, 4);
  rows[4] = " 64 Bit  LE u " + Pad(UnsignedText(bytes, 8, false), 22) + "s " +
            SignedText(bytes, 8, false);
  rows[5] =
      "         BE u " + Pad(UnsignedText(bytes, 8, true), 22) + "s " + SignedText(bytes, 8, true);
  rows[6] = " Float32 LE " + Pad(Float32Text(bytes, false), 28) + "BE " + Float32Text(bytes, true);
  rows[7] = " Float64 LE " + Pad(Float64Text(bytes, false), 28) + "BE " + Float64Text(bytes, true);
  for (std::string& r : rows) r.resize(80, ' ');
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
  // The rows without bytes hold only the labels, at the columns they always have.
  const auto labels = InspectorRows(st.cursorOffset, {});
  ed.con.ShowCursor(false);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::string& row = rows[r];
    std::size_t from = 0;
    while (from < row.size()) {
      const bool label = labels[r][from] != ' ';
      std::size_t to = from + 1;
      while (to < row.size() && (labels[r][to] != ' ') == label) ++to;
      textkit::PrintAt(ed.con, static_cast<int>(from) + 1, static_cast<int>(r) + 1,
                       label ? kLabelFg : kValueFg, kBg, row.substr(from, to - from));
      from = to;
    }
  }
}

}  // namespace vantrel
