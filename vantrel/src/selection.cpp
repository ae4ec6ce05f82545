// selection: the mark and the texts and runs that show the selection.
#include "vantrel/selection.hpp"

#include <algorithm>

#include "textkit/cp437text.hpp"

namespace vantrel {

using namespace textkit::literals;

void SwitchMark(Editor& ed) {
  EditorState& st = ed.state;
  if (st.mark) {
    st.mark.reset();
  } else if (st.lastOffset < 0) {
    ed.con.Beep();
  } else {
    st.mark = st.cursorOffset;
  }
}

void MarkAtCursor(Editor& ed) {
  EditorState& st = ed.state;
  if (!st.mark && st.lastOffset >= 0) st.mark = st.cursorOffset;
}

std::vector<ByteRange> SelectionChange(const std::optional<ByteRange>& a,
                                       const std::optional<ByteRange>& b) {
  if (!a && !b) return {};
  if (!a || !b) return {a ? *a : *b};
  if (a->last < b->first || b->last < a->first) return {*a, *b};
  std::vector<ByteRange> runs;
  if (a->first != b->first)
    runs.push_back({std::min(a->first, b->first), std::max(a->first, b->first) - 1});
  if (a->last != b->last)
    runs.push_back({std::min(a->last, b->last) + 1, std::max(a->last, b->last)});
  return runs;
}

std::string SelectionCountText(std::int64_t count, int room) {
  const std::string n = std::to_string(count);
  const auto fits = [room](const std::string& s) { return static_cast<int>(s.size()) <= room; };
  if (std::string s = " " + n + (count == 1 ? " Byte markiert " : " Bytes markiert "); fits(s))
    return s;
  if (std::string s = " " + n + " "; fits(s)) return s;
  // Rounded down, so that the figure never claims more than is selected.
  static constexpr const char* kUnits[] = {" KB ", " MB ", " GB ", " TB "};
  // Named first: clang 14 crashes on a string built straight from the literal.
  static constexpr std::string_view kAbout = " ≈"_cp;
  std::int64_t scaled = count;
  for (const char* unit : kUnits) {
    scaled /= 1024;
    std::string s(kAbout);
    s.append(std::to_string(scaled)).append(unit);
    if (fits(s)) return s;
  }
  return {};
}

}  // namespace vantrel
