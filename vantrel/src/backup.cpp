// backup: the backup beside the edited file; the old one stays until the
// new one is whole.
#include "vantrel/backup.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <iterator>
#include <random>
#include <string_view>
#include <vector>

#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/mprint.hpp"
#include "textkit/regularfile.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/names.hpp"
#include "vantrel/sheight.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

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
  return std::string("   ... ") + std::to_string(size / unit) + " " + name +
         std::string(" benötigt,  "_cp) + std::to_string(freeBytes / unit) + " " + name + " frei";
}

constexpr std::chrono::milliseconds kProgressEvery{250};
// Keys (and with them the termination signals, which reach the process only
// while it looks for input) are looked at this often during a copy.
constexpr std::chrono::milliseconds kKeysEvery{10};
// Bytes per call of the kernel's copy, and per read: small enough that a cold
// disk still lets the keys be read every few milliseconds.
constexpr std::int64_t kCopyPiece = std::int64_t{1} << 20;

// Keeps the box's message on view for a while, or until a key: on a fast
// terminal the editor screen would replace it before anyone could read it.
void HoldNotice(Editor& ed) {
  if (ed.settings.backupNoticeHold.count() > 0) ed.con.WaitKeyFor(ed.settings.backupNoticeHold);
}

// The box's bottom edge, with a text in it or plain.
void DrawBoxBottom(Editor& ed, const std::string& text = {}, int row = 13) {
  std::string rule(57, static_cast<char>(205));
  rule.replace(2, text.size(), text);
  textkit::PrintAt(ed.con, row, 10, colours::kBackupBox,
                   static_cast<char>(200) + rule.substr(0, 57) + static_cast<char>(188));
}

// The empty box "Creating Backup..." in the middle of the screen.
void DrawBackupBox(Editor& ed) {
  textkit::Console& con = ed.con;
  EnsureStartScreen(ed.con, ed.startRows);
  const std::string rule(57, static_cast<char>(205));
  const char v = static_cast<char>(186);
  textkit::PrintAt(con, 10, 10, colours::kBackupBox,
                   static_cast<char>(201) + rule + static_cast<char>(187));
  textkit::PrintAt(con, 11, 10, colours::kBackupBox,
                   v + std::string("  Creating Backup...") + std::string(37, ' ') + v);
  textkit::PrintAt(con, 12, 10, colours::kBackupBox, v + std::string(57, ' ') + v);
  DrawBoxBottom(ed);
}

// The box's message line, shown at once. Nothing else shows the screen
// before the copy: without this the user would see the start-up lines
// during a long copy and never the message. The box comes in the same
// frame as the message.
void ShowBoxLine(Editor& ed, const std::string& text) {
  textkit::PrintAt(ed.con, 12, 15, colours::kBackupBox,
                   text + std::string(53 - std::min<std::size_t>(text.size(), 53), ' '));
  ed.con.Present();
}

// The title line's text after "Creating Backup...": 37 columns.
void ShowTitleText(Editor& ed, std::string text) {
  text.resize(37, ' ');
  textkit::PrintAt(ed.con, 11, 31, colours::kBackupBox, text);
}

// Shows what the backup needs and what is free; false, after the notice
// has been on view, when it does not fit.
bool RoomForBackup(Editor& ed, const std::string& backup, std::uint64_t need) {
  const std::uint64_t freeBytes =
      ed.settings.freeSpace ? *ed.settings.freeSpace : FreeSpace(backup);
  ShowBoxLine(ed, BackupMessage(need, freeBytes));
  if (freeBytes >= need) return true;
  HoldNotice(ed);
  return false;
}

using Clock = std::chrono::steady_clock;

// A copy under way, as the box shows it and the keys may end it.
struct CopyWatch {
  std::uint64_t total = 0;  // bytes the copy will write
  Clock::time_point begun = Clock::now();
  Clock::time_point shown{};
  Clock::time_point keysRead = begun;
  bool showing = false;
  bool stopped = false;  // Escape, or a termination signal
};

// Per cent, rate and time left in the title line: only once the copy has
// gone on for a while, and then a few times a second. The time left comes
// from the speed measured so far; no time is told before that, as no guess
// of a disk's speed holds for both a slow and a fast one.
void ShowProgress(Editor& ed, CopyWatch& w, std::uint64_t copied, Clock::time_point now) {
  if (now - w.begun < ed.settings.copyProgressAfter) return;
  if (w.showing && now - w.shown < kProgressEvery) return;
  w.showing = true;
  w.shown = now;
  ShowTitleText(
      ed, CopyProgressText(copied, w.total, std::chrono::duration<double>(now - w.begun).count()));
  ed.con.Present();
}

// Reads what was typed (which lets a pending termination signal in, too):
// true when the copy is to stop. Other keys are dropped, as typed-ahead keys
// are in the editor.
bool CopyStopAsked(Editor& ed, CopyWatch& w, Clock::time_point now) {
  if (now - w.keysRead < kKeysEvery) return false;
  w.keysRead = now;
  for (textkit::Key k; !(k = ed.con.ReadKeyNoWait()).empty();)
    if (k == textkit::keys::kEscape) return true;
  return textkit::TerminationRequested();
}

// The backup while it is written: a file without a name in the backup's
// directory where the file system has them, else one under a temporary name
// beside it. Only once it is whole does it get a temporary name and then
// the backup name, in one rename over whatever held it: nothing (not even
// SIGKILL) leaves a partial backup that would pass for a good one, and an
// older backup stays until then.
struct NewBackup {
  textkit::UniqueFd fd;
  std::string name;  // the backup name
  std::string temp;  // the temporary name, once it has one
  bool unnamed = false;
};

// A temporary name beside the backup that nothing has yet.
std::string TempName(const std::string& backup, std::mt19937_64& rng) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string dir = textkit::DirectoryOf(backup);
  std::string name = dir + "." + backup.substr(dir.size()) + ".";
  for (int i = 0; i < 8; ++i) name += kLetters[rng() % (sizeof kLetters - 1)];
  return name;
}

// Tries fresh temporary names beside the backup until make takes one
// (true) or fails for another reason than the name being taken. The name
// made, or "" with errno telling why.
template <typename Make>
std::string OnFreshTempName(const std::string& backup, Make make) {
  std::random_device rd;
  std::mt19937_64 rng((std::uint64_t{rd()} << 32) ^ rd() ^ static_cast<std::uint64_t>(::getpid()));
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = TempName(backup, rng);
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

NewBackup CreateBackup(const std::string& backup, mode_t mode) {
  NewBackup b;
  b.name = backup;
  std::string dir = textkit::DirectoryOf(backup);
  if (dir.empty()) dir.push_back('.');  // not = ".": GCC 12 at -O3 misreads it as overlapping
  if (::access("/proc/self/fd", X_OK) == 0) {
    b.fd.reset(::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
    b.unnamed = static_cast<bool>(b.fd);
  }
  if (!b.fd)
    b.temp = OnFreshTempName(backup, [&](const std::string& name) {
      b.fd.reset(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      return static_cast<bool>(b.fd);
    });
  if (!b.fd) textkit::FailFromErrno(errno, backup);
  // Held for the run: another editor leaves a backup alone while it is locked.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ::fcntl(b.fd.get(), F_OFD_SETLK, &lock);
  return b;
}

// No backup after all: nothing of the new one stays.
void DiscardBackup(NewBackup& b) {
  if (!b.fd) return;
  b.fd.reset();
  if (!b.temp.empty()) ::unlink(b.temp.c_str());
  b.temp.clear();
}

// The whole backup under its name (never through a link, never over a file
// that came meanwhile at the temporary name), over the older backup in one
// step. The descriptor stays open, with its lock.
void KeepBackup(NewBackup& b) {
  const auto fail = [&](int err) {
    DiscardBackup(b);
    textkit::FailFromErrno(err, b.name);
  };
  if (b.unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(b.fd.get());
    b.temp = OnFreshTempName(b.name, [&](const std::string& name) {
      return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (b.temp.empty()) fail(errno);
  }
  if (::fsync(b.fd.get()) != 0 && errno != EINVAL && errno != EROFS) fail(errno);
  if (::rename(b.temp.c_str(), b.name.c_str()) != 0) fail(errno);
  b.temp.clear();
}

// The copy into the new backup, the box told how far it got.
CopyRun CopyIntoBackup(Editor& ed, int src, NewBackup& b, std::uint64_t size, CopyWatch& w) {
  return CopyKeepingHoles(src, b.fd.get(), size, [&](std::int64_t copied) {
    const auto done = static_cast<std::uint64_t>(copied);
    if (ed.settings.afterCopyPiece) ed.settings.afterCopyPiece(done);
    const Clock::time_point now = Clock::now();
    ShowProgress(ed, w, done, now);
    return !CopyStopAsked(ed, w, now);
  });
}

// Fills the new backup: a clone, else a copy of the data when there is room
// for it. False when there is to be no backup (no room, or stopped).
bool FillBackup(Editor& ed, int src, std::uint64_t size, NewBackup& dst, BackupResult& result) {
  // A clone shares the file's extents: it takes no room and no time.
  if (size > 0 && ed.settings.cloneBackup && CloneFile(src, dst.fd.get())) {
    RoomForBackup(ed, dst.name, 0);
    result.way = CopyWay::kClone;
    return true;
  }
  CopyWatch watch;
  watch.total = DataBytes(src, size);
  if (!RoomForBackup(ed, dst.name, watch.total)) return false;
  if (watch.total > 0) {
    DrawBoxBottom(ed, kSkipCopyHint);
    ed.con.Present();
  }
  watch.begun = watch.keysRead = Clock::now();
  const CopyRun run = CopyIntoBackup(ed, src, dst, size, watch);
  ShowTitleText(ed, {});
  DrawBoxBottom(ed);
  if (!run.complete) {
    result.stopped = true;
    return false;
  }
  result.way = run.readWrite ? CopyWay::kReadWrite : CopyWay::kKernelCopy;
  result.copied = watch.total;
  return true;
}

}  // namespace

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
  if (freeBytes < fileSize) return std::string(kNoSpaceMessage);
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

std::uint64_t DataBytes(int fd, std::uint64_t size) {
  const auto end = static_cast<off_t>(size);
  std::uint64_t data = 0;
  for (off_t at = 0; at < end;) {
    const off_t from = ::lseek(fd, at, SEEK_DATA);
    if (from < 0) return errno == ENXIO ? data : size;  // ENXIO: holes to the end
    off_t to = ::lseek(fd, from, SEEK_HOLE);
    if (to < 0) return size;
    to = std::min(to, end);
    if (to > from) data += static_cast<std::uint64_t>(to - from);
    at = std::max(to, from + 1);
  }
  return data;
}

CopyRun CopyFileBlocksPlain(int src, int dst, std::int64_t length, const CopyProgress& progress) {
  const std::int64_t total = length;
  std::vector<std::uint8_t> block(
      static_cast<std::size_t>(std::clamp<std::int64_t>(length, 1, kCopyPiece)));
  CopyRun run;
  run.readWrite = true;
  while (length > 0) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(length, kCopyPiece));
    const ssize_t got = ::read(src, block.data(), want);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) textkit::FailFromErrno(errno, "backup read");
    if (got == 0) textkit::Fail(textkit::FailCode::kInputPastEnd, "backup: the file ended early");
    if (const int err =
            textkit::WriteFully(dst, std::string_view(reinterpret_cast<const char*>(block.data()),
                                                      static_cast<std::size_t>(got)));
        err != 0)
      textkit::FailFromErrno(err, "backup write");
    length -= got;
    if (progress && !progress(total - length)) {
      run.complete = false;
      return run;
    }
  }
  return run;
}

CopyRun CopyFileBlocks(int src, int dst, std::int64_t length, const CopyProgress& progress) {
  const std::int64_t total = length;
  CopyRun run;
  while (length > 0) {
    const ssize_t n = ::copy_file_range(src, nullptr, dst, nullptr,
                                        static_cast<std::size_t>(std::min(length, kCopyPiece)), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // No kernel copy between these files: reading and writing does it.
      if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
          errno == EPERM || errno == ETXTBSY)
        return CopyFileBlocksPlain(src, dst, length, [&](std::int64_t copied) {
          return !progress || progress(total - length + copied);
        });
      textkit::FailFromErrno(errno, "backup copy");
    }
    if (n == 0) textkit::Fail(textkit::FailCode::kInputPastEnd, "backup: the file ended early");
    length -= n;
    if (progress && !progress(total - length)) {
      run.complete = false;
      return run;
    }
  }
  return run;
}

CopyRun CopyKeepingHoles(int src, int dst, std::uint64_t size, const CopyProgress& progress) {
  const auto end = static_cast<off_t>(size);
  std::int64_t copied = 0;
  CopyRun run;
  for (off_t at = 0; at < end;) {
    off_t from = ::lseek(src, at, SEEK_DATA);
    off_t to = end;
    if (from < 0 && errno == ENXIO) break;  // holes to the end
    if (from < 0) {
      from = at;  // no holes known here: all of it is data
    } else {
      to = ::lseek(src, from, SEEK_HOLE);
      to = to < 0 ? end : std::min(to, end);
    }
    if (from >= end) break;
    if (::lseek(src, from, SEEK_SET) < 0 || ::lseek(dst, from, SEEK_SET) < 0)
      textkit::FailFromErrno(errno, "backup seek");
    const CopyRun piece = CopyFileBlocks(
        src, dst, to - from, [&](std::int64_t n) { return !progress || progress(copied + n); });
    run.readWrite = run.readWrite || piece.readWrite;
    if (!piece.complete) {
      run.complete = false;
      return run;
    }
    copied += to - from;
    at = to;
  }
  // A hole at the end gets no data written: the length comes from here.
  if (::ftruncate(dst, end) != 0) textkit::FailFromErrno(errno, "backup length");
  return run;
}

bool CloneFile(int src, int dst) { return ::ioctl(dst, FICLONE, src) == 0; }

namespace {

// A figure of bytes per second with its unit, at most four digits.
std::string Rate(double bytesPerSecond) {
  const char* units[] = {"Bytes/s", "KBytes/s", "MBytes/s", "GBytes/s", "TBytes/s"};
  std::size_t u = 0;
  while (bytesPerSecond >= 9999.5 && u + 1 < std::size(units)) {
    bytesPerSecond /= 1024;
    ++u;
  }
  return std::to_string(static_cast<std::uint64_t>(bytesPerSecond + 0.5)) + " " + units[u];
}

// A duration as whole seconds, or minutes from 100 s on (rounded up).
std::string Duration(double seconds) {
  const auto s = static_cast<std::uint64_t>(std::ceil(std::max(seconds, 0.0)));
  if (s < 100) return std::to_string(s) + " s";
  return std::to_string((s + 59) / 60) + " min";
}

}  // namespace

std::string CopyProgressText(std::uint64_t copied, std::uint64_t total, double seconds) {
  const std::uint64_t percent = total ? std::min<std::uint64_t>(copied * 100 / total, 100) : 100;
  // Appended piece by piece: GCC 12 at -O3 misreads "literal" + string as overlapping.
  std::string text = " ";
  text += std::to_string(percent);
  text += " %";
  if (seconds > 0 && copied > 0) {
    const double rate = static_cast<double>(copied) / seconds;
    text += "  " + Rate(rate);
    if (copied < total) text += "  noch " + Duration(static_cast<double>(total - copied) / rate);
  }
  return text;
}

BackupNameUse UseOfBackupName(const std::string& backup) {
  struct stat st {};
  if (::lstat(backup.c_str(), &st) != 0) return BackupNameUse::kFree;
  if (S_ISLNK(st.st_mode)) return BackupNameUse::kFree;  // the link goes, not what it names
  if (!S_ISREG(st.st_mode)) return BackupNameUse::kNotAFile;
  // A file that cannot be opened cannot be asked; it is replaced as ever.
  const textkit::UniqueFd fd(
      ::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return BackupNameUse::kFree;
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd.get(), F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK)
    return BackupNameUse::kLocked;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return errno == EWOULDBLOCK ? BackupNameUse::kLocked : BackupNameUse::kFree;
  ::flock(fd.get(), LOCK_UN);
  return BackupNameUse::kFree;
}

namespace {

// A name for the box, cut at the front to at most width characters.
std::string Shortened(const std::string& path, std::size_t width) {
  std::string name = DisplayName(path.substr(textkit::DirectoryOf(path).size()));
  if (name.size() > width) name = "..." + name.substr(name.size() - (width - 3));
  return name;
}

// The note why there is no backup, one or two lines from column 15.
std::vector<std::string> FailureNote(const textkit::Failure& f) {
  switch (f.Kind()) {
    case textkit::FailCode::kDiskFull:
      return {std::string(kNoSpaceMessage)};
    case textkit::FailCode::kPermissionDenied:
      return {"   ...kein Backup: in das Verzeichnis darf nicht", "   geschrieben werden"};
    case textkit::FailCode::kBadFileName:
      return {"   ...kein Backup: der Name des Backups ist zu lang"};
    case textkit::FailCode::kFileNotFound:
    case textkit::FailCode::kPathNotFound:
      return {"   ...kein Backup: das Verzeichnis ist nicht da"};
    case textkit::FailCode::kInputPastEnd:
      return {"   ...kein Backup: die Datei wurde beim Kopieren", std::string("   kürzer"_cp)};
    case textkit::FailCode::kPathFileAccess:
      return {"   ...kein Backup: an der Stelle des Backups steht", "   keine Datei"};
    default:
      return {"   ...kein Backup: Fehler beim Dateizugriff (" + std::to_string(f.code) + ")"};
  }
}

std::vector<std::string> NameNote(BackupNameUse use, const std::string& backup) {
  if (use == BackupNameUse::kLocked)
    return {"   ...kein Backup: " + Shortened(backup, 20) + " ist gesperrt,",
            "   ein anderes Programm (etwa Vantrel) hat es offen"};
  return {"   ...kein Backup: an der Stelle von " + Shortened(backup, 16),
          "   steht " + textkit::KindName(textkit::KindAt(backup)) + ", keine Datei"};
}

// The note in the box (the box grows a row for a second line), held on view.
void ShowNote(Editor& ed, const std::vector<std::string>& lines) {
  if (lines.size() > 1) {
    const char v = static_cast<char>(186);
    textkit::PrintAt(ed.con, 13, 10, colours::kBackupBox, v + std::string(57, ' ') + v);
    DrawBoxBottom(ed, {}, 14);
    textkit::PrintAt(ed.con, 13, 15, colours::kBackupBox, lines[1].substr(0, 53));
  }
  ShowBoxLine(ed, lines.front());
  HoldNotice(ed);
}

// The copy into a new backup and its rename over the older one (older: a
// regular file has the name now).
BackupResult CopyToBackup(Editor& ed, const std::string& path, const std::string& backup,
                          bool older) {
  BackupResult result;
  textkit::UniqueFd src(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!src) textkit::FailFromErrno(errno, path);
  struct stat st {};
  if (::fstat(src.get(), &st) != 0) textkit::FailFromErrno(errno, path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  NewBackup dst = CreateBackup(backup, st.st_mode & 0666);
  try {
    if (!FillBackup(ed, src.get(), size, dst, result)) {
      DiscardBackup(dst);
      if (!result.stopped) return result;  // no room: the notice was held
      ShowBoxLine(ed, older ? kCopyStoppedOldKeptMessage : kCopyStoppedMessage);
      // A termination signal ends the program here: nothing was opened yet,
      // nothing is to be written.
      if (textkit::TerminationRequested()) throw textkit::ProgramEnd{0};
      HoldNotice(ed);
      return result;
    }
    KeepBackup(dst);
  } catch (...) {
    // Nothing of a new backup stays behind a failure.
    DiscardBackup(dst);
    throw;
  }
  ed.backup = std::move(dst.fd);
  if (const int err = CloseError(src); err != 0) textkit::FailFromErrno(err, path);
  return result;
}

}  // namespace

namespace {

BackupResult TryBackup(Editor& ed, const std::string& path) {
  const std::string backup = BackupPath(path);
  DrawBackupBox(ed);
  if (BackupIsTheFile(path, backup)) {
    // The backup name is the file itself: replacing it would lose the file.
    ShowBoxLine(ed, std::string(kSelfBackupMessage));
    HoldNotice(ed);
    ed.backupState = BackupState::kSelf;
    return {};
  }
  if (const BackupNameUse use = UseOfBackupName(backup); use != BackupNameUse::kFree) {
    ShowNote(ed, NameNote(use, backup));
    ed.backupState = BackupState::kNameInUse;
    return {};
  }
  const bool older = textkit::KindAt(backup) == textkit::FileKind::kRegular;
  try {
    return CopyToBackup(ed, path, backup, older);
  } catch (const textkit::Failure& f) {
    // No backup is no reason to stop: the editing goes on without one.
    ShowNote(ed, FailureNote(f));
    ed.backupState = BackupState::kFailed;
    return {};
  }
}

}  // namespace

BackupResult MakeBackup(Editor& ed, const std::string& path) {
  ed.backupState = BackupState::kNoRoom;  // what a copy that does not begin says
  const BackupResult result = TryBackup(ed, path);
  if (result.stopped) ed.backupState = BackupState::kSkipped;
  if (ed.backup) ed.backupState = BackupState::kMade;
  return result;
}

void NoBackupOfDevice(Editor& ed) {
  DrawBackupBox(ed);
  ShowNote(ed, {std::string(kDeviceNoBackupMessage), std::string(kDeviceNoBackupHint)});
  ed.backupState = BackupState::kDevice;
}

}  // namespace vantrel
