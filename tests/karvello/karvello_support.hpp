// Fixtures for the browser's tests: small cheat databases built in a private
// temporary directory with the data builder, headless runs of the browser
// on them, and the browser's screens read back. Directories, whole files
// and screen cells come from tests/support.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files.hpp"
#include "karvello/karvello.hpp"
#include "karvello/state.hpp"
#include "kvdata/images.hpp"
#include "screenread.hpp"
#include "tempdir.hpp"
#include "textkit/headless.hpp"

namespace kvtest {

// While it lives, no file of this process grows beyond max bytes: a write
// past it fails with EFBIG as on a full disk (SIGXFSZ ignored meanwhile).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t max);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

// A cheat named `name` for the given types, with `lines` text lines in all
// (the description line included): "Beschreibung <name>", then "Zeile 2" ...
kvdata::CheatSource Cheat(const std::string& name, std::vector<int> types = {1}, int lines = 3,
                          const std::string& author = "Anna Autorin");

// Sources with the given cheats on MinimalCheatSources(); the closing screen
// says "Auf Wiedersehen!" in row 1.
kvdata::CheatDatabaseSources Sources(std::vector<kvdata::CheatSource> cheats);

// "Spiel 0001" for 1.
std::string NumberedName(int i);
// n cheats "Spiel 0001" ... in name order, all of type 1.
std::vector<kvdata::CheatSource> NumberedCheats(int n, int lines = 3);

// Six games, the first with 40 lines: "Aladdin" (type 1), "Alone in the
// Dark", "Another World", "Boulder Dash", "Bubble Bobble", "Zak McKracken".
kvdata::CheatDatabaseSources SixGames();
// The same six, but the first has the "OK" mark and three types (1, 2, 7).
kvdata::CheatDatabaseSources SixGamesFirstOkInThreeTypes();

std::vector<std::uint8_t> Build(const kvdata::CheatDatabaseSources& src);

// Byte patches of a built database.
void Put32(std::vector<std::uint8_t>& file, std::size_t offset, std::int32_t value);
void Put16(std::vector<std::uint8_t>& file, std::size_t offset, std::int16_t value);
// Offset of record k (1-based) in the file.
std::size_t RecordOffset(const std::vector<std::uint8_t>& file, int k);
// Appends raw stored text bytes and points record k at them.
void ReplaceStoredText(std::vector<std::uint8_t>& file, int k, const std::string& stored);

// One headless run of the whole browser.
struct Run {
  textkit::HeadlessConsole hc;
  int exitCode = -1;
  textkit::HeadlessDevice& dev() const { return *hc.device; }
  const textkit::ScreenModel& model() const { return hc.console->Model(); }
  const textkit::Snapshot& snap(std::size_t i) const { return hc.device->snapshots.at(i); }
};

struct RunOptions {
  std::vector<std::string> args;
  int terminalRows = 50;
  std::function<void(textkit::HeadlessDevice&)> setup;  // settings of the simulated world
  std::function<void(karvello::Settings&)> settings;    // changes to the browser's settings
};
RunOptions WithArgs(std::vector<std::string> args);
RunOptions WithRows(int terminalRows);

// Runs the browser on a database built from src in a fresh directory, with
// these arguments; expects exit code 0.
std::unique_ptr<Run> RunOn(const kvdata::CheatDatabaseSources& src,
                           const std::function<void(textkit::HeadlessDevice&)>& script,
                           std::vector<std::string> args = {});

// Runs KarvelloMain with progDir = dir; script adds keys and snapshots.
std::unique_ptr<Run> RunBrowser(const std::string& dir,
                                const std::function<void(textkit::HeadlessDevice&)>& script,
                                const RunOptions& options = {});

// A browser started in-process (StartUp done) for tests of single modules.
struct Started {
  textkit::HeadlessConsole hc;
  std::unique_ptr<karvello::Browser> browser;
  karvello::Browser& b() const { return *browser; }
};
std::unique_ptr<Started> StartBrowser(const std::string& dir, std::vector<std::string> args = {});

// FindGame for the typed text, padded to the search field's 21 characters,
// in a database of games with these names (in this order).
int FindGameAmong(const std::vector<std::string>& names, const std::string& typed);

// The trimmed text of the status line (the last row, columns 4-80).
std::string StatusText(const textkit::ScreenModel& m);
// The highlighted game list row's text ("" when none is), in either layout.
std::string SelectedRow(const textkit::ScreenModel& m);
// The text line in the cheat text pane's first row: 1 for the description.
int ShownTopLine(const textkit::ScreenModel& m);

}  // namespace kvtest
