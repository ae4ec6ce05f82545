// Fixtures of the editor's tests: files of pattern bytes, a small
// VANTREL.DAT built in-process, and an editor run on the headless console.
// Directories, whole files and screen cells come from tests/support.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "files.hpp"
#include "kvdata/images.hpp"
#include "screenread.hpp"
#include "tempdir.hpp"
#include "textkit/headless.hpp"
#include "vantrel/state.hpp"

namespace vtest {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed = 1);

// Resource sources with recognisable texts: "KOPFBILD" in the header image,
// "ABSCHIEDSBILD" in the exit image, and help pages with a few lines.
kvdata::ResourceSources TestResources();
void WriteResourceFile(const std::string& dir,
                       const kvdata::ResourceSources& src = TestResources());

// One editor run on a 43-row headless console, with VANTREL.DAT in its own
// temporary program directory.
struct Session {
  explicit Session(std::vector<std::string> args, int terminalRows = 43);
  textkit::HeadlessDevice& Dev() { return *hc.device; }
  textkit::Console& Con() { return *hc.console; }
  // Runs the editor; VantrelMain finishes the console (picture recorded).
  int Run();
  // Text of row (1-based) in snapshot i.
  std::string Row(std::size_t snap, int row) const;
  textkit::Cell At(std::size_t snap, int row, int col) const;

  kvtest::ScratchDir prog;
  textkit::HeadlessConsole hc;
  vantrel::Settings settings;
};

// One editor run on a file of these bytes in a fresh directory.
struct FileRun {
  explicit FileRun(const std::vector<std::uint8_t>& bytes, std::string name = "f.bin");
  textkit::HeadlessDevice& Dev() { return session.Dev(); }
  const textkit::Snapshot& Snap(std::size_t i) { return Dev().snapshots.at(i); }
  kvtest::ScratchDir dir;
  std::string path;
  Session session;
};

// The editor started on a file f.bin of these bytes and driven pass by
// pass, to look at the file between passes. Extra arguments come after the name.
struct Driver {
  explicit Driver(const std::vector<std::uint8_t>& bytes, std::vector<std::string> extra = {});
  // One pass of the key loop on this key; throws when the loop ended.
  void Pass(const textkit::Key& k);
  std::string Path() const { return dir / "f.bin"; }
  std::vector<std::uint8_t> File() const { return kvtest::ReadBytes(Path()); }
  kvtest::ScratchDir dir;
  Session session;
  std::unique_ptr<vantrel::Editor> ed;
};

// Runs body in a child process (for what must not touch the test process:
// another user, a mount namespace, a kill) and gives back what it returned:
// "" for success, else what went wrong; a child that died says so.
std::string InChild(const std::function<std::string()>& body);
// A directory of its own on a small file system (a tmpfs of 256 KiB in a
// mount namespace of a child process), for the cases of a full disk. The
// body runs in the child and returns "" or what went wrong; "skip: ..."
// where no tmpfs can be mounted.
std::string InSmallFileSystem(const std::function<std::string(const std::string& dir)>& body);
// Fills the file system of path until nothing more fits.
void FillUp(const std::string& path);
// Fails the test with the child's answer; an answer "skip: ..." skips it.
#define VTEST_CHILD_RESULT(result)                                \
  do {                                                            \
    const std::string r_ = (result);                              \
    if (r_.rfind("skip: ", 0) == 0) GTEST_SKIP() << r_.substr(6); \
    EXPECT_EQ(r_, "");                                            \
  } while (0)
// A check inside such a body: returns what failed.
#define VTEST_CHECK(cond)                                \
  do {                                                   \
    if (!(cond)) return std::string("failed: ") + #cond; \
  } while (0)

// Key scripts: each character of s as a key, n times one key, lists joined.
std::vector<textkit::Key> Chars(const std::string& s);
std::vector<textkit::Key> Times(int n, const textkit::Key& k);
std::vector<textkit::Key> Join(std::initializer_list<std::vector<textkit::Key>> parts);
// F4, the text typed into the go-to field, Enter.
std::vector<textkit::Key> GoTo(const std::string& text);

// A key script on a file of `size` pattern bytes, and what the cursor shows
// afterwards.
struct MoveCase {
  const char* what;
  std::size_t size;
  std::vector<textkit::Key> keys;
  std::int64_t offset;  // status line
  int col;              // text cursor column
  int row;
  std::string firstLine;  // offset of window line 0
};

// The cursor offset that the status line of a snapshot shows.
std::int64_t StatusOffset(const textkit::Snapshot& s);

// Window line (0-26) of a snapshot, columns 3-79, as UTF-8.
std::string WindowRow(const textkit::Snapshot& s, int line);

// Puts one byte into a file at offset, in place, as another program would.
void PokeByte(const std::string& path, std::int64_t offset, std::uint8_t value);

}  // namespace vtest
