// The console: the platform operations of both programs for screen, keys,
// printer, other programs, date and start arguments.
//
// It is a model plus a device. The model (ScreenModel) holds two pages of
// 80-column (character, attribute) cells, the cursor, the colours, the
// palette and the loaded character shapes; every drawing operation changes
// only the model. The device shows the model: the terminal device on a real
// terminal through ncursesw, the headless device in tests. Before the first
// mode switch (SetTextRows, SetTextMode) Print and PrintLine write plain lines
// to standard output instead, so usage texts work in a pipe.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "textkit/key.hpp"

namespace textkit {

inline constexpr int kColumns = 80;
// Keys a program's key loop reads at most in one pass beyond the one it
// handles (what it keeps of them for later passes is its own rule).
inline constexpr int kKeysAheadPerPass = 256;

// A foreground and background colour that belong together: what a program
// names a colour role by (its colours.hpp), so a role is changed in one place.
struct ColourPair {
  int fg = 7;  // 0-15
  int bg = 0;  // 0-7
};

// Attribute byte = foreground (0-15) + 16 x background (0-7).
std::uint8_t MakeAttr(int fg, int bg);
inline std::uint8_t MakeAttr(ColourPair c) { return MakeAttr(c.fg, c.bg); }
inline int AttrFg(std::uint8_t attr) { return attr & 0x0F; }
inline int AttrBg(std::uint8_t attr) { return (attr >> 4) & 0x07; }

struct Cell {
  std::uint8_t ch = 32;   // CP437 code
  std::uint8_t attr = 7;  // fg + 16 x bg
  bool operator==(const Cell&) const = default;
};

// How a terminal shows a code that the program's own font redefines.
struct Substitute {
  char32_t glyph = U' ';  // Unicode shown in the cell
  bool swap = false;      // true: foreground and background change places
};

// The substitutes a program gives for its font: the full table for terminals
// with the Unicode block elements, a reduced one for the Linux console.
struct GlyphSubstitutes {
  std::map<std::uint8_t, Substitute> full;
  std::map<std::uint8_t, Substitute> reduced;
};

// The 16 palette entries at a mode set: EGA colour numbers 0-63 (rgbRGB).
inline constexpr std::array<std::uint8_t, 16> kDefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                                 56, 57, 58, 59, 60, 61, 62, 63};

// The cursor shape that a program has not changed: the two bottom scan
// lines of the 8-line cell.
inline constexpr int kStandardCursorFirst = 6;
inline constexpr int kStandardCursorLast = 7;

struct ScreenModel {
  int rows = 25;                           // text rows: 25, 43 or 50
  std::array<std::vector<Cell>, 2> pages;  // rows x 80 cells, row by row
  int drawPage = 0;                        // page that output goes to
  int shownPage = 0;                       // page on view
  int cursorRow = 1;                       // 1-based
  int cursorCol = 1;                       // 1-based
  bool cursorVisible = true;
  int cursorFirst = kStandardCursorFirst;  // cursor shape: scan lines
  int cursorLast = kStandardCursorLast;
  int fg = 7;  // colours for Print and Clear
  int bg = 0;
  int border = 0;
  std::array<std::uint8_t, 16> palette = kDefaultPalette;  // attr colour -> EGA colour
  std::array<std::uint8_t, 2048> shapes{};                 // 256 glyphs x 8 rows, high bit left
  bool romFont = true;                                     // the built-in standard set is loaded
  GlyphSubstitutes substitutes;                            // used while romFont is false
  bool fullScreen = false;                                 // a mode has been set
  bool graphics = false;                                   // a graphics mode is set

  Cell At(int page, int row, int col) const;  // 1-based; row and col must be valid
};

// One screen row of a page as UTF-8 text (80 characters).
std::string RowText(const ScreenModel& m, int page, int row);
// Every row of the shown page as UTF-8 text.
std::vector<std::string> ShownText(const ScreenModel& m);
// The rows of the shown page that a program leaves behind at its end:
// row 1 up to the last row that is not blank (or the cursor's row, if lower).
int PictureRows(const ScreenModel& m);

// What a console needs from the world. Two implementations: the terminal
// (console_term.cpp) and the headless device (console_headless.cpp).
class Device {
 public:
  virtual ~Device() = default;
  // Before the first mode switch: plain output to standard output.
  virtual void Plain(std::string_view cp437, std::uint8_t attr, bool newline) = 0;
  // Before the first mode switch: ends the program (ProgramEnd) with a
  // message when the full screen cannot be shown.
  virtual void RequireScreen() {}
  // The first mode switch: the full-screen device starts.
  virtual void Start(const ScreenModel& m) = 0;
  // Shows the shown page of the model; only changed cells need be sent.
  virtual void Present(const ScreenModel& m) = 0;
  // Next key. Wait false answers at once: a key that has already arrived,
  // or empty. Wait true blocks until a key arrives; the model is shown
  // before the device sleeps for it.
  virtual Key ReadKey(const ScreenModel& m, bool wait) = 0;
  // As ReadKey with wait, but empty once ms milliseconds have passed
  // without a key. A device without a clock waits for the key.
  virtual Key ReadKeyWithin(const ScreenModel& m, int ms) { return ReadKey(m, ms != 0); }
  virtual void Beep() = 0;
  // Whether the key last read came from a paste (bracketed paste).
  virtual bool LastKeyPasted() const { return false; }
  // Called before the process stops at a suspend (Ctrl+Z); empty: none.
  virtual void SetBeforeSuspend(std::function<void()> hook) { (void)hook; }
  // Rows of the terminal before any mode is set.
  virtual int TerminalRows() = 0;
  // Whether the terminal shows colours (video mode 3) or not (7).
  virtual bool HasColour() = 0;
  // True when the terminal has, or after a resize request reaches, n rows.
  virtual bool CanShowRows(int n) = 0;
  virtual void PrinterLine(std::string_view cp437) = 0;
  virtual void PrinterFormFeed() = 0;
  // Runs a program with arguments, no shell; the terminal is lent to it.
  virtual int RunCommand(const ScreenModel& m, const std::string& program,
                         const std::vector<std::string>& args) = 0;
  virtual std::string Today() = 0;  // MM-DD-YYYY
  // The end: restore the terminal, leave the picture in the normal screen.
  virtual void Finish(const ScreenModel& m) = 0;
};

class Console {
 public:
  Console(std::unique_ptr<Device> device, std::vector<std::string> args);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // Modes and size.
  void SetTextRows(int n);            // 25, 43 or 50; clears, standard font, default palette
  int GetTextRows();                  // rows of the mode; before any mode the terminal's rows
  int GetVideoMode();                 // 3 colour text, 7 monochrome
  bool CanShowRows(int n);            // the display check for the tall layout
  void SetGraphicsMode(int colours);  // 4 or 256: the screen is cleared
  void SetTextMode();                 // back to text: rows kept, cleared, standard font

  // Colours, cursor, text at the cursor.
  void SetColour(int fg, int bg);
  void SetColour(ColourPair c) { SetColour(c.fg, c.bg); }
  void SetBorder(int colour);
  void Locate(int row, int col);
  std::pair<int, int> GetCursor() const;  // (row, col)
  void ShowCursor(bool on, int first = -1, int last = -1);
  void Print(std::string_view text);  // scrolls past the last row
  void PrintLine(std::string_view text);
  void Clear();                             // drawn page, current colours; cursor 1,1
  std::uint8_t ReadCell(int row, int col);  // shown page; Fail(FailCode::kInvalidArgument) outside

  // Cells on a page, cursor not moved, never scrolling.
  void WriteAt(int row, int col, std::uint8_t attr, std::string_view text, int page);
  void WriteCellAtCursor(std::uint8_t ch, std::uint8_t attr, int page);
  void WriteCells(int row, int col, const std::uint8_t* cells, int count, int page);
  void ScrollWindow(int top, int left, int bottom, int right, int lines, std::uint8_t attr);
  void SetPages(int drawn, int shown);

  // Character shapes and palette.
  void LoadRomFont8();
  void LoadCharShapes(const std::uint8_t* bytes, int first, int count, int height);
  void SetGlyphSubstitutes(GlyphSubstitutes table);  // shown while own shapes are loaded
  void SetPalette(int attr, int colour);             // colour 0-63
  void ResetPalette();

  // Keys and sound.
  Key ReadKeyNoWait();  // a key already typed, or empty; never waits
  Key WaitKey();        // shows the screen, then sleeps until a key comes
  // Shows the screen, then sleeps until a key comes or the time is up
  // (empty then).
  Key WaitKeyFor(std::chrono::milliseconds limit);
  void Beep();
  // Whether the key last read was pasted, not typed: a paste is taken whole,
  // where keys typed ahead may be dropped.
  bool LastKeyPasted() const { return device_->LastKeyPasted(); }
  // What the program makes safe before the terminal's user suspends it
  // (Ctrl+Z, SIGTSTP); it may fail as any operation does. Empty: nothing.
  void SetBeforeSuspend(std::function<void()> hook) { device_->SetBeforeSuspend(std::move(hook)); }
  // Shows the model now. Reading a key shows it too; this is for work that
  // runs long before the next key (a copy, a search) and reports on screen.
  void Present();

  // Printer, other programs, process.
  void PrinterWriteLine(std::string_view cp437);
  void PrinterFormFeed();
  int RunCommand(const std::string& program, const std::vector<std::string>& args);
  std::string CommandLine() const;                                // arguments joined, upper case
  const std::vector<std::string>& Args() const { return args_; }  // as given
  std::string Today();

  // Ends the program (ProgramEnd with kExitNoScreen, a message on standard
  // error) when the terminal cannot show the full screen; the first mode
  // switch checks the same. Standard input or output that is no terminal
  // ends it too, unless KV_HEADLESS_OK=1 is set (the tests' switch: then the
  // model alone is kept and every key reads as Escape).
  void RequireScreen();

  // Restores the terminal and leaves the picture; also done by the destructor.
  void Finish();

  const ScreenModel& Model() const { return model_; }
  Device& Dev() { return *device_; }

  int printPage = 0;  // page that PrintAt writes on (module state of mprint)

 private:
  void EnsureFullScreen();
  void PutChar(std::uint8_t ch);
  std::vector<Cell>& Page(int page);

  std::unique_ptr<Device> device_;
  std::vector<std::string> args_;
  ScreenModel model_;
  bool finished_ = false;
};

}  // namespace textkit
