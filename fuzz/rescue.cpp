// Fuzz target: a rescue list as `vantrel --anwenden LISTE DATEI` reads it.
// The input is the list. A list that reads is written again and reads back
// the same ranges; applied to a small file, each range goes in exactly where
// the file still holds its old bytes, nothing else changes, and the exit
// code says whether every range is in the file now. A list that does not
// read applies nothing.
#include "vantrel/rescue.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_support.hpp"

namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
      bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
  }
  return bytes;
}

// The file the list goes into: bytes that the list's own bytes often match.
std::vector<std::uint8_t> TargetBytes(const std::vector<vantrel::RescueRange>& ranges) {
  std::vector<std::uint8_t> bytes(64);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i & 3);
  // The first range's old bytes are there, so that applying is tried too.
  if (!ranges.empty() && ranges[0].offset < 64)
    for (std::size_t k = 0;
         k < ranges[0].old.size() && static_cast<std::size_t>(ranges[0].offset) + k < 64; ++k)
      bytes[static_cast<std::size_t>(ranges[0].offset) + k] = ranges[0].old[k];
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::RescueParse p = vantrel::ParseRescueList(text);
  if (p.badLine > 0) {
    KV_REQUIRE(p.ranges.empty() && !p.error.empty(), "a bad list with ranges or no reason");
  } else {
    for (const vantrel::RescueRange& r : p.ranges)
      KV_REQUIRE(!r.now.empty() && r.old.size() == r.now.size() && r.offset >= 0,
                 "a range of " + std::to_string(r.old.size()) + "/" + std::to_string(r.now.size()));
    const vantrel::RescueParse again =
        vantrel::ParseRescueList(vantrel::FormatRescueList(p.ranges, "f\n", "\r"));
    KV_REQUIRE(again.badLine == 0 && again.ranges == p.ranges, "the list read back differs");
  }

  const std::string list = kvfuzz::Scratch() + "/list";
  const std::string file = kvfuzz::Scratch() + "/file";
  kvfuzz::WriteFile(list, data, size);
  std::vector<std::uint8_t> model = TargetBytes(p.ranges);
  kvfuzz::WriteFile(file, model.data(), model.size());
  std::vector<std::string> out;
  const int code = vantrel::ApplyRescueList(list, file, out);
  bool all = p.badLine == 0;
  if (all)
    for (const vantrel::RescueRange& r : p.ranges) {
      const auto n = static_cast<std::int64_t>(r.now.size());
      if (r.offset > static_cast<std::int64_t>(model.size()) - n) {
        all = false;
        continue;
      }
      const auto at = model.begin() + r.offset;
      if (std::equal(r.now.begin(), r.now.end(), at)) continue;
      if (!std::equal(r.old.begin(), r.old.end(), at)) {
        all = false;
        continue;
      }
      std::copy(r.now.begin(), r.now.end(), at);
    }
  KV_REQUIRE(ReadAll(file) == model, "the file is not as the list says");
  KV_REQUIRE((code == 0) == all, "exit code " + std::to_string(code));
  KV_REQUIRE(!out.empty(), "no report");
  return 0;
}
