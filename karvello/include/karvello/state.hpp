// The browser's state: one context record that every module takes, built
// fresh for each run (and for each test). The sub-records belong to the
// modules that name them; the screen modules read the others.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "karvello/dbfile.hpp"
#include "textkit/console.hpp"

namespace karvello {

inline constexpr std::string_view kVersion = "8.40";

struct Browser;

// Build settings, test hooks and the user's directories.
struct Settings {
  std::string progDir;       // directory of the data files; "" = beside the executable
  bool devFallback = false;  // use devPath when the executable is devExeName
  std::string devExeName;    // file name of the development environment's executable
  std::string devPath;       // executable path to assume then
  std::string contact;       // contact text at the foot of the error screen
  std::string spoolFile = "karvello.prt";  // printer spool, relative to the current directory
  // Where the selection goes when the program directory is not writable:
  // XDG_CONFIG_HOME and HOME as the environment gives them ("" = unset).
  std::string xdgConfigHome;
  std::string home;
  std::string exportFile = "EXPORT.TXT";  // F5 and "E" append here
  std::string listFile = "KARVELLO.LST";  // the MAKELIST command writes here
  int progressRefreshMs = 20;             // a long piece of work shows its progress this often
  // SHA-256 (hex) of the credits programs that CREDITS may run.
  std::vector<std::string> creditsDigests;
  // Called after every pass of the key loop, for checks of the state between keys.
  std::function<void(Browser&)> afterPass;
};

// The settings this build was configured with, and the user's directories
// from the environment.
Settings DefaultSettings();

// Start-up and key loop.
struct RunState {
  int startRows = 25;                    // text rows shown when the program started
  bool egaMode = true;                   // true: 43-row layout with the database font
  std::uint16_t computerMask = 255;      // bit k-1 set: computer type k is listed
  std::deque<textkit::Key> pendingKeys;  // typed characters kept for later passes, oldest first
  // The pass after this many of pendingKeys have been taken only refreshes
  // both sides of the screen; -1: no refresh is due.
  int refreshAfterKeys = -1;
  textkit::Key currentKey;    // the key of this pass (may be empty)
  bool idle = false;          // the last pass had no key and nothing typed ahead
  bool printPending = false;  // the spool file holds text for the printer
  bool utf8Files = false;     // --utf8: output files in UTF-8 with LF line ends
};

// The data files: beside the executable, or where an installed tree keeps them.
struct Paths {
  std::string progDir;     // the data files' directory; ends in "/"
  std::string datPath;     // progDir + "KARVELLO.DAT"
  std::string cfgPath;     // KARVELLO.CFG in progDir, or in the user's directory
  bool installed = false;  // the install marker beside the executable (or in progDir as set)
};

// The database file, open for the whole run. Move-only; closes itself.
struct DatabaseFile {
  int fd = -1;
  std::int64_t size = 0;  // bytes, measured at opening
  DatabaseFile() = default;
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;
  ~DatabaseFile();
};

inline constexpr int kCacheSlots = 100;

// What a list position outside the index shows: blank fields, no types, no text.
inline dbfile::Record BlankRecord() {
  dbfile::Record r;
  r.gameName.assign(dbfile::kNameSize, ' ');
  r.author.assign(dbfile::kAuthorSize, ' ');
  r.sourceFile.assign(dbfile::kSourceFileSize, ' ');
  return r;
}

// Database access: header, record cache, the loaded cheat text.
struct Database {
  DatabaseFile file;
  dbfile::Header header;                                 // positions are 1-based
  dbfile::Edition edition = dbfile::Edition::kComputer;  // from the magic
  std::array<std::string, 14> computerNames;             // 1..13; "" = not offered
  std::string info;                                      // DatabaseInfo, CP437
  std::array<dbfile::Record, kCacheSlots> cache{};       // slot i: list position cacheFirst+i
  std::array<bool, kCacheSlots> cacheValid{};            // slot holds a record of the index
  int cacheFirst = 1;                                    // list position of slot 0 (1-based)
  dbfile::Record currentRecord = BlankRecord();          // the record last fetched
  int currentPosition = 0;                               // list position of currentRecord; 0 = none
  std::string cheatText;                                 // expanded text of the loaded cheat
  std::vector<dbfile::LineSpan> lines;  // line n (1-based) is lines[n-1]; starts 0-based
  int loadedTextPosition = 0;           // list position of cheatText; 0 = none
  bool showFileName = false;            // CheatAuthor gives the source file name
  bool creditsShown =
      false;  // cheatText holds a credits block's text, not the cheat of the position
};

// The game list: list position p (1-based) shows record index[p-1].
struct IndexState {
  std::vector<int> index;  // record numbers 1..RecordCount, in file order
};

// The full-text filter (F4): while it is on, the index holds only the games
// of the computer selection whose name or text holds every word.
struct FilterState {
  bool applied = false;   // the list holds only the games the words find
  bool editing = false;   // the filter field is open
  std::string words;      // the filter in force, CP437 as typed
  std::vector<int> base;  // the index of the computer selection alone
  int returnRecord = 0;   // the game selected when the filter began
  // Game sets found while typing, each for a text that refines the one
  // before it: a longer text searches only the games of a shorter one, and
  // Backspace finds its set again. One bit per position of base.
  struct Found {
    std::vector<std::string> folded;  // the words, as SpellingKeys
    std::vector<std::uint64_t> games;
  };
  std::vector<Found> found;
};

// Main screen, game list, search field and text pane.
// The side that has the keys: the list with its search field, or the text pane.
enum class FocusOn { kList, kText };

struct ScreenState {
  bool fullRedraw = false;                         // the next DrawText repaints pane and header
  FocusOn focus = FocusOn::kList;                  // which side has the keys
  int selected = 1;                                // list position of the selected game (1-based)
  int listTop = 1;                                 // list position in the first list row
  std::string searchField = std::string(21, ' ');  // always 21 characters
  int searchPos = 1;                               // cursor in the field, 1..20
  bool searchMode = false;  // true: the field holds typed text that drives the search
  int topLine = 1;          // text line in the first pane row (1-based)
  int lastTop = 0;          // topLine at the last repaint of the pane
  int lastSelected = 0;     // selected at the last repaint of the pane
  std::string heldStatus;   // shown by the next key's status line instead of its counter
  std::string findText;     // the text of the last find in the cheat (F3), CP437
  // The match Enter left marked in the pane: the next F3 goes on from it.
  struct FindHit {
    int record = 0;  // the game's record; 0 = none kept
    int line = 0;
    int column = 0;
  } findHit;
};

struct Browser {
  Browser(textkit::Console& console, Settings s) : con(console), settings(std::move(s)) {}
  textkit::Console& con;
  Settings settings;
  RunState run;
  Paths paths;
  Database db;
  IndexState idx;
  FilterState filter;
  ScreenState scr;
};

inline int IndexCount(const Browser& b) { return static_cast<int>(b.idx.index.size()); }
inline int LineCount(const Browser& b) { return static_cast<int>(b.db.lines.size()); }

}  // namespace karvello
