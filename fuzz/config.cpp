// Fuzz target: KARVELLO.CFG as the browser reads it at the start and writes
// it at the end. The input is the whole file. The selection read must be its
// first two bytes (255 for a shorter file); saving a selection over it keeps
// every byte after the first two, and reading it back gives that selection.
#include "karvello/config.hpp"

#include <cstdio>
#include <string>

#include "fuzz_support.hpp"
#include "textkit/failure.hpp"

namespace {

std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = kvfuzz::Scratch() + "/KARVELLO.CFG";
  kvfuzz::WriteFile(path, data, size);
  const std::uint16_t mask = karvello::LoadComputerMask(path).mask;
  const std::uint16_t expected =
      size < 2 ? 255 : static_cast<std::uint16_t>(data[0] | data[1] << 8);
  KV_REQUIRE(mask == expected, "mask " + std::to_string(mask));

  // A new selection from the input itself, so that every value is tried.
  const std::uint16_t saved = size > 2 ? static_cast<std::uint16_t>(data[2] | data[size - 1] << 8)
                                       : static_cast<std::uint16_t>(size * 257);
  KV_REQUIRE(karvello::SaveComputerMask(path, saved) == textkit::FileKind::kRegular,
             "selection not saved");
  const std::string after = ReadAll(path);
  KV_REQUIRE(after.size() == (size > 2 ? size : 2), "file of " + std::to_string(after.size()));
  KV_REQUIRE(karvello::LoadComputerMask(path).mask == saved, "saved selection not read back");
  if (size > 2)
    KV_REQUIRE(
        after.compare(2, std::string::npos, reinterpret_cast<const char*>(data) + 2, size - 2) == 0,
        "the bytes after the selection changed");
  return 0;
}
