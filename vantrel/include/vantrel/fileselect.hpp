// fileselect: which file is edited (the command line, else the file
// requester), its full path, and how it is opened (editing or viewing).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "vantrel/backup.hpp"
#include "vantrel/state.hpp"

namespace vantrel {

// A name on the command line that leads to a character device, a FIFO or a
// socket ends the program before the screen with this exit code and a
// message that says what it is.
inline constexpr int kExitNotEditable = 6;
inline constexpr std::string_view kOnlyFilesText =
    "Vantrel bearbeitet Dateien und Blockgeräte (Platten, Partitionen, Loop-Geräte)."_cp;

// The file to edit as a full path. A block device gets no backup. Opens it into ed.file: for
// editing, under a lock taken before the backup is made, or for viewing only (ed.state. readOnly:
// asked for, or the file cannot be written, or another editor has it; then no backup). Ends the
// program (exit status 0) when the user cancels the requester or leaves a file that another editor
// has.
std::string SelectEditFile(Editor& ed);

// -r or --nur-lesen: view the file only.
bool IsReadOnlyOption(const std::string& arg);

// The first start argument that is not the read-only option, case kept,
// when it names an existing regular file or block device without
// wildcards; else "".
std::string CommandLineCandidate(const textkit::Console& con);

// The status note a file opened for viewing starts with, by its reason.
std::string ReadOnlyNote(WriteAccess why, bool asked);
inline constexpr const char* kLockedTitle = "Die Datei ist schon in einem anderen Vantrel offen.";
inline constexpr std::string_view kBusyDeviceTitle =
    "Das Gerät ist eingehängt oder anderweitig belegt."_cp;
inline constexpr const char* kLockedChoice = "Enter: nur lesen ansehen    Esc: beenden";

// The absolute path of name: a name beginning with "/" starts at the root,
// others are completed against cwd (absolute). "." and ".." are resolved from
// the text; climbing above the root fails with code 253.
std::string FullPath(const std::string& name, const std::string& cwd);

// The process's current directory; a failure when it cannot be named.
std::string CurrentDirectory();

}  // namespace vantrel
