// Fixtures for the browser's tests: small cheat databases built in a private
// temporary directory with the data builder, and headless runs of the
// browser on them.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "karvello/karvello.hpp"
#include "karvello/state.hpp"
#include "kvdata/images.hpp"
#include "tempdir.hpp"
#include "textkit/headless.hpp"

namespace kvtest {

// A private directory, removed with everything in it at the end of the test.
// Its path ends in "/", as the browser's program directory does.
class TempDir : public ScratchDir {
 public:
  TempDir() : ScratchDir("kvtest"), slashed_(Path() + "/") {}
  const std::string& path() const { return slashed_; }

 private:
  std::string slashed_;
};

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

std::vector<std::uint8_t> Build(const kvdata::CheatDatabaseSources& src);
void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> ReadBytes(const std::string& path);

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

// CP437 text of the cells (row, col .. col + len - 1) of a model's shown page.
std::string Cells(const textkit::ScreenModel& m, int row, int col, int len);
std::uint8_t CharAt(const textkit::ScreenModel& m, int row, int col);
std::uint8_t AttrAt(const textkit::ScreenModel& m, int row, int col);
// The blank-trimmed CP437 text of a status line or list row.
std::string Trimmed(const std::string& s);
// The trimmed text of the status line (the last row, columns 4-80).
std::string StatusText(const textkit::ScreenModel& m);

}  // namespace kvtest
