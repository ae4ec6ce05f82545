// fileselect: command-line candidate, selection screen, full path, backup.
#include "vantrel/fileselect.hpp"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

#include "textkit/box.hpp"
#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/mprint.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/filereq.hpp"
#include "vantrel/jump.hpp"
#include "vantrel/sheight.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

bool OnlyDots(const std::string& s) {
  return !s.empty() && s.size() <= 5 && s.find_first_not_of('.') == std::string::npos;
}

std::string SelectionScreen(Editor& ed) {
  textkit::Console& con = ed.con;
  EnsureStartScreen(ed.con, ed.startRows);
  con.SetColour(colours::kSelectScreen);
  con.Clear();
  textkit::PrintAt(con, 3, 29, colours::kSelectScreen, "Bitte das File wählen!"_cp);
  textkit::PrintAt(con, 1, 1, colours::kSelectHeader,
                   std::string(" Vantrel V") + kVersion + std::string(53, ' ') + "Fileauswahl! ");
  textkit::DrawFrame(con, 5, 28, 21, 51, colours::kFileListFrame, 1);
  return FileRequest(con, ".", 6, 30, 15, textkit::MakeAttr(colours::kFileEntry),
                     textkit::MakeAttr(colours::kFileBar));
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

// Another editor has the file (or the device is mounted): say so in a box
// and let the user view it or leave. True to view; a termination request
// answers Escape.
bool ViewLockedFile(Editor& ed, std::string_view title) {
  textkit::Console& con = ed.con;
  EnsureStartScreen(ed.con, ed.startRows);
  const std::string rule(57, static_cast<char>(205));
  const char v = static_cast<char>(186);
  const auto line = [&](const std::string& text) {
    std::string cell = "  " + text;
    cell.resize(57, ' ');
    return v + cell + v;
  };
  textkit::PrintAt(con, 10, 10, colours::kLockedBox,
                   static_cast<char>(201) + rule + static_cast<char>(187));
  textkit::PrintAt(con, 11, 10, colours::kLockedBox, line(std::string(title)));
  textkit::PrintAt(con, 12, 10, colours::kLockedBox, line(kLockedChoice));
  textkit::PrintAt(con, 13, 10, colours::kLockedBox,
                   static_cast<char>(200) + rule + static_cast<char>(188));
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
    if (access == WriteAccess::kLocked && !ViewLockedFile(ed, kLockedTitle))
      throw textkit::ProgramEnd{0};
    if (access == WriteAccess::kBusy && !ViewLockedFile(ed, kBusyDeviceTitle))
      throw textkit::ProgramEnd{0};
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

namespace {

// The first start argument that is not the read-only option, case kept.
std::string FirstName(const textkit::Console& con) {
  const std::vector<std::string> args = WithoutOffsetOption(con.Args());
  const auto first = std::find_if_not(args.begin(), args.end(), IsReadOnlyOption);
  return first == args.end() ? std::string() : *first;
}

bool IsBlockDevice(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

// Ends the program with a message when the name leads (through links) to
// something that can be neither edited nor chosen in the requester.
void RefuseOtherKinds(const std::string& name) {
  struct stat st {};
  if (name.empty() || ::stat(name.c_str(), &st) != 0) return;
  std::string_view kind;
  if (S_ISCHR(st.st_mode)) kind = "ein zeichenorientiertes Gerät (kein Blockgerät)"_cp;
  if (S_ISFIFO(st.st_mode)) kind = "eine Pipe (FIFO)";
  if (S_ISSOCK(st.st_mode)) kind = "ein Socket";
  if (kind.empty()) return;  // a file, a block device, a directory (the requester)
  // The name as the file system has it; the German text made UTF-8.
  const std::string text = "vantrel: " + name +
                           textkit::Cp437ToUtf8(" ist " + std::string(kind) + ", keine Datei.") +
                           "\n" + textkit::Cp437ToUtf8(std::string(kOnlyFilesText)) + "\n";
  std::fputs(text.c_str(), stderr);
  throw textkit::ProgramEnd{kExitNotEditable};
}

}  // namespace

std::string CommandLineCandidate(const textkit::Console& con) {
  const std::string cand = FirstName(con);
  if (cand.find_first_of("*?") != std::string::npos) return {};
  if (!textkit::FileExists(cand) && !IsBlockDevice(cand)) return {};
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

std::string ReadOnlyNote(WriteAccess why, bool asked) {
  if (asked) return " Nur lesen (Option -r): nichts wird geschrieben, kein Backup.";
  switch (why) {
    case WriteAccess::kNoPermission:
      return std::string(" Nur lesen: keine Schreibrechte für die Datei, kein Backup."_cp);
    case WriteAccess::kReadOnlySystem:
      return std::string(" Nur lesen: das Dateisystem ist schreibgeschützt, kein Backup."_cp);
    case WriteAccess::kRunning:
      return " Nur lesen: die Datei ist ein laufendes Programm, kein Backup.";
    case WriteAccess::kLocked:
      return " Nur lesen: die Datei ist in einem anderen Vantrel offen, kein Backup.";
    case WriteAccess::kBusy:
      return std::string(" Nur lesen: das Gerät ist eingehängt oder belegt, kein Backup."_cp);
    case WriteAccess::kGranted:
      break;
  }
  return {};
}

std::string SelectEditFile(Editor& ed) {
  RefuseOtherKinds(FirstName(ed.con));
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
  if (!OpenChosenFile(ed, path))
    ed.backupState = BackupState::kViewOnly;
  else if (ed.file.IsDevice())
    NoBackupOfDevice(ed);
  else
    MakeBackup(ed, path);
  return path;
}

}  // namespace vantrel
