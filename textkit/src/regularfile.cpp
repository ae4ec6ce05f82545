// regularfile: look at the name first, so that a FIFO, device or directory
// is never opened at all; open without following a link and without
// blocking, then look again at what was opened, for a name swapped between;
// its link count is read there too, from the descriptor.
#include "textkit/regularfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textkit/cp437text.hpp"

namespace textkit {
namespace {

FileKind KindOf(const struct stat& st) {
  const mode_t mode = st.st_mode;
  if (S_ISREG(mode)) return st.st_nlink > 1 ? FileKind::kHardLink : FileKind::kRegular;
  if (S_ISLNK(mode)) return FileKind::kLink;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kDevice;
}

}  // namespace

FileKind KindAt(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return FileKind::kMissing;
  return KindOf(st);
}

std::string KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kHardLink:
      return "eine Datei mit weiteren Namen";
    case FileKind::kLink:
      return "ein Verweis";
    case FileKind::kFifo:
      return "eine Pipe (FIFO)";
    case FileKind::kDevice:
      return std::string("ein Gerät"_cp);
    case FileKind::kDirectory:
      return "ein Ordner";
    case FileKind::kSocket:
      return "ein Socket";
    case FileKind::kMissing:
    case FileKind::kRegular:
      break;
  }
  return "";
}

RegularFile OpenRegular(const std::string& path, int flags, mode_t mode, OtherNames others) {
  // A file with further names, where they are taken, is any regular file.
  const auto kindOf = [others](FileKind kind) {
    return kind == FileKind::kHardLink && others == OtherNames::kTaken ? FileKind::kRegular : kind;
  };
  RegularFile f;
  f.kind = kindOf(KindAt(path));
  if (f.Refused()) return f;
  f.fd.reset(open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode));
  if (!f.fd) {
    f.err = errno;
    // Something other than a file may have come in the meantime: name it.
    f.kind = kindOf(KindAt(path));
    if (f.Refused() || f.err == ELOOP) {
      if (!f.Refused()) f.kind = FileKind::kLink;
      f.err = 0;
    }
    return f;
  }
  struct stat st {};
  if (fstat(f.fd.get(), &st) != 0) {
    f.err = errno;
    f.fd.reset();
    return f;
  }
  f.kind = kindOf(KindOf(st));
  if (f.kind != FileKind::kRegular) {
    f.fd.reset();
    return f;
  }
  const int fl = fcntl(f.fd.get(), F_GETFL);
  if (fl >= 0) fcntl(f.fd.get(), F_SETFL, fl & ~O_NONBLOCK);
  return f;
}

bool StillNames(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  return lstat(path.c_str(), &named) == 0 && fstat(fd, &open) == 0 && S_ISREG(named.st_mode) &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace textkit
