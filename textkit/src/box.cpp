// box: frames in four line styles with their inside cleared.
#include "textkit/box.hpp"

#include <array>
#include <string>

#include "textkit/failure.hpp"
#include "textkit/mprint.hpp"

namespace textkit {
namespace {

// top-left, top-right, bottom-left, bottom-right, horizontal, vertical
constexpr std::array<std::array<unsigned char, 6>, 4> kStyles = {{
    {218, 191, 192, 217, 196, 179},
    {201, 187, 200, 188, 205, 186},
    {214, 183, 211, 189, 196, 186},
    {213, 184, 212, 190, 205, 179},
}};

}  // namespace

void DrawFrame(Console& con, int top, int left, int bottom, int right, int fg, int bg, int style) {
  if (style < 1 || style > 4 || right < left + 1) Fail(FailCode::kInvalidArgument, "frame");
  const auto& s = kStyles[static_cast<std::size_t>(style - 1)];
  const auto ch = [&](int i) { return static_cast<char>(s[static_cast<std::size_t>(i)]); };
  const auto n = static_cast<std::size_t>(right - left - 1);
  PrintAt(con, top, left, fg, bg, ch(0) + std::string(n, ch(4)) + ch(1));
  const std::string middle = ch(5) + std::string(n, ' ') + ch(5);
  for (int y = top + 1; y <= bottom - 1; ++y) PrintAt(con, y, left, fg, bg, middle);
  PrintAt(con, bottom, left, fg, bg, ch(2) + std::string(n, ch(4)) + ch(3));
}

}  // namespace textkit
