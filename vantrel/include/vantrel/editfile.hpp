// editfile: the edited file, open for reading and writing from the first
// buffer load to the exit. Offsets are 64-bit; the file is never created,
// extended or truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

class EditFile {
 public:
  EditFile() = default;
  ~EditFile();
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;

  // Opens an existing regular file for reading and writing; failures carry
  // the file error codes (53 not found, 70 permission denied, ...).
  void Open(const std::string& path);
  // Closes the file; a failing close (a write the system could not finish)
  // is a failure.
  void Close();
  // Closes the file without looking back: the way out after a failure.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  std::int64_t Length() const { return length_; }  // bytes, as found at Open

  // Reads up to n bytes at offset; returns how many there were (fewer at the end).
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* dest, std::size_t n) const;
  // Writes n bytes at offset, all of them inside the file. The file must still
  // have its length and a name: another program that shortened or deleted it
  // would otherwise get it back grown or lose the edits silently.
  void WriteAt(std::int64_t offset, const std::uint8_t* src, std::size_t n) const;

  // Takes over an open descriptor (for tests of write failures on devices).
  void Adopt(int fd, std::int64_t length);

 private:
  int fd_ = -1;
  std::int64_t length_ = 0;
  std::string path_;
};

}  // namespace vantrel
