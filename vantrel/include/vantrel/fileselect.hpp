// fileselect: which file is edited (the command line, else the file
// requester), its full path, and the backup copy beside it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vantrel/state.hpp"

namespace vantrel {

// The file to edit as a full path. Opens it into ed.file: for editing, under
// a lock taken before the backup is made, or for viewing only (ed.state.
// readOnly: asked for, or the file cannot be written, or another editor has
// it; then no backup). Ends the program (exit status 0) when the user
// cancels the requester or leaves a file that another editor has.
std::string SelectEditFile(Editor& ed);

// -r or --nur-lesen: view the file only.
bool IsReadOnlyOption(const std::string& arg);

// The first start argument that is not the read-only option, case kept,
// when it names an existing regular file without wildcards; else "".
std::string CommandLineCandidate(const textkit::Console& con);

// The status note a file opened for viewing starts with, by its reason.
std::string ReadOnlyNote(WriteAccess why, bool asked);
inline constexpr const char* kLockedTitle = "Die Datei ist schon in einem anderen Vantrel offen.";
inline constexpr const char* kLockedChoice = "Enter: nur lesen ansehen    Esc: beenden";

// The absolute path of name: a name beginning with "/" starts at the root,
// others are completed against cwd (absolute). "." and ".." are resolved from
// the text; climbing above the root fails with code 253.
std::string FullPath(const std::string& name, const std::string& cwd);

// The process's current directory; a failure when it cannot be named.
std::string CurrentDirectory();

// The full path with its extension replaced by "BAK" (or ".BAK" added when
// the name has none; a dot that begins a name starts no extension).
std::string BackupPath(const std::string& fullPath);

// The text on row 12 of the backup box.
std::string BackupMessage(std::uint64_t fileSize, std::uint64_t freeBytes);
inline constexpr const char* kNoSpaceMessage =
    "   ...nicht genug Plattenkapazit\x84t f\x81r Backup";
inline constexpr const char* kSelfBackupMessage =
    "   ...kein Backup: das Backup w\x84re die Datei selbst";

inline constexpr const char* kCopyStoppedMessage = "   ...Backup abgebrochen: kein Backup angelegt";
// In the box's bottom edge while a copy runs.
inline constexpr const char* kSkipCopyHint = " Esc: ohne Backup weiter ";

// How the backup was made: a clone of the file's extents, the kernel's copy
// of the data between the holes, or reading and writing that data.
enum class CopyWay { kNone, kClone, kKernelCopy, kReadWrite };

struct BackupResult {
  CopyWay way = CopyWay::kNone;  // kNone: no backup (no room, stopped, the file itself)
  bool stopped = false;          // Escape (or a termination signal) ended the copy
  std::uint64_t copied = 0;      // bytes copied (0 for a clone)
};

// Draws the backup box and copies path to its backup when there is room.
// Escape during the copy skips the backup; a termination signal ends the
// program (ProgramEnd). Either way no part of a backup is left.
BackupResult MakeBackup(Editor& ed, const std::string& path);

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
// second and the time left; before it, the time expected (seconds).
std::string CopyProgressText(std::uint64_t copied, std::uint64_t total, double seconds);
std::string CopyEstimateText(double seconds);

}  // namespace vantrel
