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

// Draws the backup box and copies path to its backup when there is room.
void MakeBackup(Editor& ed, const std::string& path);

// Free bytes for an unprivileged user on the file system that holds path.
std::uint64_t FreeSpace(const std::string& path);

// Told the bytes copied so far, now and then during a copy.
using CopyProgress = std::function<void(std::int64_t copied)>;

// Copies length bytes from the current position of src to the current
// position of dst, byte for byte (the kernel's copy where it can).
void CopyFileBlocks(int src, int dst, std::int64_t length, const CopyProgress& progress = {});
// The same through read and write in large blocks; the kernel copy's fallback.
void CopyFileBlocksPlain(int src, int dst, std::int64_t length, const CopyProgress& progress = {});

}  // namespace vantrel
