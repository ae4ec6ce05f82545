// The file requester over a fixture tree: order of the listing, the keys,
// paging, entering directories, and the current directory left alone.
#include "vantrel/filereq.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixture.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/mouse.hpp"

namespace {

using namespace textkit::literals;

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using textkit::Key;

// root/ with subdirectories SUB, OLD.DIR, PROGRAMS.OLD, a hidden one, and files.
struct Tree {
  Tree() {
    for (const char* d : {"SUB", "OLD.DIR", "PROGRAMS.OLD", ".git"}) fs::create_directory(dir / d);
    for (const char* f : {"a.txt", "b.bin", "Zeta", ".profile"}) kvtest::WriteBytes(dir / f, {1});
    kvtest::WriteBytes(dir / "SUB/inner.dat", {2});
    kvtest::WriteBytes(dir / "PROGRAMS.OLD/run.exe", {3});
    fs::create_symlink("a.txt", dir / "link-to-a");
    fs::create_symlink("nowhere", dir / "dangling");
  }
  kvtest::ScratchDir dir;
};

std::vector<std::string> Names(const std::vector<vantrel::RequestEntry>& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(e.name + (e.directory ? "/" : ""));
  return out;
}

TEST(ListDirectory, DirectoriesFirstThenFilesEachInByteOrder) {
  Tree t;
  EXPECT_EQ(Names(vantrel::ListDirectory(t.dir.Path())),
            (std::vector<std::string>{"./", "../", "OLD.DIR/", "PROGRAMS.OLD/", "SUB/", "Zeta",
                                      "a.txt", "b.bin", "link-to-a"}));
  const auto root = Names(vantrel::ListDirectory("/"));
  EXPECT_EQ(root.front(), "./");
  EXPECT_EQ(std::count(root.begin(), root.end(), "../"), 0);
}

TEST(EntryText, PaddedAndShortened) {
  struct Case {
    const char* name;
    bool directory;
    std::string text;
  };
  const Case cases[] = {
      {"SUB", true, "SUB            <DIR>"},
      {"PROGRAMS.OLD", true, "PROGRAMS.OLD   <DIR>"},
      {"fourteen-chars", true, "fourteen-chars <DIR>"},
      {"a-much-longer-directory", true, "a-much-longer\xAF <DIR>"},
      {"a.txt", false, "a.txt               "},
      {"exactly-twenty-chars", false, "exactly-twenty-chars"},
      {"a-file-name-of-more-than-twenty", false, "a-file-name-of-more\xAF"},
      {"grüße.txt", false, std::string("grüße.txt           "_cp)},
      {"bad\xFF\x01.bin", false, "bad??.bin           "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(vantrel::EntryText(vantrel::RequestEntry{c.name, c.directory}), c.text) << c.name;
}

// FileRequest from row 6 at column 30 with 15 rows, as the selection screen calls it.
struct Request {
  explicit Request(const std::string& start = ".") : hc(textkit::MakeHeadless({}, 25)) {
    hc.console->SetTextRows(25);
    startDir = start;
  }
  std::string Run(const std::string& cwd) {
    kvtest::ChangeDir cd(cwd);
    const std::string before = kvtest::Cwd();
    const std::string result = vantrel::FileRequest(*hc.console, startDir, 6, 30, 15, 31, 63);
    cwdAfter = kvtest::Cwd();
    EXPECT_EQ(cwdAfter, before);
    return result;
  }
  // The name under the bar in snapshot i, and the first row's name.
  std::string Bar(std::size_t i) const {
    const auto& s = hc.device->snapshots.at(i);
    for (int row = 6; row < 21; ++row)
      if (s.model.At(0, row, 30).attr == 0x3F) return Trim(kvtest::Cells(s, row, 30, 20));
    return "(none)";
  }
  std::string First(std::size_t i) const {
    return Trim(kvtest::Cells(hc.device->snapshots.at(i), 6, 30, 20));
  }
  static std::string Trim(std::string s) {
    if (s.size() == 20 && s.substr(15) == "<DIR>") s.resize(15);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  textkit::HeadlessConsole hc;
  std::string startDir;
  std::string cwdAfter;
};

TEST(FileRequest, PagingOverFortyEntries) {
  kvtest::ScratchDir dir;
  for (int i = 3; i <= 40; ++i) {  // "." and ".." make 40
    char name[16];
    std::snprintf(name, sizeof name, "f%02d", i);
    kvtest::WriteBytes(dir / name, {1});
  }
  Request r;
  const std::vector<Key> script = {keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kDown,
                                   keys::kPgUp, keys::kPgUp, keys::kPgUp, keys::kUp};
  r.hc.device->Snap();
  for (const auto& k : script) {
    r.hc.device->Keys({k});
    r.hc.device->Snap();
  }
  EXPECT_EQ(r.Run(dir.Path()), "");
  // Entry numbers 1, 16, 31, 40, 40 (Down on the last does nothing), 25, 10, 1, 1.
  const std::vector<std::string> bars = {".", "f16", "f31", "f40", "f40", "f25", "f10", ".", "."};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    EXPECT_EQ(r.Bar(i), bars[i]) << i;
  }
  EXPECT_EQ(r.First(1), "..");   // 16 on the last row
  EXPECT_EQ(r.First(2), "f17");  // 31 at the bottom: 17 on top
  EXPECT_EQ(r.First(3), "f26");
  EXPECT_EQ(r.First(5), "f25");  // PgUp to 25 puts it on top
  EXPECT_EQ(r.First(7), ".");
}

TEST(FileRequest, ChoosingFilesAndEnteringDirectories) {
  Tree t;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string result;  // relative to the tree; "-" for Escape
  };
  // Listing: . .. OLD.DIR PROGRAMS.OLD SUB Zeta a.txt b.bin link-to-a
  const Case cases[] = {
      {"Enter on a file",
       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::Char('\r')},
       "Zeta"},
      {"Space chooses like Enter", {keys::kPgDn, keys::kUp, keys::Char(' ')}, "b.bin"},
      {"a link to a file opens by its own name", {keys::kPgDn, keys::Char('\r')}, "link-to-a"},
      {"into SUB",
       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::Char('\r'), keys::kDown,
        keys::kDown, keys::Char('\r')},
       "SUB/inner.dat"},
      {"into a twelve-character directory",
       {keys::kDown, keys::kDown, keys::kDown, keys::Char('\r'), keys::kDown, keys::kDown,
        keys::Char('\r')},
       "PROGRAMS.OLD/run.exe"},
      {"dot stays, dot-dot and back down",
       {keys::Char('\r'), keys::kDown, keys::Char('\r'), keys::kDown, keys::kDown},
       "-"},
      {"Up on the first entry does nothing",
       {keys::kUp, keys::kUp, keys::Char('\r'), keys::kPgDn, keys::Char('\r')},
       "link-to-a"},
      {"Escape", {keys::kDown, keys::kEscape}, "-"},
  };
  for (const auto& c : cases) {
    Request r;
    r.hc.device->Keys(c.keys);
    const std::string got = r.Run(t.dir.Path());
    EXPECT_EQ(got, c.result == "-" ? "" : t.dir / c.result) << c.what;
  }
}

TEST(FileRequest, DotDotThenAFileInTheParent) {
  Tree t;
  Request r;
  // From SUB: ".." is entry 2; in the parent choose Zeta (entry 6).
  r.hc.device->Keys({keys::kDown, keys::Char('\r')});
  r.hc.device->Keys(
      {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::Char('\r')});
  EXPECT_EQ(r.Run(t.dir / "SUB"), t.dir / "Zeta");
  EXPECT_EQ(r.cwdAfter, t.dir / "SUB");
}

using kvtest::Click;
using kvtest::Wheel;

// A click moves the bar to its line, the second click of a double click on
// that line opens it as Enter does; the wheel moves the bar by three. Rows
// 6-20 from column 30 show the listing:
// . .. OLD.DIR PROGRAMS.OLD SUB Zeta a.txt b.bin link-to-a
TEST(FileRequest, MouseClicksAndDoubleClicks) {
  Tree t;
  using A = textkit::MouseEvent::Action;
  struct Case {
    const char* what;
    std::vector<Key> keys;
    std::string bar;     // under the bar after the keys; "" when the request ended
    std::string result;  // relative to the tree; "-" for Escape
  };
  const Case cases[] = {
      {"a click chooses the line, Enter opens it", {Click(11, 35)}, "Zeta", "Zeta"},
      {"the row's last column", {Click(12, 49)}, "a.txt", "a.txt"},
      {"a double click opens a file", {Click(11, 35), Click(11, 40, 1, 2)}, "", "Zeta"},
      {"double clicks into SUB and on its file",
       {Click(10, 30), Click(10, 30, 1, 2), Click(8, 31), Click(8, 31, 1, 2)},
       "",
       "SUB/inner.dat"},
      {"double click on dot-dot and back into SUB",
       {Click(10, 30), Click(10, 30, 1, 2), Click(7, 30), Click(7, 30, 1, 2), Click(10, 30)},
       "SUB",
       "SUB/inner.dat"},
      {"the second click of a double click on another line only moves the bar",
       {Click(11, 35, 1, 2)},
       "Zeta",
       "Zeta"},
      {"beside the list, on blank rows, another button",
       {Click(11, 29), Click(11, 50), Click(5, 35), Click(21, 35), Click(15, 35), Click(11, 35, 3)},
       ".",
       "."},
      {"wheel down", {Wheel(A::kWheelDown, 12, 40)}, "PROGRAMS.OLD", "PROGRAMS.OLD/run.exe"},
      {"wheel down to the end", std::vector<Key>(4, Wheel(A::kWheelDown, 12, 40)), "link-to-a",
       "link-to-a"},
      {"wheel up at the top", {Wheel(A::kWheelUp, 12, 40)}, ".", "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Request r;
    r.hc.device->Keys(c.keys);
    if (!c.bar.empty()) {
      r.hc.device->Snap();
      // Enter on the bar: a directory is entered, then its first file chosen.
      r.hc.device->Keys({keys::Char('\r')});
      if (c.bar == "PROGRAMS.OLD") r.hc.device->Keys({keys::kDown, keys::kDown, keys::Char('\r')});
      if (c.bar == "SUB") r.hc.device->Keys({keys::kDown, keys::kDown, keys::Char('\r')});
      if (c.bar == ".") r.hc.device->Keys({keys::kEscape});
    }
    const std::string got = r.Run(t.dir.Path());
    if (!c.bar.empty()) {
      EXPECT_EQ(r.Bar(0), c.bar);
    }
    EXPECT_EQ(got, c.result == "." ? "" : t.dir / c.result);
  }
}

TEST(FileRequest, AnUnreadableDirectoryIsAFailure) {
  Request r;
  r.startDir = "/nonexistent-vantrel-dir";
  EXPECT_THROW(r.Run("/"), textkit::Failure);
}

}  // namespace
