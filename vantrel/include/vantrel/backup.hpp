// backup: the backup copy beside the edited file, made at start: its name,
// the room check, the copy (a clone, the kernel's copy, or read and write,
// keeping the holes), its progress, and how it takes the backup name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "textkit/cp437text.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

using namespace textkit::literals;

// The full path with its extension replaced by "BAK" (or ".BAK" added when
// the name has none; a dot that begins a name starts no extension).
std::string BackupPath(const std::string& fullPath);

// The text on row 12 of the backup box.
std::string BackupMessage(std::uint64_t fileSize, std::uint64_t freeBytes);
inline constexpr std::string_view kNoSpaceMessage =
    "   ...nicht genug Plattenkapazität für Backup"_cp;
inline constexpr std::string_view kSelfBackupMessage =
    "   ...kein Backup: das Backup wäre die Datei selbst"_cp;

inline constexpr std::string_view kDeviceNoBackupMessage =
    "   ...kein Backup: ein Gerät wird nicht kopiert. Wer"_cp;
inline constexpr std::string_view kDeviceNoBackupHint =
    "   eines will, bearbeitet eine Image-Datei davon."_cp;

inline constexpr const char* kCopyStoppedMessage = "   ...Backup abgebrochen: kein Backup angelegt";
inline constexpr const char* kCopyStoppedOldKeptMessage =
    "   ...Backup abgebrochen: das alte Backup bleibt";
// In the box's bottom edge while a copy runs.
inline constexpr const char* kSkipCopyHint = " Esc: ohne Backup weiter ";

// How the backup was made: a clone of the file's extents, the kernel's copy
// of the data between the holes, or reading and writing that data.
enum class CopyWay { kNone, kClone, kKernelCopy, kReadWrite };

struct BackupResult {
  CopyWay way = CopyWay::kNone;  // kNone: no backup (no room, stopped, the file itself, a note)
  bool stopped = false;          // Escape (or a termination signal) ended the copy
  std::uint64_t copied = 0;      // bytes copied (0 for a clone)
};

// Draws the backup box and copies path to its backup when there is room.
// The backup never costs another file: a file at the backup name that a
// program holds locked (the file or the backup of another open editor) is
// left alone, and so is anything there that is not a regular file or a
// link; then there is no backup, and the box says why. An older backup stays
// until the new one is whole, which then takes its name in one rename; the
// new one stays open and locked in ed.backup for the run. Escape during the
// copy skips the backup; a termination signal ends the program
// (ProgramEnd). Either way nothing of a new backup is left and the old one
// is as it was. A backup that cannot be made for any other reason (a
// directory that cannot be written, a name too long, a copy error) is a
// note in the box, and editing goes on without one.
// ed.backupState tells afterwards whether there is one, and why not.
BackupResult MakeBackup(Editor& ed, const std::string& path);

// A block device gets no backup: the box says so and what to do instead.
void NoBackupOfDevice(Editor& ed);

// Why a file at the backup name is left alone; kFree when it may be replaced.
enum class BackupNameUse { kFree, kLocked, kNotAFile };
// Looks at the backup name: nothing, a link or an unlocked regular file is
// free. A regular file counts as locked when any program holds a record or
// open-file-description lock on it, or a flock(2) lock.
BackupNameUse UseOfBackupName(const std::string& backup);

// Free bytes for an unprivileged user on the file system that holds path.
std::uint64_t FreeSpace(const std::string& path);

// The bytes of the file's data: what a copy that keeps the holes writes.
// The whole size where the file system cannot tell data from holes.
std::uint64_t DataBytes(int fd, std::uint64_t size);

// Told the bytes copied so far after each piece of a copy; false stops it.
using CopyProgress = std::function<bool(std::int64_t copied)>;

// How a copy went.
struct CopyRun {
  bool complete = true;    // false: the progress stopped it
  bool readWrite = false;  // the kernel's copy gave way to read and write
};

// Copies length bytes from the current position of src to the current
// position of dst, byte for byte (the kernel's copy where it can), in pieces
// small enough that the progress is told every few milliseconds.
CopyRun CopyFileBlocks(int src, int dst, std::int64_t length, const CopyProgress& progress = {});
// The same through read and write; the kernel copy's fallback.
CopyRun CopyFileBlocksPlain(int src, int dst, std::int64_t length,
                            const CopyProgress& progress = {});
// The whole of src (size bytes) into the empty dst at the same offsets,
// only the data between the holes: dst gets the same holes and the length.
CopyRun CopyKeepingHoles(int src, int dst, std::uint64_t size, const CopyProgress& progress = {});

// A clone of src's extents into dst (FICLONE); false where the file system
// has none for these files.
bool CloneFile(int src, int dst);

// The text after "Creating Backup..." while a copy runs: per cent, bytes per
// second so far and the time left at that speed (seconds: the time it took).
std::string CopyProgressText(std::uint64_t copied, std::uint64_t total, double seconds);

}  // namespace vantrel
