// infile: the search of the edited file for a byte string. It reads the file
// itself in large chunks that overlap by the string's length less one, so a
// match is found wherever it lies and memory stays one chunk whatever the
// file's size. No console: the caller shows progress and asks for a cancel
// through the callback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "vantrel/editfile.hpp"

namespace vantrel {

inline constexpr std::size_t kSearchChunk = std::size_t{1} << 20;  // bytes read at a time
inline constexpr std::int64_t kSearchCancelled = -1;               // InFile's answer on a cancel

struct InFileOptions {
  std::size_t chunk = kSearchChunk;  // bytes per read (at least twice the string's length)
  // Called after each chunk without a match with the 1-based position the
  // search has reached; returning false cancels the search.
  std::function<bool(std::int64_t reached)> progress;
  // The chunk's memory, kept by the caller between searches; null: a local one.
  std::vector<std::uint8_t>* scratch = nullptr;
};

// The 1-based position of the first byte of the first match that begins at
// or after the 1-based start position, 0 when there is none, or
// kSearchCancelled. An empty string matches at the start position while
// that lies inside the file.
std::int64_t InFile(std::int64_t start, const EditFile& file, std::string_view pattern,
                    const InFileOptions& options = {});

// The search towards the start: the 1-based position of the last match that
// begins at or before the 1-based position last, 0 when there is none, or
// kSearchCancelled. Matches may run past last; the chunks overlap as
// forward. progress gets the lowest position examined so far.
std::int64_t InFileBackward(std::int64_t last, const EditFile& file, std::string_view pattern,
                            const InFileOptions& options = {});

// The index of the last occurrence of pattern in [data, data + size), or
// size when there is none; an empty pattern is found at size.
std::size_t FindBytesBackward(const std::uint8_t* data, std::size_t size, std::string_view pattern);

// The index of the first occurrence of pattern in [data, data + size), or
// size when there is none; an empty pattern is found at 0.
std::size_t FindBytes(const std::uint8_t* data, std::size_t size, std::string_view pattern);

}  // namespace vantrel
