// Fixtures for the browser's tests.
#include "karvello_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include "karvello/index.hpp"

namespace kvtest {

// The limit holds for the whole process while the object lives. SIGXFSZ is ignored before the
// limit is set, because its default action ends the process; ignored, a write past the limit fails
// with an error that the code under test can handle. Only the soft limit changes: the hard one is
// kept, since without privileges it could not be raised again.
FileSizeLimit::FileSizeLimit(rlim_t max) {
  getrlimit(RLIMIT_FSIZE, &old_);
  oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{max, old_.rlim_max};
  setrlimit(RLIMIT_FSIZE, &limit);
}

// Reverse order: the old limit is back before the signal gets its old handler.
FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &old_);
  std::signal(SIGXFSZ, oldHandler_);
}

// The file name is made of the first eight ASCII letters and digits in capitals: "Burg Drache"
// becomes BURGDRAC.TXT. It need not be unique, as "Spiel 0001" and "Spiel 0002" both give
// SPIEL000.TXT.
kvdata::CheatSource Cheat(const std::string& name, std::vector<int> types, int lines,
                          const std::string& author) {
  kvdata::CheatSource c;
  std::string stem;
  for (char ch : name) {
    if (stem.size() == 8) break;
    if (ch >= 'a' && ch <= 'z') stem.push_back(static_cast<char>(ch - 'a' + 'A'));
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) stem.push_back(ch);
  }
  // A name without any ASCII letter or digit still needs a file name and gets X.TXT.
  c.file = (stem.empty() ? std::string("X") : stem) + ".TXT";
  c.name = name;
  c.author = author;
  c.types = std::move(types);
  c.description = "Beschreibung " + name;
  for (int i = 2; i <= lines; ++i) c.lines.push_back("Zeile " + std::to_string(i));
  return c;
}

// The cheats keep the order in which they are passed; nothing is sorted here.
kvdata::CheatDatabaseSources Sources(std::vector<kvdata::CheatSource> cheats) {
  kvdata::CheatDatabaseSources s = kvdata::MinimalCheatSources();
  s.cheats = std::move(cheats);
  const std::string bye = "Auf Wiedersehen!";
  // The closing screen holds pairs of character and attribute, so character i lies at byte 2 * i
  // with its colour right behind it.
  for (std::size_t i = 0; i < bye.size(); ++i) {
    s.closing[2 * i] = static_cast<std::uint8_t>(bye[i]);
    s.closing[2 * i + 1] = 0x0E;  // yellow on black
  }
  return s;
}

std::string NumberedName(int i) {
  std::string digits = std::to_string(i);
  // 7 becomes "Spiel 0007". The min keeps the unsigned subtraction from wrapping round for numbers
  // of five digits, which then get no zeros.
  return "Spiel " + std::string(4 - std::min<std::size_t>(4, digits.size()), '0') + digits;
}

std::vector<kvdata::CheatSource> NumberedCheats(int n, int lines) {
  std::vector<kvdata::CheatSource> v;
  for (int i = 1; i <= n; ++i) v.push_back(Cheat(NumberedName(i), {1}, lines));
  return v;
}

kvdata::CheatDatabaseSources SixGames() {
  return Sources({Cheat("Aladdin", {1}, 40), Cheat("Alone in the Dark", {2}),
                  Cheat("Another World", {3}), Cheat("Boulder Dash", {4}),
                  Cheat("Bubble Bobble", {2}), Cheat("Zak McKracken", {2})});
}

kvdata::CheatDatabaseSources SixGamesFirstOkInThreeTypes() {
  auto first = Cheat("Aladdin", {1, 2, 7}, 40);
  first.ok = true;
  return Sources({first, Cheat("Alone in the Dark", {2}), Cheat("Another World", {3}),
                  Cheat("Boulder Dash", {4}), Cheat("Bubble Bobble", {2}),
                  Cheat("Zak McKracken", {2})});
}

std::vector<std::uint8_t> Build(const kvdata::CheatDatabaseSources& src) {
  return kvdata::BuildCheatDatabase(src);
}

// Little-endian, whatever the host: 300 is stored as 2C 01 00 00. The detour over unsigned gives
// negative values their two's complement bytes, and at() throws if the offset lies outside the
// file.
void Put32(std::vector<std::uint8_t>& file, std::size_t offset, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) file.at(offset + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void Put16(std::vector<std::uint8_t>& file, std::size_t offset, std::int16_t value) {
  const auto v = static_cast<std::uint16_t>(value);
  file.at(offset) = static_cast<std::uint8_t>(v);
  file.at(offset + 1) = static_cast<std::uint8_t>(v >> 8);
}

std::size_t RecordOffset(const std::vector<std::uint8_t>& file, int k) {
  const auto h = karvello::dbfile::DecodeHeader(file.data());
  // recordBase is a position counted from 1, the result an offset from 0. With a recordBase of
  // 1001 and k = 2 it is 1000 + 256 = 1256.
  return static_cast<std::size_t>(h.recordBase - 1) + 128 * static_cast<std::size_t>(k);
}

// The new text goes to the end of the file and the record is pointed at it, so it may have any
// length and the texts of other records stay where they are. The bytes are stored as passed,
// without encoding.
void ReplaceStoredText(std::vector<std::uint8_t>& file, int k, const std::string& stored) {
  const auto h = karvello::dbfile::DecodeHeader(file.data());
  // Has to be taken before the insert, while the size still tells where the new text begins.
  const auto start = static_cast<std::int32_t>(file.size() + 1);  // 1-based position
  file.insert(file.end(), stored.begin(), stored.end());
  // The record holds the position relative to textBase, counted from 1: with 1000 bytes and a
  // textBase of 601, start is 1001 and 401 is stored.
  Put32(file, RecordOffset(file, k) + 112, start - h.textBase + 1);
  Put32(file, RecordOffset(file, k) + 116, static_cast<std::int32_t>(stored.size()));
}

RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  return o;
}

RunOptions WithRows(int terminalRows) {
  RunOptions o;
  o.terminalRows = terminalRows;
  return o;
}

std::unique_ptr<Run> RunBrowser(const std::string& dir,
                                const std::function<void(textkit::HeadlessDevice&)>& script,
                                const RunOptions& options) {
  auto run = std::make_unique<Run>();
  run->hc = textkit::MakeHeadless(options.args, options.terminalRows);
  if (options.setup) options.setup(*run->hc.device);
  // The script runs to its end before the program starts, so it queues keys and snapshots in
  // advance and cannot react to the screen.
  if (script) script(*run->hc.device);
  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = dir;
  settings.contact = "kontakt@example.org";
  // The names are simply appended, so dir has to end with a path separator.
  settings.spoolFile = dir + "karvello.prt";
  settings.exportFile = dir + "EXPORT.TXT";
  settings.listFile = dir + "KARVELLO.LST";
  // Comes last so that a test can override any of the values above.
  if (options.settings) options.settings(settings);
  run->exitCode = karvello::KarvelloMain(*run->hc.console, settings);
  return run;
}

// Stops after StartUp, without the main loop, so that a test can call the browser's functions
// directly.
std::unique_ptr<Started> StartBrowser(const std::string& dir, std::vector<std::string> args) {
  auto s = std::make_unique<Started>();
  s->hc = textkit::MakeHeadless(std::move(args));
  karvello::Settings settings = karvello::DefaultSettings();
  settings.progDir = dir;
  settings.spoolFile = dir + "karvello.prt";
  settings.exportFile = dir + "EXPORT.TXT";
  settings.listFile = dir + "KARVELLO.LST";
  s->browser = std::make_unique<karvello::Browser>(*s->hc.console, settings);
  karvello::StartUp(*s->browser);
  return s;
}

int FindGameAmong(const std::vector<std::string>& names, const std::string& typed) {
  std::vector<kvdata::CheatSource> cheats;
  for (const auto& n : names) cheats.push_back(Cheat(n));
  ScratchDir dir;
  WriteBytes(dir / "KARVELLO.DAT", Build(Sources(cheats)));
  const auto s = StartBrowser(dir.Slashed());
  return karvello::FindGame(s->b(), karvello::dbfile::Pad(typed, 21));
}

// The status line is the last row in every layout, row 25 with -CGA.
std::string StatusText(const textkit::ScreenModel& m) { return Trimmed(Cells(m, m.rows, 4, 77)); }

std::string SelectedRow(const textkit::ScreenModel& m) {
  const bool tall = m.rows == 43;
  for (int row = tall ? 18 : 6; row <= (tall ? 31 : 17); ++row)
    if (textkit::AttrFg(AttrAt(m, row, 58)) == 15)
      return Trimmed(Cells(m, row, 58, tall ? 17 : 20));
  return {};
}

int ShownTopLine(const textkit::ScreenModel& m) {
  const std::string first = Trimmed(Cells(m, m.rows == 43 ? 18 : 6, 3, 50));
  if (first.rfind("Beschreibung", 0) == 0) return 1;
  return std::stoi(first.substr(6));
}

std::unique_ptr<Run> RunOn(const kvdata::CheatDatabaseSources& src,
                           const std::function<void(textkit::HeadlessDevice&)>& script,
                           std::vector<std::string> args) {
  ScratchDir dir;
  WriteBytes(dir / "KARVELLO.DAT", Build(src));
  auto run = RunBrowser(dir.Slashed(), script, WithArgs(std::move(args)));
  EXPECT_EQ(run->exitCode, 0);
  return run;
}

}  // namespace kvtest
