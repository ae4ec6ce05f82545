// diffscan: where the edited file differs from its backup. It reads both in
// chunks (the same offsets of each) and compares them, so any file size is
// scanned with two chunks of memory. No console: the caller shows progress
// and asks for a cancel through the callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "vantrel/editfile.hpp"
#include "vantrel/rescue.hpp"

namespace vantrel {

// Bytes read from each of the two files at a time: two chunks together stay
// in the processor's second-level cache between the read and the compare.
inline constexpr std::size_t kDiffChunk = std::size_t{128} << 10;
inline constexpr std::int64_t kNoDifference = -1;
inline constexpr std::int64_t kDiffCancelled = -2;

struct DiffScan {
  const EditFile* file = nullptr;
  int backup = -1;  // the backup's descriptor, only read
  // Typed bytes the file does not hold yet: they count as the file's.
  const HeldBytes* unwritten = nullptr;
  std::size_t chunk = kDiffChunk;
  // Called after each chunk without a difference with the 0-based offset the
  // scan has reached; returning false cancels it.
  std::function<bool(std::int64_t reached)> progress;
  // The two chunks' memory, kept by the caller between scans; null: local.
  std::vector<std::uint8_t>* scratch = nullptr;
};

// The 0-based offset of the first byte at or after from that differs from
// the backup (a byte past the backup's end differs), kNoDifference, or
// kDiffCancelled.
std::int64_t NextDifference(const DiffScan& scan, std::int64_t from);
// The last such byte at or before from.
std::int64_t PreviousDifference(const DiffScan& scan, std::int64_t from);

// The index of the first byte where a and b differ in their first n bytes, or n.
std::size_t FirstMismatch(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);
// The index of the last one, or n.
std::size_t LastMismatch(const std::uint8_t* a, const std::uint8_t* b, std::size_t n);

// Reads up to n bytes at offset from a descriptor; how many there were.
std::size_t ReadBackupAt(int fd, std::int64_t offset, std::uint8_t* dest, std::size_t n);

}  // namespace vantrel
