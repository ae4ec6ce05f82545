// Opening a file that must be a plain regular file: an output file in the
// current directory, or one read back, where someone else may have put a
// symbolic link, a FIFO, a device or a hard link to another file under the
// expected name.
#pragma once

#include <sys/types.h>

#include <string>

#include "textkit/fileio.hpp"

namespace textkit {

// What a name stands for, the name itself looked at (a final link not
// followed). kHardLink is a regular file with further names: writing to it
// writes to a file that is known by another name too, perhaps elsewhere.
enum class FileKind { kMissing, kRegular, kHardLink, kLink, kFifo, kDevice, kDirectory, kSocket };

// lstat of the name; kMissing when there is nothing, or nothing that can be seen.
FileKind KindAt(const std::string& path);

// The kind as a German noun with its article, CP437 ("ein Verweis", ...);
// "" for kMissing and kRegular.
std::string KindName(FileKind kind);

// Whether OpenRegular takes a regular file with further names (hard links).
enum class OtherNames { kRefused, kTaken };

struct RegularFile {
  UniqueFd fd;                         // open when the file is a regular file
  FileKind kind = FileKind::kMissing;  // what is at the name when it is not opened
  int err = 0;                         // errno of a failure other than the kind
  bool Refused() const { return kind != FileKind::kRegular && kind != FileKind::kMissing; }
};

// Opens path with flags (and mode for O_CREAT) only when the name is a
// regular file or, with O_CREAT, nothing: never through a final symbolic
// link, never waiting on a FIFO or a device, never a directory, and unless
// others says kTaken never a file with further names (its link count is
// taken from the open descriptor, so no name swapped in between gets
// through). A name that is something else is left alone: fd stays empty,
// err 0, kind tells what it is (Refused()). Any other failure gives its
// errno in err. The descriptor handed back blocks as usual.
RegularFile OpenRegular(const std::string& path, int flags, mode_t mode = 0,
                        OtherNames others = OtherNames::kRefused);

// Whether path still names the file open as fd (same device and inode), so
// that removing it by name removes that file and nothing planted since.
bool StillNames(const std::string& path, int fd);

}  // namespace textkit
