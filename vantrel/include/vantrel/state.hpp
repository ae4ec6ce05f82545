// The editor's program-wide records: the editor state, the display tables,
// the resource index, the settings, and the context that holds them all.
// A test builds a fresh Editor for every run; nothing here is a singleton.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "textkit/console.hpp"
#include "textkit/fileio.hpp"
#include "vantrel/changes.hpp"
#include "vantrel/convert.hpp"
#include "vantrel/editfile.hpp"
#include "vantrel/history.hpp"
#include "vantrel/inspector.hpp"
#include "vantrel/jump.hpp"
#include "vantrel/rescue.hpp"
#include "vantrel/typed.hpp"

namespace vantrel {

inline constexpr int kBufferSize = 16384;                       // bytes of the file buffer
inline constexpr int kWindowLines = 27;                         // lines of the hex window
inline constexpr int kLineBytes = 16;                           // bytes per window line
inline constexpr int kWindowBytes = kWindowLines * kLineBytes;  // 432
inline constexpr int kWindowFirstRow = 14;                      // screen row of window line 0
inline constexpr int kBufferSlack = 15500;  // window may start this far into the buffer
inline constexpr int kStatusRow = 43;       // screen row of the status line
inline constexpr const char* kVersion = "8.21";
inline constexpr const char* kRelease = "15.10.96";
// Carried in the program, never shown.
inline constexpr const char* kVersionTag = "$VER: Vantrel V8.21 / 2.10.96*";

// What a typed key enters: a hex digit of the cursor byte, or the byte as a character.
enum class EntryMode { kHex, kCharacters };
// The hex digit under the cursor.
enum class Nibble { kHigh, kLow };
// The digit's weight in the byte: 16 for the high one, 1 for the low one.
constexpr int WeightOf(Nibble n) { return n == Nibble::kHigh ? 16 : 1; }

// A run of file offsets, both ends included.
struct ByteRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::int64_t Size() const { return last - first + 1; }
  bool operator==(const ByteRange&) const = default;
};

struct EditorState {
  std::string fileName;           // full path of the edited file (file-system bytes)
  std::int64_t lastOffset = -1;   // 0-based offset of the last byte; -1 for an empty file
  std::int64_t cursorOffset = 0;  // 0-based offset of the byte under the cursor
  std::int64_t windowTop = 0;     // 0-based offset of window line 0; a multiple of 16
  std::int64_t paintedTop = 0;    // windowTop at the end of the last DrawWindow
  std::int64_t bufferStart = 0;   // 0-based file offset of buffer[0]
  std::array<std::uint8_t, kBufferSize> buffer{};  // the file from bufferStart; edits live here
  // What the file holds under the buffer, as last read or written: a typed
  // byte equal to it has nothing to write.
  std::array<std::uint8_t, kBufferSize> onDisk{};
  TypedRanges typed;      // buffer bytes typed since the buffer was last written back
  bool readOnly = false;  // viewing only: typed keys beep, nothing is written, no backup
  Nibble nibbleWeight = Nibble::kHigh;    // the hex digit under the cursor (WeightOf: 16 or 1)
  EntryMode asciiMode = EntryMode::kHex;  // what typed keys enter
  int cursorByte = 0;                     // value 0-255 of the cursor byte as last drawn or edited
  int cursorRow = 0;                      // screen row (1-based) of the drawn cursor; 0 = none yet
  int cursorHexColumn = 0;                // screen column (1-based) of its first hex digit
  int cursorCharColumn = 0;               // screen column (1-based) of its character cell
  std::string searchString;               // bytes to search for; empty until a search is set
  int foundLength = 0;                    // bytes to mark after a search hit; 0 = none
  bool repaintPending = false;            // repaint the window at the next key-loop turn
  // Keys that arrived ahead and type a byte (or were pasted), applied in
  // the passes after; other keys typed ahead are dropped.
  std::string keysAhead;
  std::string statusNote;  // shown in the status line instead until the next key
  // One end of the selection (a file offset); the cursor is the other. None:
  // nothing is selected.
  std::optional<std::int64_t> mark;
  // The selection as the window shows it: a pass repaints only the lines
  // whose marking changed since.
  std::optional<ByteRange> paintedSelection;
  std::int64_t cursorDrawnOffset = 0;  // file offset of the cell DrawCursor drew last
};

// The bytes between the mark and the cursor, both included; none without a mark.
inline std::optional<ByteRange> Selection(const EditorState& st) {
  if (!st.mark) return std::nullopt;
  return ByteRange{std::min(*st.mark, st.cursorOffset), std::max(*st.mark, st.cursorOffset)};
}

// The cursor's index in the buffer (in range while the window lies in the buffer).
inline std::int64_t CursorInBuffer(const EditorState& st) {
  return st.cursorOffset - st.bufferStart;
}

// What a write-back found when another program had changed the file's length.
struct LengthChange {
  std::int64_t before = 0;      // the length the editor opened
  std::int64_t now = 0;         // the length found at the write-back
  std::int64_t written = 0;     // typed bytes of that write-back that still lay inside
  std::int64_t notWritten = 0;  // typed bytes past the new end
};

// Why typed bytes could not reach the file.
enum class WriteTrouble {
  kNone,
  kNoRoom,      // the file system is full, or the user's quota used up
  kGone,        // the file was deleted
  kReplaced,    // another file took its name
  kWriteError,  // any other write error (errno in WriteFailure::err)
};
struct WriteFailure {
  WriteTrouble what = WriteTrouble::kNone;
  int err = 0;
};

// What Alt+C copied: in memory up to Settings::clipboardInMemory bytes,
// else in an unnamed scratch file, so memory stays flat for any length.
struct Clipboard {
  std::int64_t size = 0;            // 0: nothing copied yet
  std::vector<std::uint8_t> bytes;  // the bytes, when in memory
  textkit::UniqueFd file;           // else this file holds them from offset 0
};

// Filled once at start-up, read-only afterwards.
struct DisplayTables {
  std::array<std::string, 256> hexPairText;  // "00" ... "FF"
  std::array<char, 256> displayChar{};       // CP437 code shown in the character column
  std::string hexDigitSet;                   // "0123456789ABCDEF"
  std::array<int, 16> hexColumn{};           // 1-based screen column of byte j's hex pair
  std::array<int, 16> charColumn{};          // 1-based screen column of byte j's character
};

// Where the pieces of VANTREL.DAT are; positions are 1-based.
struct ResourceIndex {
  std::string dataFilePath;
  std::int32_t fontPosition = 0;
  std::int32_t headerPosition = 0;
  std::int32_t exitPosition = 0;
  std::int32_t helpPosition = 0;  // help page 1; page k at + (k - 1) x 1280
};

// Build settings and test hooks; never read from the environment.
struct Settings {
  std::string progDir;                     // directory of VANTREL.DAT ending in "/"; empty: own dir
  bool devFallback = false;                // use devPath when the own path is unknown
  std::string devPath;                     // the executable's path inside the development tree
  std::optional<std::uint64_t> freeSpace;  // free bytes for the backup check; empty: statvfs
  // Called with the chosen path after the backup, before the editor makes
  // sure the name still leads to the file it opened.
  std::function<void(const std::string&)> afterFileChoice;
  // A search or a backup copy that has run this long shows how far it got,
  // refreshed at this interval; a search then also listens for Escape.
  std::chrono::milliseconds searchProgressAfter{500};
  std::chrono::milliseconds searchProgressEvery{200};
  std::chrono::milliseconds copyProgressAfter{500};
  // How long the message that no backup was made stays on view (a key ends it).
  std::chrono::milliseconds backupNoticeHold{1500};
  // Whether a backup may be a clone of the file's extents (tests pin the copy).
  bool cloneBackup = true;
  // Called after each piece of a backup copy with the bytes copied (tests slow it).
  std::function<void(std::uint64_t)> afterCopyPiece;
  // Where the copied bytes and the history's kept bytes go when memory
  // does not hold them; empty: $TMPDIR, else /tmp.
  std::string scratchDir;
  // Copied bytes held in memory; a longer copy goes into a scratch file.
  std::int64_t clipboardInMemory = std::int64_t{1} << 20;
};

// The settings this build was configured with.
Settings DefaultSettings();

// Everything one run of the editor owns.
struct Editor {
  Editor(textkit::Console& console, Settings s) : con(console), settings(std::move(s)) {}
  textkit::Console& con;
  Settings settings;
  int startRows = 25;  // text rows the display had at start; restored at the end
  EditorState state;
  DisplayTables tables;
  ResourceIndex res;
  EditFile file;              // the edited file, open (and locked) from the file choice to the exit
  LengthChange lengthChange;  // set before the failure that reports it
  // Typed bytes that did not reach the file yet (disk full and the user
  // went on): put back into the buffer when it comes to them, written into
  // the rescue list at the end when they still cannot go.
  HeldBytes held;
  WriteFailure writeFailure;  // set before the failure that ends with the rescue list
  textkit::UniqueFd backup;   // the backup made at start, held open and locked for the run
  BackupState backupState = BackupState::kFailed;  // whether there is one, and why not
  ChangesState changes;                            // F8's marking and its scan
  std::vector<std::uint8_t> searchChunk;           // the search's one chunk, kept between searches
  EditHistory history;       // the bytes typed in this run, for undo, redo and leaving without them
  GoToState goTo;            // the go-to field's last text
  InspectorState inspector;  // F7's panel over the header image
  ByteOrder numberOrder = ByteOrder::kLittle;  // the search dialog's number fields (F4 there)
  Clipboard clipboard;                         // what Alt+C copied, for Alt+V
  std::string regionName;                      // the name last typed for Alt+W or Alt+R (CP437)
};

}  // namespace vantrel
