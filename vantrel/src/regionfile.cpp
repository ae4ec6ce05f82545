// regionfile: Alt+W and Alt+R.
#include "vantrel/regionfile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "textkit/cp437.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/mprint.hpp"
#include "textkit/regularfile.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/blocks.hpp"
#include "vantrel/blockwrite.hpp"
#include "vantrel/colours.hpp"
#include "vantrel/inputfld.hpp"
#include "vantrel/panel.hpp"
#include "vantrel/searchdlg.hpp"

namespace vantrel {

using namespace textkit::literals;
namespace {

constexpr int kNameColumn = 20;
constexpr int kNameRow = 23;
constexpr int kNameWidth = 40;
constexpr int kNameLength = 255;

// The name field in a box like the go-to box; it offers the name typed
// last. None on Escape or an empty name.
std::optional<std::string> AskName(Editor& ed, std::string_view label) {
  textkit::Console& con = ed.con;
  PanelBox(con, 19, 16, 25, 64, colours::kDialogBg, colours::kWindowBg);
  textkit::PrintAt(con, 20, 19, colours::kDialogLabel, label);
  textkit::PrintAt(con, 21, 19, colours::kDialogText, "Name der Datei (ab dem Arbeitsordner):");
  DrawPanel3D(con, 22, 19, 24, 61, true, colours::kInputField.bg, colours::kDialogBg);
  FieldLayout layout;
  layout.column = kNameColumn;
  layout.row = kNameRow;
  layout.maxLength = kNameLength;
  layout.width = kNameWidth;
  layout.fieldClass = FieldClass::kAny;
  layout.tabEnds = false;
  layout.initialIsOffer = true;
  ed.state.repaintPending = true;
  for (;;) {
    con.SetColour(colours::kInputField);
    const FieldResult r = InputField(con, ed.regionName, layout);
    if (r.exit == kExitEscape) return std::nullopt;
    if (r.exit != kExitEnter) continue;  // Up, Down and F1 lead nowhere here
    if (r.text.empty()) return std::nullopt;
    ed.regionName = r.text;
    return r.text;
  }
}

// J replaces the existing file; N and Escape keep it.
bool AskReplace(Editor& ed, const std::string& name) {
  textkit::Console& con = ed.con;
  PanelBox(con, 19, 12, 25, 70, colours::kDialogBg, colours::kWindowBg);
  con.ShowCursor(false);
  textkit::PrintAt(con, 20, 15, colours::kDialogLabel, "Die Datei gibt es schon:");
  textkit::PrintAt(con, 21, 15, colours::kDialogText, name.substr(0, 54));
  textkit::PrintAt(con, 23, 15, colours::kDialogLabel,
                   "J - ersetzen    N - nicht schreiben"_cp.substr(0, 54));
  return WaitYesNo(con);
}

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return a >= 0 && b >= 0 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
         sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The edited file and its backup are never a region's file.
bool IsOwnFile(const Editor& ed, int fd) {
  return SameFile(fd, ed.file.Descriptor()) || SameFile(fd, ed.backup.get());
}

// What the name stands for when it was refused, or why it failed.
std::string Refused(const std::string& name, const textkit::RegularFile& r) {
  if (r.Refused()) return name + " ist " + textkit::KindName(r.kind) + ", keine Datei";
  return name + ": " + ReasonText(r.err);
}

// The file for the region: new, or replaced after asking. Empty with a note
// when it is not to be written.
textkit::UniqueFd OpenForRegion(Editor& ed, const std::string& name, bool& made) {
  const std::string path = textkit::Cp437ToUtf8(name);
  textkit::RegularFile r = textkit::OpenRegular(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
  made = static_cast<bool>(r.fd);
  if (!r.fd && r.err == EEXIST) {
    if (!AskReplace(ed, name)) {
      ed.state.statusNote = " Nichts geschrieben: " + name + " bleibt, wie es ist.";
      return {};
    }
    r = textkit::OpenRegular(path, O_WRONLY);
  }
  if (!r.fd) {
    RefusalNote(ed, Refused(name, r) + " - nichts geschrieben.");
    return {};
  }
  if (IsOwnFile(ed, r.fd.get())) {
    RefusalNote(ed, name + " ist die bearbeitete Datei oder ihr Backup - nichts geschrieben.");
    return {};
  }
  // Cut only now: the open itself must not empty a file that is refused.
  if (!made && ::ftruncate(r.fd.get(), 0) != 0) {
    RefusalNote(ed, name + ": " + ReasonText(errno) + " - nichts geschrieben.");
    return {};
  }
  return std::move(r.fd);
}

}  // namespace

void WriteRegion(Editor& ed) {
  const std::optional<ByteRange> sel = SelectedBytes(ed);
  if (!sel) return;
  const std::optional<std::string> name = AskName(ed, "Auswahl schreiben in:");
  if (!name) return;
  bool made = false;
  textkit::UniqueFd fd = OpenForRegion(ed, *name, made);
  if (!fd) return;
  WorkProgress work = StartWork(ed, "Schreiben", sel->Size());
  int err = CopyView(ed, sel->first, sel->Size(), fd.get(), 0, WorkPart(work, 0));
  if (err == 0 && ::fsync(fd.get()) != 0 && errno != EINVAL) err = errno;
  if (const int closed = fd.Close(); err == 0) err = closed;
  if (err != 0) {
    // A file made for the region goes again; a replaced one keeps what went.
    if (made) ::unlink(textkit::Cp437ToUtf8(*name).c_str());
    RefusalNote(ed, *name + " nicht geschrieben (" + ReasonText(err) + ").");
    return;
  }
  ed.state.statusNote = BytesNote(sel->Size()) + " geschrieben in " + *name + ".";
}

void ReadRegion(Editor& ed) {
  if (!MayWrite(ed)) return;
  const std::optional<std::string> name = AskName(ed, "Datei einlesen ab dem Cursor:");
  if (!name) return;
  const textkit::RegularFile r =
      textkit::OpenRegular(textkit::Cp437ToUtf8(*name), O_RDONLY, 0, textkit::OtherNames::kTaken);
  if (!r.fd) {
    RefusalNote(ed, Refused(*name, r) + " - nichts eingelesen.");
    return;
  }
  // Read from the file into itself, the bytes read would already be new ones.
  if (SameFile(r.fd.get(), ed.file.Descriptor())) {
    RefusalNote(ed, *name + " ist die bearbeitete Datei: erst Alt+C, dann Alt+V.");
    return;
  }
  struct stat st {};
  if (::fstat(r.fd.get(), &st) != 0) {
    RefusalNote(ed, *name + ": " + ReasonText(errno) + " - nichts eingelesen.");
    return;
  }
  const std::int64_t length = st.st_size;
  const std::int64_t at = ed.state.cursorOffset;
  const std::int64_t fits = std::min(length, ed.state.lastOffset - at + 1);
  if (fits <= 0) {
    RefusalNote(ed, *name + " ist leer - nichts eingelesen.");
    return;
  }
  if (!WriteBlock(ed, at, fits, {.fd = r.fd.get()}, "Einlesen")) return;
  std::string note = BytesNote(fits) + " eingelesen aus " + *name;
  if (fits < length)
    note += "; " + BytesText(length - fits) +
            std::string(" am Dateiende abgeschnitten (die Länge bleibt)"_cp);
  ed.state.statusNote = note + ".";
}

}  // namespace vantrel
