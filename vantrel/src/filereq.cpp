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
  if (textkit::IsMouseWheel(m)) {
    const int step = m.action == textkit::MouseEvent::Action::kWheelUp ? -kWheelLines : kWheelLines;
    // An empty list has count 0; the max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    return std::clamp(cursor + step, 1, std::max(v.count, 1));
  }
  // With top 5 and topRow 6, a click in row 8 means entry 7.
  const int entry = v.top + m.row - v.topRow;
  if (m.button != 1 || m.row < v.topRow || m.row >= v.topRow + v.rows || m.col < v.column ||
      m.col >= v.column + kRowWidth || entry > v.count)
    return cursor;
  // The first click has already moved the bar here, so a double click on another entry only moves
  // the bar.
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

std::string FileRequest(textkit::Console& con, const std::string& startDir, int column, int topRow,
                        int rows, int normalAttr, int cursorAttr) {
  std::string dir = CurrentDirectory();
  // The added slash makes FullPath resolve the last name as a directory too; the result then ends
  // in a slash, which the next line removes except at the root.
  if (!startDir.empty() && startDir != ".") dir = FullPath(startDir + "/", dir);
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // An attribute is background * 16 + foreground: 31 gives 15 on 1.
  const int normalFg = normalAttr % 16;
  const int normalBg = normalAttr / 16;
  const int barFg = cursorAttr % 16;
  const int barBg = (cursorAttr / 16) % 16;
  for (;;) {
    // Read anew on each pass, so choosing "." refreshes the list; bar and scroll position start
    // again at the top.
    const std::vector<RequestEntry> list = ListDirectory(dir);
    const int count = static_cast<int>(list.size());
    int cursor = 1;  // 1-based entry under the bar
    int top = 1;     // 1-based entry in the first row
    int chosen = 0;  // 0 choosing, -1 Escape, else the chosen entry
    bool redraw = true;
    while (chosen == 0) {
      if (redraw) {
        for (int t = 0; t < rows; ++t) {
          const int i = top + t;
          const bool bar = i == cursor;
          // Rows past the end are blanked, which wipes what a longer list left there.
          const std::string text =
              i <= count ? EntryText(list[static_cast<std::size_t>(i - 1)]) : std::string(20, ' ');
          textkit::PrintAt(con, column, topRow + t, bar ? barFg : normalFg, bar ? barBg : normalBg,
                           text);
        }
        redraw = false;
      }
      const textkit::Key key = con.WaitKey();
      if (key == textkit::keys::kUp) {
        if (cursor > 1) {
          --cursor;
          redraw = true;
        }
      } else if (key == textkit::keys::kDown) {
        if (cursor < count) {
          ++cursor;
          redraw = true;
        }
      } else if (key == textkit::keys::kPgDn) {
        // With 40 entries and 15 rows, 20 goes to 35 and 30 goes to 40. An empty list gives 0
        // here, which is raised to 1 below.
        cursor = count - rows > cursor ? cursor + rows : count;
        redraw = true;
      } else if (key == textkit::keys::kPgUp) {
        cursor = rows < cursor ? cursor - rows : 1;
        redraw = true;
      } else if (key == textkit::keys::kEscape) {
        chosen = -1;
      } else if (const std::optional<textkit::MouseEvent> m = textkit::AsMouse(key)) {
        bool open = false;
        const int at = RequestMouse(*m, {column, topRow, rows, top, count}, cursor, open);
        redraw = at != cursor;
        cursor = at;
        if (open) chosen = cursor;
      }
      cursor = std::max(cursor, 1);
      // Scrolls just far enough to keep the bar in view: with 15 rows and top 1, moving to entry
      // 16 makes top 2.
      if (cursor >= top + rows) top = cursor - rows + 1;
      if (top > cursor) top = cursor;
      // The count check keeps Enter on an empty list from indexing an entry that does not exist.
      if ((key == textkit::keys::kEnter || key == " ") && count > 0) chosen = cursor;
    }
    // An empty result means Escape; a chosen file comes back as a path under dir.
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
