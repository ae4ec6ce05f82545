// Block devices named on the command line: a loop device over an image file
// opens with the device's size, takes typed bytes, gets no backup (the box
// and F8 say why), and is offered for viewing only while it is mounted.
// Loop devices need root; without them the tests skip and say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/loop.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include "fixture.hpp"
#include "textkit/cp437.hpp"
#include "vantrel/backup.hpp"
#include "vantrel/changes.hpp"
#include "vantrel/fileselect.hpp"

namespace {

namespace fs = std::filesystem;
namespace keys = textkit::keys;
using vtest::Chars;
using vtest::Join;

// A loop device over an image file for one test: detached at its end, and
// by the kernel when its last descriptor closes, should the test die first.
struct LoopDevice {
  explicit LoopDevice(const std::string& image) {
    if (::geteuid() != 0) {
      why = "a loop device needs root";
      return;
    }
    const int ctl = ::open("/dev/loop-control", O_RDWR | O_CLOEXEC);
    if (ctl < 0) {
      why = std::string("no /dev/loop-control: ") + std::strerror(errno);
      return;
    }
    const int backing = ::open(image.c_str(), O_RDWR | O_CLOEXEC);
    // Another program may take the free device first: then the next one.
    for (int tries = 0; tries < 20 && fd < 0 && backing >= 0; ++tries) {
      const int n = ::ioctl(ctl, LOOP_CTL_GET_FREE);
      if (n < 0) break;
      const std::string name = "/dev/loop" + std::to_string(n);
      fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
      loop_config config{};
      config.fd = static_cast<std::uint32_t>(backing);
      config.info.lo_flags = LO_FLAGS_AUTOCLEAR;
      if (fd >= 0 && ::ioctl(fd, LOOP_CONFIGURE, &config) == 0) {
        path = name;
        break;
      }
      why = name + ": " + std::strerror(errno);
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
    if (backing >= 0) ::close(backing);
    ::close(ctl);
  }
  ~LoopDevice() {
    if (fd < 0) return;
    ::ioctl(fd, LOOP_CLR_FD);
    ::close(fd);
  }
  // count bytes of the device from offset, read through the device.
  std::vector<std::uint8_t> Read(std::int64_t offset, std::size_t count) const {
    std::vector<std::uint8_t> out(count);
    const ssize_t got = ::pread(fd, out.data(), count, offset);
    out.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
    return out;
  }
  int fd = -1;
  std::string path;  // empty: none could be made (why says why)
  std::string why;
};

#define NEED_LOOP(loop) \
  if ((loop).path.empty()) GTEST_SKIP() << (loop).why

std::string StatusText(const textkit::Snapshot& s) { return s.text.at(42); }

// Typed bytes reach the device (fsync at the end), the window and the
// offsets come from the device's size, and there is no backup: the box says
// why and what to do instead, F8 says so too, and nothing is made in /dev.
TEST(BlockDevice, OpensTakesTypedBytesAndHasNoBackup) {
  kvtest::ScratchDir dir;
  const std::string image = dir / "disk.img";
  const auto bytes = vtest::Pattern(std::size_t{1} << 20);
  kvtest::WriteBytes(image, bytes);
  const LoopDevice loop(image);
  NEED_LOOP(loop);
  std::set<std::string> before;
  for (const auto& e : fs::directory_iterator("/dev")) before.insert(e.path().filename());
  vtest::Session s({loop.path});
  s.settings.backupNoticeHold = std::chrono::hours(1);  // the box stays until a key
  s.Dev().Snap();
  s.Dev().Keys(Join({{keys::Char(' ')},
                     Chars("ab"),
                     vtest::GoTo("$80000"),
                     Chars("cd"),
                     {keys::kEnd},
                     {keys::kF8}}));
  s.Dev().Snap();
  ASSERT_EQ(s.Run(), 0);
  const auto& box = s.Dev().snapshots.at(0);
  EXPECT_EQ(kvtest::Cells(box, 12, 15, 53).rfind(std::string(vantrel::kDeviceNoBackupMessage), 0),
            0u)
      << kvtest::Cells(box, 12, 15, 53);
  EXPECT_EQ(kvtest::Cells(box, 13, 15, 53).rfind(std::string(vantrel::kDeviceNoBackupHint), 0), 0u);
  const auto& end = s.Dev().snapshots.at(1);
  EXPECT_EQ(textkit::Utf8ToCp437(StatusText(end))
                .rfind(vantrel::NoBackupNote(vantrel::BackupState::kDevice), 0),
            0u)
      << StatusText(end);
  // End went to the device's last byte: its line is the window's last.
  EXPECT_EQ(vtest::WindowRow(end, 26).substr(0, 9), "000F:FFF0");
  auto want = bytes;
  want[0] = 0xAB;
  want[0x80000] = 0xCD;
  EXPECT_EQ(loop.Read(0, bytes.size()), want);
  std::set<std::string> after;
  for (const auto& e : fs::directory_iterator("/dev")) after.insert(e.path().filename());
  for (const std::string& name : after)
    EXPECT_TRUE(before.count(name) || name.find("BAK") == std::string::npos) << name;
}

// While the device is mounted it cannot be had for writing: the box offers
// viewing (Enter), typed keys then beep, and the device keeps its bytes.
// The mount lives in the test's own mount namespace, in a child.
TEST(BlockDevice, AMountedDeviceIsOfferedForViewingOnly) {
  kvtest::ScratchDir dir;
  const std::string image = dir / "disk.img";
  kvtest::WriteBytes(image, std::vector<std::uint8_t>(std::size_t{4} << 20, 0));
  const LoopDevice loop(image);
  NEED_LOOP(loop);
  if (::access("/usr/sbin/mkfs.ext2", X_OK) != 0 && ::access("/sbin/mkfs.ext2", X_OK) != 0)
    GTEST_SKIP() << "no mkfs.ext2 to make a file system on the device";
  const std::string mountPoint = dir / "mnt";
  fs::create_directory(mountPoint);
  VTEST_CHILD_RESULT(vtest::InChild([&]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr))
      return std::string("skip: no mount namespace: ") + std::strerror(errno);
    const std::string mkfs = "mkfs.ext2 -q -F " + loop.path + " >/dev/null 2>&1";
    if (std::system(mkfs.c_str()) != 0) return "skip: mkfs.ext2 failed on " + loop.path;
    if (::mount(loop.path.c_str(), mountPoint.c_str(), "ext2", 0, nullptr) != 0)
      return std::string("skip: the device does not mount: ") + std::strerror(errno);
    const std::vector<std::uint8_t> head = loop.Read(0, 65536);
    std::string result;
    {
      vtest::Session s({loop.path});
      s.Dev().Snap();
      s.Dev().Keys({keys::kEnter});
      s.Dev().Snap();
      s.Dev().Keys({keys::Char('4')});
      const int code = s.Run();
      const auto& box = s.Dev().snapshots.at(0);
      const auto& viewing = s.Dev().snapshots.at(1);
      const std::string title = kvtest::Cells(box, 11, 13, 55);
      const std::string note = textkit::Utf8ToCp437(StatusText(viewing));
      if (code != 0)
        result = "exit code " + std::to_string(code);
      else if (title.rfind(std::string(vantrel::kBusyDeviceTitle), 0) != 0)
        result = "no box: " + title;
      else if (note.rfind(vantrel::ReadOnlyNote(vantrel::WriteAccess::kBusy, false), 0) != 0)
        result = "no read-only note: " + note;
      else if (s.Dev().beeps != 1)
        result = "beeps: " + std::to_string(s.Dev().beeps);
    }
    if (result.empty() && loop.Read(0, 65536) != head) result = "the device was written";
    ::umount2(mountPoint.c_str(), 0);
    return result;
  }));
}

}  // namespace
