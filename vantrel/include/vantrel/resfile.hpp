// The editor's resource file VANTREL.DAT: header with the 1-based positions
// of the font, the two screen images and the help pages. The editor reads
// with this module and the data builder writes with it.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantrel::resfile {

inline constexpr std::string_view kMagic = "Vantrel ";  // seven letters and a blank
inline constexpr std::size_t kHeaderSize = 84;          // 64 bytes and five positions
inline constexpr std::size_t kFontSize = 2048;
inline constexpr std::size_t kHeaderImageSize = 1280;  // 8 rows of 80 cells
inline constexpr std::size_t kExitImageSize = 3680;    // 23 rows of 80 cells
inline constexpr std::size_t kHelpPageSize = 1280;     // 20 lines of 64 characters
inline constexpr int kHelpPages = 3;                   // the editor, the search dialog, the blocks

struct Header {
  bool magicOk = false;
  std::int32_t fontPosition = 0;  // 1-based
  std::int32_t headerPosition = 0;
  std::int32_t exitPosition = 0;
  std::int32_t helpPosition = 0;  // help page 1; page k at + (k - 1) x 1280
  std::int32_t reserved = 0;
};

Header DecodeHeader(const std::uint8_t* bytes);         // kHeaderSize bytes
void EncodeHeader(const Header& h, std::uint8_t* out);  // writes the magic too

}  // namespace vantrel::resfile
