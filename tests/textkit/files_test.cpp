// Own path, the file-existence test, CheckFile, MemCopy, owned descriptors
// and the whole-file replace on real files.
#include "files.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "modes.hpp"
#include "tempdir.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/fileio.hpp"
#include "textkit/headless.hpp"
#include "textkit/katpsp.hpp"
#include "textkit/memcopy.hpp"

namespace fs = std::filesystem;

namespace textkit {
namespace {

// Each test in a private directory that is the current one meanwhile.
class InScratchDir : public ::testing::Test {
 protected:
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  kvtest::ScratchDir scratch_{"textkit"};
  fs::path dir_{scratch_.Path()};
  kvtest::ChangeDir into_{scratch_.Path()};
};

TEST(OwnPath, IsTheRunningExecutable) {
  const std::string p = OwnPath();
  ASSERT_FALSE(p.empty());
  EXPECT_EQ(p.front(), '/');
  EXPECT_NE(p.find("textkit_tests"), std::string::npos);
  EXPECT_EQ(DirectoryOf("/a/b/KARVELLO"), "/a/b/");
  EXPECT_EQ(DirectoryOf(kNoPath), "");
}

TEST_F(InScratchDir, FileExistsFindsRegularFilesOnly) {
  Touch("GAME.DAT");
  Touch(".hidden");
  fs::create_directory(dir_ / "SUB");
  fs::create_directory(dir_ / "[x]");
  Touch("[x]/in.txt");
  mkfifo((dir_ / "pipe").c_str(), 0600);
  struct Case {
    std::string name;
    bool found;
  } cases[] = {
      {"GAME.DAT", true},
      {"game.dat", false},
      {"SUB", false},
      {"*.DAT", true},
      {"G?ME.*", true},
      {"*.TXT", false},
      {".hidden", true},
      {"*hidden", false},
      {".h*", true},
      {"pipe", false},
      {"", false},
      {"NOPE/x", false},
      {(dir_ / "GAME.DAT").string(), true},
      {"[x]/in.txt", true},
      {"[x]/*.txt", true},
      {"/nonexistent-drive/*", false},
  };
  for (const auto& c : cases) EXPECT_EQ(FileExists(c.name), c.found) << c.name;
}

TEST_F(InScratchDir, CheckFileReportsWritesTheMarkerAndEnds) {
  Touch("HERE.DAT");
  {
    auto h = MakeHeadless();
    EXPECT_NO_THROW(CheckFile(*h.console, "HERE.DAT", kCheckReport));
    EXPECT_FALSE(h.device->started);
  }
  for (int flags : {0, 2, 3}) {
    fs::remove(dir_ / "quit.now");
    auto h = MakeHeadless();
    try {
      CheckFile(*h.console, "MISSING.DAT", flags);
      ADD_FAILURE() << flags;
    } catch (const ProgramEnd&) {
    }
    EXPECT_EQ(fs::exists(dir_ / "quit.now"), (flags & 1) != 0) << flags;
    const auto& m = h.console->Model();
    if (flags & 2) {
      EXPECT_EQ(RowText(m, 0, 1).substr(0, 27), "File MISSING.DAT not found!");
      EXPECT_EQ(m.At(0, 1, 1).attr, MakeAttr(12, 0));
    } else {
      EXPECT_FALSE(h.device->started);
    }
  }
}

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

TEST_F(InScratchDir, UniqueFdHasOneOwnerAndClosesOnce) {
  const auto openOne = [this] { return open((dir_ / "f").c_str(), O_RDONLY | O_CREAT, 0600); };
  UniqueFd a(openOne());
  const int first = a.get();
  ASSERT_TRUE(a);
  UniqueFd b(std::move(a));
  EXPECT_FALSE(a);
  EXPECT_EQ(b.get(), first);
  {
    UniqueFd c(openOne());
    const int second = c.get();
    c = std::move(b);  // the descriptor c held goes
    EXPECT_FALSE(IsOpen(second));
    EXPECT_EQ(c.get(), first);
  }
  EXPECT_FALSE(IsOpen(first));  // closed with its last owner

  UniqueFd d(openOne());
  const int raw = d.release();
  EXPECT_FALSE(d);
  EXPECT_TRUE(IsOpen(raw));
  d.reset(raw);
  EXPECT_EQ(d.Close(), 0);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(d.Close(), 0);  // nothing held, nothing to report

  // A close error reaches the caller: here the descriptor was closed behind
  // the owner's back.
  UniqueFd e(openOne());
  ::close(e.get());
  EXPECT_EQ(e.Close(), EBADF);
  EXPECT_FALSE(e);
}

// The directory's entries but one, sorted.
std::vector<std::string> EntriesBut(const fs::path& dir, const std::string& but) {
  std::vector<std::string> names = kvtest::NamesIn(dir.string());
  std::erase(names, but);
  return names;
}

std::string Contents(const fs::path& p) { return kvtest::ReadText(p.string()); }

TEST_F(InScratchDir, ReplaceFileWritesWholeWithTheModeAskedOrLeavesAllAsItWas) {
  enum class Before { kNothing, kFile0640, kLinkToOther, kDirectory };
  struct Case {
    const char* what;
    Before before;
    std::optional<mode_t> mode;
    mode_t umask;
    bool readOnlyDir;
    int err;
    bool tempMade;
    mode_t modeAfter;  // of a replaced file
  } cases[] = {
      {"new file, umask 022", Before::kNothing, std::nullopt, 022, false, 0, true, 0644},
      {"new file, umask 077", Before::kNothing, std::nullopt, 077, false, 0, true, 0600},
      {"old file, umask mode", Before::kFile0640, std::nullopt, 022, false, 0, true, 0644},
      {"old file, its own mode kept", Before::kFile0640, 0640, 022, false, 0, true, 0640},
      {"odd mode despite the umask", Before::kNothing, 0604, 077, false, 0, true, 0604},
      {"a link is replaced, not followed", Before::kLinkToOther, std::nullopt, 022, false, 0, true,
       0644},
      {"read-only directory", Before::kFile0640, std::nullopt, 022, true, EACCES, false, 0},
      {"a directory in the way", Before::kDirectory, std::nullopt, 022, false, EISDIR, true, 0},
  };
  const fs::path target = dir_ / "LIST";
  const fs::path other = dir_ / "OTHER";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(target);
    std::ofstream(other) << "other";
    switch (c.before) {
      case Before::kNothing:
        break;
      case Before::kFile0640:
        std::ofstream(target) << "old contents";
        fs::permissions(target, static_cast<fs::perms>(0640));
        break;
      case Before::kLinkToOther:
        fs::create_symlink(other, target);
        break;
      case Before::kDirectory:
        fs::create_directory(target);
        std::ofstream(target / "inside") << "x";
        break;
    }
    const std::vector<std::string> othersBefore = EntriesBut(dir_, "LIST");
    const std::string oldContents = c.before == Before::kFile0640 ? Contents(target) : "";
    const mode_t oldMask = ::umask(c.umask);
    ReplaceResult r;
    {
      std::optional<kvtest::ReadOnlyDir> ro;
      if (c.readOnlyDir) ro.emplace(dir_.string());
      r = ReplaceFile(target.string(), std::string("new\0bytes", 9), c.mode);
    }
    ::umask(oldMask);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.tempMade, c.tempMade);
    // No temporary file stays behind, whatever happened.
    EXPECT_EQ(EntriesBut(dir_, "LIST"), othersBefore);
    EXPECT_EQ(Contents(other), "other");
    if (c.err == 0) {
      struct stat st {};
      ASSERT_EQ(lstat(target.c_str(), &st), 0);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_mode & 07777, c.modeAfter);
      EXPECT_EQ(Contents(target), std::string("new\0bytes", 9));
    } else if (c.before == Before::kFile0640) {
      EXPECT_EQ(Contents(target), oldContents);
      EXPECT_EQ(fs::status(target).permissions(), static_cast<fs::perms>(0640));
    } else {
      EXPECT_TRUE(fs::is_directory(target));
    }
  }
}

TEST(MemCopy, CopiesThroughAScratchBufferAndRefusesALongerDestination) {
  std::uint8_t buf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MemCopy(buf, 6, buf + 2, 6);  // overlapping
  EXPECT_EQ(std::vector<std::uint8_t>(buf, buf + 8),
            (std::vector<std::uint8_t>{1, 2, 1, 2, 3, 4, 5, 6}));
  std::uint8_t dest[4] = {};
  MemCopy(buf, 8, dest, 3);
  EXPECT_EQ(dest[2], 1);
  EXPECT_EQ(dest[3], 0);
  try {
    MemCopy(buf, 2, dest, 3);
    ADD_FAILURE();
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 5);
  }
}

}  // namespace
}  // namespace textkit
