// Whole files in and out, and the names in a directory, for the tests'
// fixtures and checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kvtest {

// Writes the file anew (created or truncated); throws when it cannot.
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The whole file; throws when it cannot be opened, so that a missing file
// is never taken for an empty one.
std::vector<std::uint8_t> ReadBytes(const std::string& path);
// The whole file, or nothing when there is none: for a check of a file the
// program may rightly not have written.
std::vector<std::uint8_t> ReadBytesIfAny(const std::string& path);

// The whole file as text; "" when it cannot be opened.
std::string ReadText(const std::string& path);
// Writes the file anew; errors are not reported (the check that reads it back says so).
void WriteText(const std::string& path, const std::string& text);
// The same, making the directories above it first.
void WriteTextMakingDirs(const std::string& path, const std::string& text);

// The names of the entries of a directory, sorted.
std::vector<std::string> NamesIn(const std::string& dir);

}  // namespace kvtest
