// editfile: the edited file, open from the file choice to the exit: for
// reading and writing under a lock that keeps a second editor off it, or for
// reading only. Offsets are 64-bit; the file is never created, extended or
// truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrel {

// Whether the edited file's name still leads to the open file.
enum class NameState {
  kSame,
  kGone,      // deleted: nothing (or nothing that can be seen) has the name
  kReplaced,  // another file took the name (a rename over it, a new copy)
};

// The outcome of asking to edit a file.
enum class WriteAccess {
  kGranted,         // open for reading and writing, locked
  kNoPermission,    // the file's modes (or its flags) forbid writing
  kReadOnlySystem,  // the file system is mounted read-only
  kRunning,         // a running program's executable
  kLocked,          // another editor holds the lock
  kBusy,            // a block device that is mounted or held exclusively by another program
};

class EditFile {
 public:
  EditFile() = default;
  ~EditFile();
  EditFile(const EditFile&) = delete;
  EditFile& operator=(const EditFile&) = delete;

  // Each Open takes a block device as well as a regular file: its length is
  // the device's size, and a device written is synced at Close.
  // Opens an existing regular file for reading and writing; failures carry
  // the file error codes (53 not found, 70 permission denied, ...).
  void Open(const std::string& path);
  // Opens it for reading and writing and takes a write lock on the whole
  // file (an open file description lock: it lives exactly as long as this
  // descriptor). A file that cannot be written or is locked is not opened,
  // nor a block device that is mounted (it is opened exclusively); any
  // other failure is one.
  WriteAccess OpenForEditing(const std::string& path);
  // Opens an existing regular file for reading only; writing it is a failure.
  void OpenForViewing(const std::string& path);
  // Fails unless path still names the open file: 53 when it is gone, 75
  // when another file took its name.
  void ConfirmName(const std::string& path) const;
  // What became of the name; a failure only when the open file itself
  // cannot be looked at.
  NameState StateOfName(const std::string& path) const;
  // Closes the file; a failing close (a write the system could not finish)
  // is a failure.
  void Close();
  // Closes the file without looking back: the way out after a failure.
  void Abandon();
  bool IsOpen() const { return fd_ >= 0; }
  bool Writable() const { return writable_; }
  bool IsDevice() const { return device_; }
  std::int64_t Length() const { return length_; }  // bytes, as found at Open
  // The length the file has now; 53 when it was deleted meanwhile.
  std::int64_t PresentLength() const;
  // Takes the present length for its own after another program changed it,
  // so that what still lies inside can be written.
  void FollowLength(std::int64_t length) { length_ = length; }

  // Reads up to n bytes at offset; returns how many there were (fewer at the end).
  std::size_t ReadAt(std::int64_t offset, std::uint8_t* dest, std::size_t n) const;
  // Writes n bytes at offset, all of them inside the file. The file must still
  // have its length and a name: another program that shortened or deleted it
  // would otherwise get it back grown or lose the edits silently.
  void WriteAt(std::int64_t offset, const std::uint8_t* src, std::size_t n) const;
  // The same without the checks and without a failure: 0 when all n bytes
  // went, else the errno (ENOSPC when nothing more would go).
  int TryWriteAt(std::int64_t offset, const std::uint8_t* src, std::size_t n) const;
  // Whether the byte at offset can be written without more room than the
  // file system has: false only when it lies in a hole and no block is left
  // for it. Where room is short the block is taken now (the file keeps its
  // length, its time changes).
  bool RoomAt(std::int64_t offset) const;

  // The descriptor, for the large writes that copy between files.
  int Descriptor() const { return fd_; }

  // Takes over an open descriptor (for tests of write failures on devices).
  void Adopt(int fd, std::int64_t length);

 private:
  void Take(int fd, const std::string& path, bool writable);

  int fd_ = -1;
  bool writable_ = false;
  bool device_ = false;
  std::int64_t length_ = 0;
  std::string path_;
};

}  // namespace vantrel
