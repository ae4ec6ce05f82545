// Fixtures of the editor's tests.
#include "fixture.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "textkit/cp437.hpp"
#include "vantrel/editor.hpp"

namespace vtest {

std::vector<std::uint8_t> Pattern(std::size_t size, std::uint32_t seed) {
  std::vector<std::uint8_t> v(size);
  // Unsigned arithmetic wraps at 2^32, so one size and seed give the same bytes again, and tests
  // can rebuild what they expect. With seed 0, x starts at 1 and the first byte is bits 16-23 of
  // 1103527590, which is 198.
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

namespace {
void PutText(std::vector<std::uint8_t>& cells, int row, int col, const std::string& text,
             std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Rows and columns count from 1, and a cell is a character byte and an attribute byte: row 5,
    // column 30 starts at 2 * (4 * 80 + 29) = 698. The caller keeps the text inside the image.
    const std::size_t at = 2 * (static_cast<std::size_t>((row - 1) * 80 + col - 1) + i);
    cells[at] = static_cast<std::uint8_t>(text[i]);
    cells[at + 1] = attr;
  }
}

std::string HelpPage(const std::vector<std::string>& lines) {
  std::string page;
  for (std::size_t i = 0; i < 20; ++i) {
    std::string l = i < lines.size() ? lines[i] : "";
    // Pads short lines and cuts long ones, so a page is 20 * 64 = 1280 characters without line
    // ends.
    l.resize(64, ' ');
    page += l;
  }
  return page;
}
}  // namespace

kvdata::ResourceSources TestResources() {
  kvdata::ResourceSources s = kvdata::MinimalResourceSources();
  PutText(s.header, 5, 30, "KOPFBILD", 0x71);
  PutText(s.exit, 1, 1, "ABSCHIEDSBILD", 0x0E);
  PutText(s.exit, 23, 1, "Ende", 0x07);
  s.help[0] = HelpPage({"Hilfe eins", "Zeile 2", "", "Zeile 4", "", "", "Zeile 7"});
  s.help[1] = HelpPage({"Suchhilfe"});
  return s;
}

void WriteResourceFile(const std::string& dir, const kvdata::ResourceSources& src) {
  kvdata::WriteFileAtomically(dir + "/VANTREL.DAT", kvdata::BuildResourceFile(src));
}

Session::Session(std::vector<std::string> args, int terminalRows)
    : hc(textkit::MakeHeadless(std::move(args), terminalRows)) {
  WriteResourceFile(prog.Path());
  settings.progDir = prog.Path() + "/";
  settings.freeSpace = std::uint64_t{1} << 40;
  // The pause after "no backup" would take the script's first key; the
  // tests of that pause set it again.
  settings.backupNoticeHold = std::chrono::milliseconds(0);
  // The same backup box on every file system: a copy, never a clone.
  settings.cloneBackup = false;
}

int Session::Run() { return vantrel::VantrelMain(Con(), settings); }

std::string Session::Row(std::size_t snap, int row) const {
  return hc.device->snapshots.at(snap).text.at(static_cast<std::size_t>(row - 1));
}

textkit::Cell Session::At(std::size_t snap, int row, int col) const {
  return kvtest::CellAt(hc.device->snapshots.at(snap).model, row, col);
}

std::string WindowRow(const textkit::Snapshot& s, int line) {
  return textkit::Cp437ToUtf8(kvtest::Cells(s.model, 14 + line, 3, 77));
}

FileRun::FileRun(const std::vector<std::uint8_t>& bytes, std::string name)
    : path(dir / name), session({path}) {
  kvtest::WriteBytes(path, bytes);
}

namespace {
std::vector<std::string> WithExtra(std::string path, std::vector<std::string> extra) {
  extra.insert(extra.begin(), std::move(path));
  return extra;
}
}  // namespace

Driver::Driver(const std::vector<std::uint8_t>& bytes, std::vector<std::string> extra)
    : session(WithExtra(dir / "f.bin", std::move(extra))) {
  kvtest::WriteBytes(Path(), bytes);
  ed = std::make_unique<vantrel::Editor>(session.Con(), session.settings);
  vantrel::StartUp(*ed);
}

void Driver::Pass(const textkit::Key& k) {
  session.Dev().Keys({k});
  if (!vantrel::RunPass(*ed)) throw std::runtime_error("the key loop ended");
}

void PokeByte(const std::string& path, std::int64_t offset, std::uint8_t value) {
  const int fd = open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, &value, 1, offset), 1);
  close(fd);
}

std::string InChild(const std::function<std::string()>& body) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(pipefd[0]);
    std::string result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    } catch (...) {
      result = "an exception";
    }
    for (std::size_t at = 0; at < result.size();) {
      const ssize_t n = write(pipefd[1], result.data() + at, result.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipefd[1]);
  std::string result;
  char buf[512];
  for (ssize_t n; (n = read(pipefd[0], buf, sizeof buf)) > 0;)
    result.append(buf, static_cast<std::size_t>(n));
  close(pipefd[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child died (status " + std::to_string(status) + "): " + result;
  return result;
}

std::vector<textkit::Key> Chars(const std::string& s) {
  std::vector<textkit::Key> out;
  for (const char c : s) out.push_back(textkit::keys::Char(c));
  return out;
}

std::vector<textkit::Key> Times(int n, const textkit::Key& k) {
  return std::vector<textkit::Key>(static_cast<std::size_t>(n), k);
}

std::vector<textkit::Key> Join(std::initializer_list<std::vector<textkit::Key>> parts) {
  std::vector<textkit::Key> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<textkit::Key> GoTo(const std::string& text) {
  return Join({{textkit::keys::kF4}, Chars(text), {textkit::keys::kEnter}});
}

std::int64_t StatusOffset(const textkit::Snapshot& s) {
  // Index 42 is row 43, the last of the default screen. stoll skips the blanks after a label and
  // stops before the bracket: segment 1 and position 4464 give 65536 + 4464 = 70000.
  const std::string& row = s.text.at(42);
  const auto seg = std::stoll(row.substr(row.find("Segment:") + 8));
  const auto pos = std::stoll(row.substr(row.find("Position:") + 9));
  return seg * 65536 + pos;
}

std::string InSmallFileSystem(const std::function<std::string(const std::string& dir)>& body) {
  kvtest::ScratchDir outer;
  return InChild([&]() -> std::string {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    bool ready = unshare(uid == 0 ? CLONE_NEWNS : CLONE_NEWNS | CLONE_NEWUSER) == 0;
    if (ready && uid != 0) {
      kvtest::WriteText("/proc/self/setgroups", "deny");
      kvtest::WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      kvtest::WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    ready = ready && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            mount("kvtest", outer.Path().c_str(), "tmpfs", 0, "size=256k") == 0;
    if (!ready)
      return "skip: no tmpfs can be mounted here (" + std::string(std::strerror(errno)) + ")";
    std::string result = body(outer.Path());
    umount2(outer.Path().c_str(), MNT_DETACH);
    return result;
  });
}

void FillUp(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::vector<char> block(4096, 'f');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  close(fd);
}

}  // namespace vtest
