// fileselect: command-line candidate, selection screen, full path, backup.
#include "vantrel/fileselect.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <vector>

#include "textkit/box.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/filereq.hpp"
#include "vantrel/jump.hpp"
#include "vantrel/sheight.hpp"

namespace vantrel {
namespace {

bool OnlyDots(const std::string& s) {
  return !s.empty() && s.size() <= 5 && s.find_first_not_of('.') == std::string::npos;
}

void EnsureScreen(Editor& ed) {
  if (!ed.con.Model().fullScreen) ed.con.SetTextRows(SelectableRows(ed.startRows));
}

std::string SelectionScreen(Editor& ed) {
  textkit::Console& con = ed.con;
  EnsureScreen(ed);
  con.SetColour(15, 0);
  con.Clear();
  textkit::PrintAt(con, 29, 3, 15, 0, "Bitte das File w\x84hlen!");
  textkit::PrintAt(con, 1, 1, 0, 7,
                   std::string(" Vantrel V") + kVersion + std::string(53, ' ') + "Fileauswahl! ");
  textkit::DrawFrame(con, 28, 5, 51, 21, 9, 1, 1);
  return FileRequest(con, ".", 30, 6, 15, 31, 63);
}

// The path names the same file as the name the user gave; a "..", resolved
// from the text, can differ from the system's walk through a linked directory.
bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string RealPath(const std::string& path) {
  char* r = ::realpath(path.c_str(), nullptr);
  if (!r) textkit::FailFromErrno(errno, path);
  std::string out = r;
  std::free(r);
  return out;
}

// Whether removing or writing the backup entry would touch the edited file
// itself: the backup name is the file's own name, or the file's name is a
// link that leads to the backup name.
bool BackupIsTheFile(const std::string& path, const std::string& backup) {
  if (path == backup) return true;
  char* file = ::realpath(path.c_str(), nullptr);
  const std::string dir = textkit::DirectoryOf(backup);
  char* bdir = ::realpath(dir.c_str(), nullptr);
  bool same = false;
  if (file && bdir) {
    std::string entry = bdir;
    if (entry != "/") entry += '/';
    entry += backup.substr(dir.size());
    same = entry == file;
  }
  std::free(file);
  std::free(bdir);
  return same;
}

// A close cut short by a signal has closed all the same.
int CloseError(textkit::UniqueFd& fd) {
  const int err = fd.Close();
  return err == EINTR ? 0 : err;
}

std::string Scaled(std::uint64_t size, std::uint64_t freeBytes, std::uint64_t unit,
                   const char* name) {
  return std::string("   ... ") + std::to_string(size / unit) + " " + name + " ben\x94tigt,  " +
         std::to_string(freeBytes / unit) + " " + name + " frei";
}

constexpr std::chrono::milliseconds kProgressEvery{250};

// Keeps the box's message on view for a while, or until a key: on a fast
// terminal the editor screen would replace it before anyone could read it.
void HoldNotice(Editor& ed) {
  if (ed.settings.backupNoticeHold.count() > 0) ed.con.WaitKeyFor(ed.settings.backupNoticeHold);
}

// Whatever holds the backup name goes: an older backup, or a link that
// would send the new backup elsewhere.
void ClearBackupName(const std::string& backup) {
  struct stat st {};
  if (::lstat(backup.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && ::unlink(backup.c_str()) != 0)
    textkit::FailFromErrno(errno, backup);
}

// The empty box "Creating Backup..." in the middle of the screen.
void DrawBackupBox(Editor& ed) {
  textkit::Console& con = ed.con;
  EnsureScreen(ed);
  const std::string rule(57, static_cast<char>(205));
  const char v = static_cast<char>(186);
  textkit::PrintAt(con, 10, 10, 15, 2, static_cast<char>(201) + rule + static_cast<char>(187));
  textkit::PrintAt(con, 10, 11, 15, 2,
                   v + std::string("  Creating Backup...") + std::string(37, ' ') + v);
  textkit::PrintAt(con, 10, 12, 15, 2, v + std::string(57, ' ') + v);
  textkit::PrintAt(con, 10, 13, 15, 2, static_cast<char>(200) + rule + static_cast<char>(188));
}

// The box's message line, shown at once. Nothing else shows the screen
// before the copy: without this the user would see the start-up lines
// during a long copy and never the message. The box comes in the same
// frame as the message.
void ShowBoxLine(Editor& ed, const std::string& text) {
  textkit::PrintAt(ed.con, 15, 12, 15, 2, text);
  ed.con.Present();
}

// Shows what the backup needs and what is free; false, after the notice
// has been on view, when it does not fit.
bool RoomForBackup(Editor& ed, const std::string& backup, std::uint64_t size) {
  const std::uint64_t freeBytes =
      ed.settings.freeSpace ? *ed.settings.freeSpace : FreeSpace(backup);
  ShowBoxLine(ed, BackupMessage(size, freeBytes));
  if (freeBytes >= size) return true;
  HoldNotice(ed);
  return false;
}

using Clock = std::chrono::steady_clock;

// How the copy's progress has been shown so far.
struct ProgressShown {
  Clock::time_point begun = Clock::now();
  Clock::time_point shown{};
  bool showing = false;
};

// The per cent copied in the box's title line: only once the copy has gone
// on for a while, and then a few times a second.
void ShowProgress(Editor& ed, ProgressShown& p, std::uint64_t size, std::int64_t copied) {
  const Clock::time_point now = Clock::now();
  if (now - p.begun < ed.settings.copyProgressAfter) return;
  if (p.showing && now - p.shown < kProgressEvery) return;
  p.showing = true;
  p.shown = now;
  const auto percent = static_cast<std::uint64_t>(copied) * 100 / std::max<std::uint64_t>(size, 1);
  std::string text = " ";
  text += std::to_string(percent);
  text += " %  ";
  textkit::PrintAt(ed.con, 31, 11, 15, 2, text);
  ed.con.Present();
}

// Makes the backup as a new file (never through a link, never over a file
// that came meanwhile) and copies size bytes of src into it. A cut-short
// backup would pass for a good one: it goes when the copy or its close fails.
void WriteNewBackup(int src, mode_t mode, const std::string& backup, std::uint64_t size,
                    const CopyProgress& progress) {
  textkit::UniqueFd dst(
      ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!dst) textkit::FailFromErrno(errno, backup);
  try {
    // The copy itself: the one place another way of copying goes.
    CopyFileBlocks(src, dst.get(), static_cast<std::int64_t>(size), progress);
  } catch (...) {
    dst.reset();
    ::unlink(backup.c_str());
    throw;
  }
  if (const int err = CloseError(dst); err != 0) {
    ::unlink(backup.c_str());
    textkit::FailFromErrno(err, backup);
  }
}

// Another editor has the file: say so in a box and let the user view it or
// leave. True to view; a termination request answers Escape.
bool ViewLockedFile(Editor& ed) {
  textkit::Console& con = ed.con;
  EnsureScreen(ed);
  const std::string rule(57, static_cast<char>(205));
  const char v = static_cast<char>(186);
  const auto line = [&](const std::string& text) {
    std::string cell = "  " + text;
    cell.resize(57, ' ');
    return v + cell + v;
  };
  textkit::PrintAt(con, 10, 10, 15, 4, static_cast<char>(201) + rule + static_cast<char>(187));
  textkit::PrintAt(con, 10, 11, 15, 4, line(kLockedTitle));
  textkit::PrintAt(con, 10, 12, 15, 4, line(kLockedChoice));
  textkit::PrintAt(con, 10, 13, 15, 4, static_cast<char>(200) + rule + static_cast<char>(188));
  for (;;) {
    const textkit::Key key = con.WaitKey();
    if (key == textkit::keys::kEnter) return true;
    if (key == textkit::keys::kEscape) return false;
  }
}

// Opens the chosen file into ed.file; true when it is open for editing (and
// so wants a backup), false when it is open for viewing only.
bool OpenChosenFile(Editor& ed, const std::string& path) {
  EditorState& st = ed.state;
  const bool asked = st.readOnly;
  WriteAccess access = WriteAccess::kGranted;
  if (!asked) {
    access = ed.file.OpenForEditing(path);
    if (access == WriteAccess::kGranted) return true;
    if (access == WriteAccess::kLocked && !ViewLockedFile(ed)) throw textkit::ProgramEnd{0};
  }
  ed.file.OpenForViewing(path);
  st.readOnly = true;
  st.statusNote = ReadOnlyNote(access, asked);
  return false;
}

}  // namespace

std::string CurrentDirectory() {
  std::vector<char> buf(PATH_MAX);
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return buf.data();
    if (errno != ERANGE) textkit::FailFromErrno(errno, "current directory");
    buf.resize(buf.size() * 2);
  }
}

bool IsReadOnlyOption(const std::string& arg) { return arg == "-r" || arg == "--nur-lesen"; }

std::string CommandLineCandidate(const textkit::Console& con) {
  const std::vector<std::string> args = WithoutOffsetOption(con.Args());
  const auto first = std::find_if_not(args.begin(), args.end(), IsReadOnlyOption);
  if (first == args.end()) return {};
  const std::string cand = *first;
  if (cand.find_first_of("*?") != std::string::npos || !textkit::FileExists(cand)) return {};
  return cand;
}

std::string FullPath(const std::string& name, const std::string& cwd) {
  std::vector<std::string> parts{""};  // parts[0] is the root
  std::size_t from = 0;
  const std::string dirText = cwd + "/";
  for (std::size_t at; (at = dirText.find('/', from)) != std::string::npos; from = at + 1)
    if (at > from) parts.push_back(dirText.substr(from, at - from));
  long counter = static_cast<long>(parts.size()) - 1;  // depth of the current directory
  std::string rest = name;
  if (!rest.empty() && rest[0] == '/') {
    counter = 0;
    rest.erase(0, 1);
  }
  for (std::size_t at; (at = rest.find('/')) != std::string::npos;) {
    const std::string piece = rest.substr(0, at);
    rest.erase(0, at + 1);
    if (!piece.empty()) {
      ++counter;
      parts.resize(static_cast<std::size_t>(counter));
      parts.push_back(piece);
    }
    if (parts[static_cast<std::size_t>(counter)] == ".") --counter;
    if (counter >= 0 && parts[static_cast<std::size_t>(counter)] == "..") counter -= 2;
    if (counter < 0) textkit::Fail(kErrorAboveRoot, "above the root: " + name);
  }
  std::string full;
  for (long i = 1; i <= counter; ++i) full += "/" + parts[static_cast<std::size_t>(i)];
  return full + "/" + rest;
}

std::string BackupPath(const std::string& fullPath) {
  if (fullPath.empty()) return ".BAK";
  const auto slash = fullPath.rfind('/');
  std::size_t leaf = slash == std::string::npos ? 0 : slash + 1;
  while (leaf < fullPath.size() && fullPath[leaf] == '.') ++leaf;  // leading dots: no extension
  // The last character is never looked at.
  for (std::size_t i = fullPath.size() - 1; i > leaf;) {
    --i;
    if (fullPath[i] == '.') return fullPath.substr(0, i + 1) + "BAK";
  }
  return fullPath + ".BAK";
}

std::string BackupMessage(std::uint64_t fileSize, std::uint64_t freeBytes) {
  if (freeBytes < fileSize) return kNoSpaceMessage;
  // The box holds 53 characters from column 15; large figures move to larger units.
  std::string text = Scaled(fileSize, freeBytes, 1024, "KBytes");
  if (text.size() > 53) text = Scaled(fileSize, freeBytes, 1024 * 1024, "MBytes");
  if (text.size() > 53) text = Scaled(fileSize, freeBytes, 1024 * 1024 * 1024, "GBytes");
  if (text.size() > 53) text = Scaled(fileSize, freeBytes, std::uint64_t{1} << 40, "TBytes");
  return text;
}

std::uint64_t FreeSpace(const std::string& path) {
  std::string dir = textkit::DirectoryOf(path);
  if (dir.empty()) dir.push_back('.');
  struct statvfs fs {};
  if (::statvfs(dir.c_str(), &fs) != 0) textkit::FailFromErrno(errno, dir);
  const std::uint64_t unit = fs.f_frsize ? fs.f_frsize : fs.f_bsize;
  return static_cast<std::uint64_t>(fs.f_bavail) * unit;
}

void CopyFileBlocksPlain(int src, int dst, std::int64_t length, const CopyProgress& progress) {
  const std::int64_t total = length;
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  std::vector<std::uint8_t> block(
      std::min<std::int64_t>(length, kBlock) > 0
          ? static_cast<std::size_t>(std::min<std::int64_t>(length, kBlock))
          : 1);
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, kBlock));
    const ssize_t got = ::read(src, block.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) textkit::FailFromErrno(errno, "backup read");
    if (got == 0) textkit::Fail(62, "backup: the file ended early");
    std::size_t put = 0;
    while (put < static_cast<std::size_t>(got)) {
      const ssize_t n = ::write(dst, block.data() + put, static_cast<std::size_t>(got) - put);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) textkit::FailFromErrno(errno, "backup write");
      put += static_cast<std::size_t>(n);
    }
    length -= got;
    if (progress) progress(total - length);
  }
}

void CopyFileBlocks(int src, int dst, std::int64_t length, const CopyProgress& progress) {
  // Small enough to report progress a few times a second.
  constexpr std::int64_t kChunk = std::int64_t{1} << 25;
  const std::int64_t total = length;
  while (length > 0) {
    const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr,
                                        static_cast<std::size_t>(std::min(length, kChunk)), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
          errno == EPERM || errno == ETXTBSY) {
        CopyFileBlocksPlain(src, dst, length, [&](std::int64_t copied) {
          if (progress) progress(total - length + copied);
        });
        return;
      }
      textkit::FailFromErrno(errno, "backup copy");
    }
    if (n == 0) textkit::Fail(62, "backup: the file ended early");
    length -= n;
    if (progress) progress(total - length);
  }
}

void MakeBackup(Editor& ed, const std::string& path) {
  const std::string backup = BackupPath(path);
  const bool self = BackupIsTheFile(path, backup);
  if (!self) ClearBackupName(backup);
  DrawBackupBox(ed);
  if (self) {
    // The backup name is the file itself: deleting it would delete the file.
    ShowBoxLine(ed, kSelfBackupMessage);
    HoldNotice(ed);
    return;
  }
  textkit::UniqueFd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!src) textkit::FailFromErrno(errno, path);
  struct stat st {};
  if (::fstat(src.get(), &st) != 0) textkit::FailFromErrno(errno, path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (!RoomForBackup(ed, backup, size)) return;
  ProgressShown shown;
  WriteNewBackup(src.get(), st.st_mode & 0666, backup, size,
                 [&](std::int64_t copied) { ShowProgress(ed, shown, size, copied); });
  if (const int err = CloseError(src); err != 0) textkit::FailFromErrno(err, path);
}

std::string ReadOnlyNote(WriteAccess why, bool asked) {
  if (asked) return " Nur lesen (Option -r): nichts wird geschrieben, kein Backup.";
  switch (why) {
    case WriteAccess::kNoPermission:
      return " Nur lesen: keine Schreibrechte f\x81r die Datei, kein Backup.";
    case WriteAccess::kReadOnlySystem:
      return " Nur lesen: das Dateisystem ist schreibgesch\x81tzt, kein Backup.";
    case WriteAccess::kRunning:
      return " Nur lesen: die Datei ist ein laufendes Programm, kein Backup.";
    case WriteAccess::kLocked:
      return " Nur lesen: die Datei ist in einem anderen Vantrel offen, kein Backup.";
    case WriteAccess::kGranted:
      break;
  }
  return {};
}

std::string SelectEditFile(Editor& ed) {
  const std::string cand = CommandLineCandidate(ed.con);
  std::string path;
  if (cand.empty() || OnlyDots(cand)) {
    path = SelectionScreen(ed);
    if (path.empty()) throw textkit::ProgramEnd{0};
  } else {
    path = FullPath(cand, CurrentDirectory());
    if (!SameFile(path, cand)) path = RealPath(cand);
  }
  // The lock comes before the backup: a second editor must not replace the
  // first one's backup.
  if (OpenChosenFile(ed, path)) MakeBackup(ed, path);
  return path;
}

}  // namespace vantrel
