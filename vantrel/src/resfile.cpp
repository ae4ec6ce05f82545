// resfile: byte layout of VANTREL.DAT.
#include "vantrel/resfile.hpp"

#include <cstring>

namespace vantrel::resfile {
namespace {

// Converts the resource file's header between its bytes and a Header, with 32-bit fields stored
// low byte first at fixed places from 64 to 83. Decoding and encoding must use the same places.
std::int32_t Get32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

void Put32(std::int32_t value, std::uint8_t* p) {
  const auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

// Needs 84 readable bytes at b. A wrong magic only clears magicOk; the positions are read all the
// same.
Header DecodeHeader(const std::uint8_t* b) {
  Header h;
  h.magicOk = std::memcmp(b, kMagic.data(), kMagic.size()) == 0;
  h.fontPosition = Get32(b + 64);
  h.headerPosition = Get32(b + 68);
  h.exitPosition = Get32(b + 72);
  h.helpPosition = Get32(b + 76);
  h.reserved = Get32(b + 80);
  return h;
}

void EncodeHeader(const Header& h, std::uint8_t* out) {
  // Clears first, so bytes no field covers are written as zero.
  std::memset(out, 0, kHeaderSize);
  std::memcpy(out, kMagic.data(), kMagic.size());
  Put32(h.fontPosition, out + 64);
  Put32(h.headerPosition, out + 68);
  Put32(h.exitPosition, out + 72);
  Put32(h.helpPosition, out + 76);
  Put32(h.reserved, out + 80);
}

}  // namespace vantrel::resfile
