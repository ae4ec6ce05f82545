// File descriptors and whole writes: one owner for each open descriptor,
// whole writes to it, and the replacement of a whole file.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace textkit {

// An open file descriptor with one owner; closed when the owner goes.
// The end of life ignores a close error: where one matters (a file that was
// written), close with Close() and look at its answer.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) noexcept : fd_(fd) {}
  ~UniqueFd() { reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;

  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }
  // Hands the descriptor over; this owner holds none afterwards.
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (its close error ignored) and takes fd.
  void reset(int fd = -1) noexcept;
  // Closes the descriptor held: 0, else the errno of close (the descriptor
  // is gone either way). 0 when none is held.
  int Close() noexcept;

 private:
  int fd_ = -1;
};

// Writes every byte, going on after a signal or a short write; 0 when all
// went, else the errno of the failure (EIO when nothing more would go).
int WriteFully(int fd, std::string_view bytes);

// The mode open(O_CREAT) gives a new file asked for with 0666: 0666 less
// the umask.
mode_t NewFileMode();

// How a whole-file replacement ended.
struct ReplaceResult {
  int err = 0;  // 0 when the file was replaced, else the errno of the step that failed
  // Whether the temporary file beside the target was made; when it was not,
  // the failure lies with the directory.
  bool tempMade = false;
};

// Replaces the file at path with bytes so that path names either the old
// file or the whole new one, never a part: the bytes go into a fresh file
// beside it (path + ".XXXXXX"), which gets mode (none: NewFileMode()), is
// written whole, synced and closed, then renamed over path. On a failure
// the temporary file is removed and path is left as it was.
ReplaceResult ReplaceFile(const std::string& path, std::string_view bytes,
                          std::optional<mode_t> mode = std::nullopt);

}  // namespace textkit
