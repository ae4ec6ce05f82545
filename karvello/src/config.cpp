// config: the place of KARVELLO.CFG and its atomic save.
#include "karvello/config.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "textkit/cp437text.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/regularfile.hpp"

namespace karvello {

using namespace textkit::literals;
namespace {

std::string AccountHome() {
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr ||
      pw.pw_dir == nullptr)
    return {};
  return pw.pw_dir;
}

bool Absolute(const std::string& path) { return !path.empty() && path.front() == '/'; }

// mkdir -p; directories made here are the user's own (0700).
void MakeDirectories(const std::string& dir) {
  for (std::size_t slash = dir.find('/', 1); slash != std::string::npos;
       slash = dir.find('/', slash + 1)) {
    const std::string part = dir.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) textkit::FailFromErrno(errno, part);
  }
}

// The bytes and mode of the file that is there now, if it is a regular
// file (one with further names too: the save replaces only this name); a
// symbolic link gives nothing, as the save replaces it. leftAlone is
// anything else at the name (a directory, FIFO, device or socket), which is
// not opened at all.
struct OldFile {
  std::string bytes;
  mode_t mode = 0;
  bool regular = false;
  textkit::FileKind leftAlone = textkit::FileKind::kMissing;
};

OldFile ReadOldFile(const std::string& path) {
  OldFile old;
  const textkit::RegularFile f =
      textkit::OpenRegular(path, O_RDONLY, 0, textkit::OtherNames::kTaken);
  if (f.Refused()) {
    if (f.kind != textkit::FileKind::kLink) old.leftAlone = f.kind;
    return old;
  }
  if (!f.fd) {
    if (f.err == ENOENT) return old;
    textkit::FailFromErrno(f.err, path);
  }
  struct stat st {};
  if (fstat(f.fd.get(), &st) != 0) textkit::FailFromErrno(errno, path);
  old.regular = true;
  old.mode = st.st_mode & 07777;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(f.fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) textkit::FailFromErrno(errno, path);
    if (n == 0) break;
    old.bytes.append(buf, static_cast<std::size_t>(n));
  }
  return old;
}

// What the selection file cannot be: a link is replaced by the save and
// so is no reason for a note.
bool LeftAlone(textkit::FileKind kind) {
  return kind != textkit::FileKind::kMissing && kind != textkit::FileKind::kRegular &&
         kind != textkit::FileKind::kHardLink && kind != textkit::FileKind::kLink;
}

}  // namespace

std::string UserConfigDir(const std::string& xdgConfigHome, const std::string& home) {
  std::string base;
  if (Absolute(xdgConfigHome)) {
    base = xdgConfigHome;
  } else {
    base = Absolute(home) ? home : AccountHome();
    if (!Absolute(base))
      textkit::Fail(textkit::FailCode::kPathNotFound, "no home directory for the selection");
    if (base.back() != '/') base.push_back('/');
    base += ".config";
  }
  if (base.back() != '/') base.push_back('/');
  base += "karvello/";
  return base;
}

std::string ConfigPath(const std::string& progDir, bool installed, const std::string& xdgConfigHome,
                       const std::string& home) {
  // An installed tree is the package manager's, writable or not (root may
  // write anywhere); the effective user's rights (AT_EACCESS) are those the
  // save will have.
  if (!installed && faccessat(AT_FDCWD, progDir.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
    return progDir + kCfgName;
  return UserConfigDir(xdgConfigHome, home) + kCfgName;
}

StoredMask LoadComputerMask(const std::string& path) {
  if (!textkit::FileExists(path)) {
    const textkit::FileKind kind = textkit::KindAt(path);
    return {255, LeftAlone(kind) ? kind : textkit::FileKind::kMissing};
  }
  // A link is not our file (the save replaces it); nor is a FIFO put there
  // since the look, which must not stop the start.
  const textkit::RegularFile f =
      textkit::OpenRegular(path, O_RDONLY, 0, textkit::OtherNames::kTaken);
  if (f.Refused()) return {255, LeftAlone(f.kind) ? f.kind : textkit::FileKind::kMissing};
  if (!f.fd && f.err == ENOENT) return {};
  if (!f.fd) textkit::FailFromErrno(f.err, path);
  const textkit::UniqueFd& fd = f.fd;
  unsigned char bytes[2] = {0, 0};
  ssize_t got = 0;
  do {
    got = pread(fd.get(), bytes, 2, 0);
  } while (got < 0 && errno == EINTR);
  if (got < 0) textkit::FailFromErrno(errno, path);
  if (got < 2) return {};
  return {static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)};
}

textkit::FileKind SaveComputerMask(const std::string& path, std::uint16_t mask) {
  const std::string dir = textkit::DirectoryOf(path);
  if (dir.empty()) textkit::Fail(textkit::FailCode::kPathNotFound, "no directory in " + path);
  MakeDirectories(dir);
  const OldFile old = ReadOldFile(path);
  if (old.leftAlone != textkit::FileKind::kMissing) return old.leftAlone;
  std::string bytes;
  bytes.push_back(static_cast<char>(mask & 0xFF));
  bytes.push_back(static_cast<char>(mask >> 8));
  if (old.bytes.size() > 2) bytes.append(old.bytes, 2);
  // The old file's mode stays; a new file gets what open(O_CREAT) would give.
  const textkit::ReplaceResult r =
      textkit::ReplaceFile(path, bytes, old.regular ? std::optional(old.mode) : std::nullopt);
  // A directory made at the name since the look cannot be renamed over.
  if (r.err == EISDIR) return textkit::FileKind::kDirectory;
  if (r.err != 0) textkit::FailFromErrno(r.err, r.tempMade ? path : dir);
  return textkit::FileKind::kRegular;
}

std::string ConfigNote(const std::string& path, textkit::FileKind kind, bool saving) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return name + " ist " + textkit::KindName(kind) +
         (saving ? ": nicht gespeichert. Weiter mit einer Taste."
                 : std::string(": nicht gelesen, alle Typen gewählt."_cp));
}

}  // namespace karvello
