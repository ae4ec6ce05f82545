// scratch: the editor's unnamed temporary files (the copied bytes beyond
// what memory holds, the kept bytes of large undo steps) and the copying of
// byte ranges between files, in the kernel where it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "textkit/fileio.hpp"

namespace vantrel {

// The directory scratch files go in: dir when given, else $TMPDIR, else /tmp.
std::string ScratchDirectory(const std::string& dir);

// A new private file without a name, so that nothing of it stays after the
// run however it ends: O_TMPFILE in the directory, else a fresh name there
// unlinked at once. Empty with err set when neither works.
textkit::UniqueFd OpenScratch(const std::string& dir, int& err);

// The piece a copy through memory moves at a time.
inline constexpr std::size_t kScratchPiece = std::size_t{1} << 20;

// Told after each piece how many bytes went; false stops the copy.
using CopyProgress = std::function<bool(std::int64_t done)>;

// Copies n bytes from (from, fromAt) to (to, toAt). 0 when all went, else
// the errno (ECANCELED when progress stopped it, EIO when the source ended
// early); done says how many bytes reached the destination either way.
int CopyRange(int from, std::int64_t fromAt, int to, std::int64_t toAt, std::int64_t n,
              std::int64_t& done, const CopyProgress& progress = {});

// pread and pwrite of a whole range: 0, or the errno (EIO for a short
// read); wrote, when given, counts the bytes that went before a failure.
int ReadFully(int fd, std::int64_t at, std::uint8_t* dest, std::size_t n);
int WriteFullyAt(int fd, std::int64_t at, const std::uint8_t* src, std::size_t n,
                 std::size_t* wrote = nullptr);

}  // namespace vantrel
