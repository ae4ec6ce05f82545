// filereq: directory listing and the choosing loop.
#include "vantrel/filereq.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "textkit/failure.hpp"
#include "textkit/mouse.hpp"
#include "textkit/mprint.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/names.hpp"

namespace vantrel {
namespace {

constexpr char kShortened = static_cast<char>(175);  // "»" ends a shortened name

// The root already ends in a slash, so "/" and "etc" give "/etc", not "//etc".
std::string Child(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// Works on the text alone: "/usr/lib" gives "/usr", while "/usr" has its only slash at 0 and gives
// "/", as "/" itself does.
std::string Parent(const std::string& dir) {
  const auto slash = dir.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
}

// Pads to exactly width columns, with at most room of them for the text. Room must be at least 1
// and no more than width, or the unsigned subtractions wrap. With width 15 and room 14, a name of
// 20 characters becomes 13 characters, the mark and one space.
std::string Fit(const std::string& text, std::size_t width, std::size_t room) {
  if (text.size() > room)
    return text.substr(0, room - 1) + kShortened + std::string(width - room, ' ');
  return text + std::string(width - text.size(), ' ');
}

// Where a list row lies on the screen, and what it shows.
struct RequestView {
  int column, topRow, rows;
  // top is the 1-based entry in the first row, count the length of the whole list.
  int top, count;
};

// A mouse event on the requester: the entry the bar moves to (a click's, or
// three on for the wheel). open: the entry is opened, as by Enter; so is the
// second click of a double click on the entry under the bar.
int RequestMouse(const textkit::MouseEvent& m, const RequestView& v, int cursor, bool& open) {
  constexpr int kWheelLines = 3;
  constexpr int kRowWidth = 20;
  open = false;
  if (textkit::IsMouseDrag(m)) return cursor;  // nothing to drag in the list
  if (textkit::IsMouseWheel(m)) {
    const int step = m.action == textkit::MouseEvent::Action::kWheelUp ? -kWheelLines : kWheelLines;
    return std::clamp(cursor + step, 1, std::max(v.count, 1));
  }
  const int entry = v.top + m.row - v.topRow;
  if (m.button != 1 || m.row < v.topRow || m.row >= v.topRow + v.rows || m.col < v.column ||
      m.col >= v.column + kRowWidth || entry > v.count)
    return cursor;
  open = m.clicks == 2 && entry == cursor;
  return entry;
}

}  // namespace

std::vector<RequestEntry> ListDirectory(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) textkit::FailFromErrno(errno, dir);
  std::vector<std::string> dirs;
  std::vector<std::string> files;
  bool dot = false;
  bool dotdot = false;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
    // them apart.
    errno = 0;
    const dirent* e = ::readdir(d);
    if (!e) {
      // Saved because closedir may overwrite errno.
      const int err = errno;
      if (err != 0) {
        ::closedir(d);
        textkit::FailFromErrno(err, dir);
      }
      break;
    }
    const std::string name = e->d_name;
    if (name == ".") {
      dot = true;
      continue;
    }
    if (name == "..") {
      dotdot = dir != "/";
      continue;
    }
    if (name[0] == '.') continue;
    struct stat st {};
    // stat follows links, so a link to a directory is listed as a directory.
    if (::stat(Child(dir, name).c_str(), &st) != 0) continue;  // a dangling link names nothing
    if (S_ISDIR(st.st_mode))
      dirs.push_back(name);
    else if (S_ISREG(st.st_mode))
      files.push_back(name);
  }
  ::closedir(d);
  // Sorted by byte value, so capitals come before small letters.
  std::sort(dirs.begin(), dirs.end());
  std::sort(files.begin(), files.end());
  std::vector<RequestEntry> out;
  if (dot) out.push_back({".", true});
  if (dotdot) out.push_back({"..", true});
  for (auto& n : dirs) out.push_back({std::move(n), true});
  for (auto& n : files) out.push_back({std::move(n), false});
  return out;
}

// Both forms fill 20 columns: a directory has 15 for the name, the last one always blank, and 5
// for the mark.
std::string EntryText(const RequestEntry& e) {
  const std::string shown = DisplayName(e.name);
  if (e.directory) return Fit(shown, 15, 14) + "<DIR>";
  return Fit(shown, 20, 20);
}

namespace {

// Where the list stands and in which colours.
struct RequestLook {
  int column = 0;
  int topRow = 0;
  int rows = 0;
  int normalFg = 0, normalBg = 0;  // the entries
  int barFg = 0, barBg = 0;        // the entry under the bar
};

// The bar over a listing of count entries; both 1-based.
struct RequestBar {
  int count = 0;
  int cursor = 1;  // the entry under the bar
  int top = 1;     // the entry in the first row
};

void DrawEntries(textkit::Console& con, const RequestLook& look,
                 const std::vector<RequestEntry>& list, const RequestBar& bar) {
  for (int t = 0; t < look.rows; ++t) {
    const int i = bar.top + t;
    const bool under = i == bar.cursor;
    const std::string text =
        i <= bar.count ? EntryText(list[static_cast<std::size_t>(i - 1)]) : std::string(20, ' ');
    textkit::PrintAt(con, look.topRow + t, look.column, under ? look.barFg : look.normalFg,
                     under ? look.barBg : look.normalBg, text);
  }
}

// The keys on the bar. Each moves the bar or chooses, and is true when the
// list is to be drawn again even where the bar stays.
bool BarUp(const RequestLook&, RequestBar& bar, int&) {
  if (bar.cursor > 1) --bar.cursor;
  return false;
}

bool BarDown(const RequestLook&, RequestBar& bar, int&) {
  if (bar.cursor < bar.count) ++bar.cursor;
  return false;
}

bool BarPageDown(const RequestLook& look, RequestBar& bar, int&) {
  bar.cursor = bar.count - look.rows > bar.cursor ? bar.cursor + look.rows : bar.count;
  return true;
}

bool BarPageUp(const RequestLook& look, RequestBar& bar, int&) {
  bar.cursor = look.rows < bar.cursor ? bar.cursor - look.rows : 1;
  return true;
}

bool LeaveRequest(const RequestLook&, RequestBar&, int& chosen) {
  chosen = -1;
  return false;
}

// An empty listing has nothing to open.
bool OpenUnderBar(const RequestLook&, RequestBar& bar, int& chosen) {
  if (bar.count > 0) chosen = bar.cursor;
  return false;
}

struct RequestCommand {
  textkit::Key key;
  bool (*action)(const RequestLook&, RequestBar&, int& chosen);
};

// Every key of the requester beside the mouse: one row each.
const std::vector<RequestCommand>& RequestTable() {
  static const std::vector<RequestCommand> table = {
      {textkit::keys::kUp, BarUp},
      {textkit::keys::kDown, BarDown},
      {textkit::keys::kPgDn, BarPageDown},
      {textkit::keys::kPgUp, BarPageUp},
      {textkit::keys::kEscape, LeaveRequest},
      {textkit::keys::kEnter, OpenUnderBar},
      {textkit::keys::Char(' '), OpenUnderBar},
  };
  return table;
}

// One key on the bar: a row of the table or the mouse (true when the list is
// to be drawn again); chosen becomes the entry opened, -1 for Escape.
bool ApplyRequestKey(const textkit::Key& key, const RequestLook& look, RequestBar& bar,
                     int& chosen) {
  const int was = bar.cursor;
  bool redraw = false;
  if (const RequestCommand* c = textkit::FindKeyRow(RequestTable(), key))
    redraw = c->action(look, bar, chosen);
  if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) {
    bool open = false;
    bar.cursor = RequestMouse(*m, {look.column, look.topRow, look.rows, bar.top, bar.count},
                              bar.cursor, open);
    if (open) chosen = bar.cursor;
  }
  redraw = redraw || bar.cursor != was;
  bar.cursor = std::max(bar.cursor, 1);
  if (bar.cursor >= bar.top + look.rows) bar.top = bar.cursor - look.rows + 1;
  if (bar.top > bar.cursor) bar.top = bar.cursor;
  return redraw;
}

// The entry chosen in one listing (1-based), or -1 for Escape.
int ChooseEntry(textkit::Console& con, const RequestLook& look,
                const std::vector<RequestEntry>& list) {
  RequestBar bar;
  bar.count = static_cast<int>(list.size());
  int chosen = 0;
  bool redraw = true;
  while (chosen == 0) {
    if (redraw) DrawEntries(con, look, list, bar);
    redraw = ApplyRequestKey(con.WaitKey(), look, bar, chosen);
  }
  return chosen;
}

}  // namespace

std::string FileRequest(textkit::Console& con, const std::string& startDir, int topRow, int column,
                        int rows, int normalAttr, int cursorAttr) {
  std::string dir = CurrentDirectory();
  if (!startDir.empty() && startDir != ".") dir = FullPath(startDir + "/", dir);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  const RequestLook look{column,
                         topRow,
                         rows,
                         normalAttr % 16,
                         normalAttr / 16,
                         cursorAttr % 16,
                         (cursorAttr / 16) % 16};
  for (;;) {
    const std::vector<RequestEntry> list = ListDirectory(dir);
    const int chosen = ChooseEntry(con, look, list);
    if (chosen < 0) return {};
    const RequestEntry& e = list[static_cast<std::size_t>(chosen - 1)];
    if (!e.directory) return Child(dir, e.name);
    if (e.name == "..")
      dir = Parent(dir);
    else if (e.name != ".")
      dir = Child(dir, e.name);
  }
}

}  // namespace vantrel
