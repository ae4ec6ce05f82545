// config: where the computer selection is kept, and reading and writing it.
// KARVELLO.CFG lies beside the executable where that directory is writable
// and not an installed tree; otherwise in the user's configuration
// directory. One place for each run.
#pragma once

#include <cstdint>
#include <string>

#include "textkit/regularfile.hpp"

namespace karvello {

inline constexpr const char* kCfgName = "KARVELLO.CFG";

// The user's directory for the selection: $XDG_CONFIG_HOME/karvello/, or
// ~/.config/karvello/ when that is unset, empty or not absolute; ends in
// "/". home "" stands for the account's home directory. Fails (76) when no
// home directory is known.
std::string UserConfigDir(const std::string& xdgConfigHome, const std::string& home);

// KARVELLO.CFG in progDir when the program may write there and is not
// installed (textkit::IsInstalledTree of its directory), else in
// UserConfigDir.
std::string ConfigPath(const std::string& progDir, bool installed, const std::string& xdgConfigHome,
                       const std::string& home);

// The selection read, and what stands at the file's name instead of a file
// when that is a directory, a FIFO, a device or a socket (kMissing else).
struct StoredMask {
  std::uint16_t mask = 255;
  textkit::FileKind leftAlone = textkit::FileKind::kMissing;
};

// The selection in the file: its first two bytes, little-endian; 255 when
// the file is missing, shorter than two bytes or a symbolic link, and when
// the name is a directory, FIFO, device or socket (leftAlone says which).
StoredMask LoadComputerMask(const std::string& path);

// Writes the selection as the file's first two bytes; a longer regular file
// keeps its other bytes. The directory is made when missing. The new file is
// written whole beside the old one and renamed over it, so that a crash or a
// full disk leaves the old selection and a symbolic link (or a further name
// of the file) is replaced, not written through. A directory, FIFO, device
// or socket at the name is left alone, nothing is written, and its kind is
// returned; kRegular when the selection was saved.
textkit::FileKind SaveComputerMask(const std::string& path, std::uint16_t mask);

// The status-line note (CP437) for something other than a file at the
// selection's name, at the start (saving false) or at the end, where it
// waits for a key.
std::string ConfigNote(const std::string& path, textkit::FileKind kind, bool saving);

}  // namespace karvello
