// sha256: the digest from libmd, the system's maintained implementation.
#include "textkit/sha256.hpp"

#include <sha2.h>

namespace textkit {

std::array<std::uint8_t, 32> Sha256(std::string_view bytes) {
  static_assert(SHA256_DIGEST_LENGTH == 32);
  SHA2_CTX ctx;
  SHA256Init(&ctx);
  SHA256Update(&ctx, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  std::array<std::uint8_t, 32> digest{};
  SHA256Final(digest.data(), &ctx);
  return digest;
}

std::string Sha256Hex(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const std::uint8_t b : Sha256(bytes)) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

}  // namespace textkit
