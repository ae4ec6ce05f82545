// The terminal device's work that needs no screen: the printer, other
// programs, the date. The full screen is tested for real in tests/terminal.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "files.hpp"
#include "tempdir.hpp"
#include "textkit/cp437text.hpp"
#include "textkit/failure.hpp"
#include "textkit/terminal.hpp"

namespace textkit {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) { return kvtest::ReadText(p.string()); }

class TerminalDeviceTest : public testing::Test {
 protected:
  void SetUp() override {
    const char* path = std::getenv("PATH");
    oldPath_ = path ? path : "";
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  // A stand-in for lp that keeps its input and its arguments.
  void FakeLp(int exitCode) {
    const fs::path lp = dir_ / "lp";
    std::ofstream(lp) << "#!/bin/sh\necho \"$@\" > '" << (dir_ / "lp.args").string()
                      << "'\ncat >> '" << (dir_ / "lp.out").string() << "'\nexit " << exitCode
                      << "\n";
    fs::permissions(lp, fs::perms::owner_all);
    setenv("PATH", (dir_.string() + ":/usr/bin:/bin").c_str(), 1);
  }
  kvtest::ScratchDir scratch_{"kvterm"};
  fs::path dir_{scratch_.Path()};
  std::string oldPath_;
};

TEST_F(TerminalDeviceTest, PrinterFileGetsCp437LinesWithCrLfAndFormFeed) {
  const fs::path out = dir_ / "printer";
  auto con = MakeTerminalConsole({}, TerminalOptions{out.string()});
  con->PrinterWriteLine("Grüße"_cp);
  con->PrinterWriteLine("");
  con->PrinterFormFeed();
  con->PrinterWriteLine("2");
  EXPECT_EQ(ReadAll(out), "Grüße\r\n\r\n\f2\r\n"_cp);
}

TEST_F(TerminalDeviceTest, UnwritablePrinterIsAPrinterFailure) {
  auto con = MakeTerminalConsole({}, TerminalOptions{(dir_ / "no" / "such" / "dev").string()});
  try {
    con->PrinterWriteLine("x");
    FAIL() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 57);
  }
}

TEST_F(TerminalDeviceTest, DefaultQueueGetsOneJobThroughLp) {
  FakeLp(0);
  auto con = MakeTerminalConsole({});
  con->PrinterWriteLine("Grüße"_cp);
  con->PrinterWriteLine("Zeile 2");
  EXPECT_FALSE(fs::exists(dir_ / "lp.out"));  // collected until the page ends
  con->PrinterFormFeed();
  EXPECT_EQ(ReadAll(dir_ / "lp.out"), "Grüße\nZeile 2\n\f");
  EXPECT_EQ(ReadAll(dir_ / "lp.args"), "-s\n");
  // Lines without a form feed still go out at the end.
  con->PrinterWriteLine("Rest");
  con->Finish();
  EXPECT_EQ(ReadAll(dir_ / "lp.out"), "Grüße\nZeile 2\n\fRest\n");
}

TEST_F(TerminalDeviceTest, MissingOrRefusingLpIsAPrinterFailure) {
  setenv("PATH", dir_.c_str(), 1);  // no lp here
  auto con = MakeTerminalConsole({});
  try {
    con->PrinterWriteLine("x");
    FAIL() << "no failure without lp";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 57);
  }
  FakeLp(1);
  con->PrinterWriteLine("x");
  try {
    con->PrinterFormFeed();
    FAIL() << "no failure for a refused job";
  } catch (const Failure& f) {
    EXPECT_EQ(f.code, 57);
  }
}

TEST_F(TerminalDeviceTest, RunCommandRunsWithoutAShellAndGivesTheExitStatus) {
  auto con = MakeTerminalConsole({});
  const fs::path mark = dir_ / "a;b $x";
  // The argument reaches the program as it is: no shell splits or expands it.
  EXPECT_EQ(con->RunCommand("touch", {mark.string()}), 0);
  EXPECT_TRUE(fs::exists(mark));
  EXPECT_EQ(con->RunCommand("sh", {"-c", "exit 3"}), 3);
  EXPECT_EQ(con->RunCommand("kv-no-such-program", {}), 127);
  EXPECT_EQ(con->RunCommand("sh", {"-c", "kill -TERM $$"}), 128 + 15);
}

TEST_F(TerminalDeviceTest, TodayIsTheLocalDate) {
  auto con = MakeTerminalConsole({});
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char expected[16];
  std::strftime(expected, sizeof expected, "%m-%d-%Y", &local);
  EXPECT_EQ(con->Today(), expected);
  EXPECT_FALSE(TerminationRequested());
}

}  // namespace
}  // namespace textkit
