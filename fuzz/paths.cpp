// Fuzz target: the editor's path rules on made-up names. The input is split
// at zero bytes: a name as the command line gives it, a current directory,
// up to eight names of files and directories that are made in a private
// directory (the first byte of each says which), and the keys for the file
// requester there. Checked: the full path against a plain resolution of the
// text, the backup name beside its file, the shown names free of control
// characters, the file test's pattern match, the requester's listing and
// that what it returns is one of the files it listed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "fuzz_support.hpp"
#include "textkit/cp437.hpp"
#include "textkit/exist.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"
#include "textkit/katpsp.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/filereq.hpp"
#include "vantrel/fileselect.hpp"
#include "vantrel/names.hpp"

namespace {

namespace k = textkit::keys;

std::vector<std::string> Fields(std::string_view text) {
  std::vector<std::string> out;
  for (;;) {
    const std::size_t zero = text.find('\0');
    out.emplace_back(text.substr(0, zero));
    if (zero == std::string_view::npos) return out;
    text.remove_prefix(zero + 1);
  }
}

// The absolute form of name against cwd, "." and ".." taken from the text:
// false when it climbs above the root. The last piece is kept as it stands.
bool Resolve(const std::string& name, const std::string& cwd, std::string& out) {
  std::vector<std::string> stack;
  const auto push = [&](std::string_view dirs) {
    std::size_t from = 0;
    for (std::size_t at; (at = dirs.find('/', from)) != std::string_view::npos; from = at + 1) {
      const std::string piece(dirs.substr(from, at - from));
      if (piece.empty() || piece == ".") continue;
      if (piece == "..") {
        if (stack.empty()) return false;
        stack.pop_back();
      } else {
        stack.push_back(piece);
      }
    }
    return true;
  };
  if (!name.starts_with("/")) push(cwd + "/");
  const std::size_t slash = name.rfind('/');
  if (slash != std::string::npos && !push(name.substr(0, slash + 1))) return false;
  out.clear();
  for (const auto& s : stack) out += "/" + s;
  out += "/" + (slash == std::string::npos ? name : name.substr(slash + 1));
  return true;
}

// A current directory as the system gives one: absolute, no "." or "..".
std::string Directory(const std::string& text) {
  std::string dir;
  std::size_t from = 0;
  const std::string t = text + "/";
  for (std::size_t at; (at = t.find('/', from)) != std::string::npos; from = at + 1) {
    const std::string piece = t.substr(from, at - from);
    if (!piece.empty() && piece != "." && piece != "..") dir += "/" + piece;
  }
  return dir.empty() ? "/" : dir;
}

// What a shown name sends to the terminal: its CP437 glyphs in UTF-8 (codes
// 1-31 are glyphs such as the pilcrow, not controls).
bool Printable(const std::string& cp437) { return kvfuzz::PlainText(textkit::Cp437ToUtf8(cp437)); }

bool PlainAscii(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= 32 && c < 127; });
}

void CheckFullPath(const std::string& name, const std::string& cwd) {
  std::string want;
  const bool resolvable = Resolve(name, cwd, want);
  try {
    const std::string full = vantrel::FullPath(name, cwd);
    KV_REQUIRE(resolvable && full == want, full + " for " + name + " in " + cwd);
  } catch (const textkit::Failure& f) {
    KV_REQUIRE(!resolvable && f.code == vantrel::kErrorAboveRoot,
               std::string(f.what()) + " for " + name + " in " + cwd);
  }
}

void CheckBackupPath(const std::string& path) {
  const std::string backup = vantrel::BackupPath(path);
  KV_REQUIRE(backup.ends_with("BAK"), backup);
  KV_REQUIRE(textkit::DirectoryOf(backup) == textkit::DirectoryOf(path),
             backup + " is not beside " + path);
  KV_REQUIRE(backup != path || path.ends_with(".BAK"), backup);
}

// * and ? as a shell matches them: a leading "." only by a "." of its own.
// Row by row over the name, so that many stars cost no more than one.
bool Matches(std::string_view pattern, std::string_view name) {
  if (!name.empty() && name[0] == '.' && (pattern.empty() || pattern[0] != '.')) return false;
  // done[j]: the pattern's first j characters match the name so far.
  std::vector<bool> done(pattern.size() + 1, false);
  done[0] = true;
  for (std::size_t j = 0; j < pattern.size() && pattern[j] == '*'; ++j) done[j + 1] = true;
  for (const char c : name) {
    std::vector<bool> next(pattern.size() + 1, false);
    for (std::size_t j = 0; j < pattern.size(); ++j) {
      if (pattern[j] == '*')
        next[j + 1] = next[j] || done[j + 1] || done[j];
      else
        next[j + 1] = done[j] && (pattern[j] == '?' || pattern[j] == c);
    }
    done = std::move(next);
  }
  return done[pattern.size()];
}

struct Made {
  std::string name;
  bool directory;
};

// Makes the entries in an empty dir; those that cannot be made are left out.
std::vector<Made> MakeEntries(const std::string& dir, const std::vector<std::string>& fields) {
  std::vector<Made> made;
  for (const std::string& f : fields) {
    if (f.empty()) continue;
    const bool directory = (f[0] & 1) != 0;
    std::string name = f.substr(1, 255);
    std::replace(name.begin(), name.end(), '/', '_');
    if (name.empty() || name == "." || name == "..") continue;
    const std::string path = dir + "/" + name;
    if (directory) {
      if (::mkdir(path.c_str(), 0700) != 0) continue;
    } else {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      ::close(fd);
    }
    made.push_back({name, directory});
  }
  return made;
}

void CheckListing(const std::string& dir, const std::vector<Made>& made) {
  std::vector<std::string> dirs{"/.", "/.."};
  std::vector<std::string> files;
  std::vector<std::string> want;
  for (const Made& m : made)
    if (m.name[0] != '.') (m.directory ? dirs : files).push_back(m.name);
  std::sort(dirs.begin() + 2, dirs.end());
  std::sort(files.begin(), files.end());
  for (const auto& d : dirs) want.push_back(d[0] == '/' ? d.substr(1) : d + "/");
  for (const auto& f : files) want.push_back(f);
  std::vector<std::string> got;
  for (const vantrel::RequestEntry& e : vantrel::ListDirectory(dir)) {
    got.push_back(e.name == "." || e.name == ".." ? e.name : e.name + (e.directory ? "/" : ""));
    const std::string text = vantrel::EntryText(e);
    KV_REQUIRE(text.size() == 20 && Printable(text), "entry text for " + e.name);
  }
  KV_REQUIRE(got == want, std::to_string(got.size()) + " entries listed, " +
                              std::to_string(want.size()) + " made");
}

void CheckFileExists(const std::string& dir, const std::vector<Made>& made, std::string pattern) {
  std::replace(pattern.begin(), pattern.end(), '/', '_');
  const bool wild = pattern.find_first_of("*?") != std::string::npos;
  bool want = false;
  for (const Made& m : made)
    if (!m.directory && (wild ? Matches(pattern, m.name) : pattern == m.name)) want = true;
  KV_REQUIRE(textkit::FileExists(dir + "/" + pattern) == want, "pattern " + pattern);
}

void CheckRequester(const std::string& dir, const std::vector<Made>& made,
                    const std::string& keyBytes) {
  static const textkit::Key kKeys[] = {k::kUp,    k::kDown,     k::kPgUp, k::kPgDn,
                                       k::kEnter, k::Char(' '), k::kEnd,  k::Char('x')};
  auto hc = textkit::MakeHeadless({}, 50);
  hc.device->keepPicture = false;  // nobody reads the last screen here
  std::vector<textkit::Key> keys;
  for (std::size_t i = 0; i < std::min<std::size_t>(keyBytes.size(), 16); ++i)
    keys.push_back(kKeys[static_cast<unsigned char>(keyBytes[i]) % 8]);
  hc.device->Keys(keys);
  hc.device->escapesAfterScript = 4;
  const std::string chosen = vantrel::FileRequest(*hc.console, dir, 6, 30, 15, 31, 63);
  KV_REQUIRE(kvfuzz::PrintableScreen(hc.console->Model()), "a control character on the screen");
  if (chosen.empty() || !chosen.starts_with(dir + "/")) return;
  const std::string name = chosen.substr(dir.size() + 1);
  const bool listed = std::any_of(made.begin(), made.end(), [&](const Made& m) {
    return !m.directory && m.name == name && m.name[0] != '.';
  });
  KV_REQUIRE(listed, "chose " + chosen);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> fields =
      Fields(std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string& name = fields[0];
  const std::string cwd = Directory(fields.size() > 1 ? fields[1] : "");

  CheckFullPath(name, cwd);
  CheckBackupPath(name);
  std::string full;
  if (Resolve(name, cwd, full)) CheckBackupPath(full);
  const std::string shown = vantrel::DisplayName(name);
  KV_REQUIRE(Printable(shown) && shown.size() <= name.size(), "shown name " + shown);
  KV_REQUIRE(!PlainAscii(name) || shown == name, "shown name " + shown);

  // The directory walk, in a private directory emptied for every input. It
  // lies eight levels deep, and the requester gets at most 16 keys: a walk
  // up with "..", two keys a level, never leaves the scratch directory.
  const std::string dir = kvfuzz::Scratch() + "/up/up/up/up/up/up/up/up/walk";
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(textkit::DirectoryOf(dir), ec);
  if (::mkdir(dir.c_str(), 0700) != 0) kvfuzz::Broken("mkdir", dir);
  std::vector<std::string> entries;
  for (std::size_t i = 2; i < fields.size() && i < 10; ++i) entries.push_back(fields[i]);
  const std::vector<Made> made = MakeEntries(dir, entries);
  CheckListing(dir, made);
  CheckFileExists(dir, made, name);
  CheckRequester(dir, made, fields.size() > 10 ? fields[10] : std::string());
  return 0;
}
