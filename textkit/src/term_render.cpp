// The renderer of the terminal device, through ncursesw.
#include "term_render.hpp"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "term_plain.hpp"
#include "term_signals.hpp"
#include "textkit/cp437.hpp"
#include "textkit/termmap.hpp"

// Last: curses.h defines macros with common names (timeout, erase, clear).
#include <curses.h>

namespace textkit {
namespace {

// BaseColour's numbers go to ncurses as its colours.
static_assert(kBaseColourOfVga == std::array<int, 8>{COLOR_BLACK, COLOR_BLUE, COLOR_GREEN,
                                                     COLOR_CYAN, COLOR_RED, COLOR_MAGENTA,
                                                     COLOR_YELLOW, COLOR_WHITE});

std::optional<TermSize> TtySize() {
  winsize ws{};
  for (int fd : {STDOUT_FILENO, STDIN_FILENO})
    if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
      return TermSize{ws.ws_row, ws.ws_col};
  return std::nullopt;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::wstring Wide(std::string_view utf8) {
  std::wstring out;
  for (std::size_t pos = 0; pos < utf8.size();)
    out.push_back(static_cast<wchar_t>(DecodeUtf8(utf8, pos)));
  return out;
}

std::vector<std::wstring> SplitWords(const std::wstring& text) {
  std::vector<std::wstring> words;
  std::wstring word;
  for (wchar_t c : text) {
    if (c == L' ') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

class CursesRenderer final : public TermRenderer {
 public:
  explicit CursesRenderer(bool linuxConsole) : linuxConsole_(linuxConsole) {}

  bool Open(const TermCaps& caps) override {
    caps_ = &caps;
    SetUpCursorStyles();
    screen_ = newterm(nullptr, stdout, stdin);
    if (!screen_) return false;
    set_term(screen_);
    SetFullScreen(true);
    return true;
  }

  void Begin() override {
    // A frame goes out whole, in as few writes as ncurses' buffer allows.
    // Without typeahead(-1) ncurses polls for keys every few lines and stops
    // halfway when one waits. And until the screen has once been suspended
    // and resumed, ncurses flushes at every cursor movement: endwin and
    // doupdate here are that suspension and resumption, on the still empty
    // screen. Before the colours are set up: a resumption with colours on
    // would reset the terminal's palette (OSC 104), which the user may have
    // set to a theme of their own.
    typeahead(-1);
    endwin();
    doupdate();
    SetUpColours();
    InputModes(true);
    // Nothing is shown yet: the first frame is written when the program
    // first reads a key, with the screen it has drawn by then.
    Invalidate();
  }

  bool On() const override { return screen_ != nullptr; }

  void Present(const ScreenModel& m) override {
    if (!FitsTheTerminal(m.rows)) return;
    const GlyphTable glyphs = MakeGlyphTable(m, linuxConsole_);
    const auto& page = m.pages[static_cast<std::size_t>(m.shownPage)];
    const CursorState cursor{m.cursorVisible, m.cursorRow, m.cursorCol, CursorLookOf(m)};
    if (!dirty_ && page == lastPage_ && glyphs == lastGlyphs_ && m.palette == lastPalette_ &&
        cursor == lastCursor_)
      return;
    if (colourMode_ == ColourMode::k256 && m.palette != pairPalette_) SetPairs(m.palette);
    // Drawn from nothing when nothing of what the terminal shows is known.
    const bool newRows = MatchShownRows(m.rows);
    if (dirty_ || newRows) FillWithCommonBlank(page, glyphs, m.rows);
    DrawChangedRows(page, glyphs, cursor, m.rows);
    ShowCursorLook(cursor);
    wmove(stdscr, std::clamp(cursor.row, 1, m.rows) - 1, std::clamp(cursor.col, 1, kColumns) - 1);
    wnoutrefresh(stdscr);
    doupdate();
    lastPage_ = page;
    lastGlyphs_ = glyphs;
    lastPalette_ = m.palette;
    lastCursor_ = cursor;
    dirty_ = false;
  }

  void OnResize() override {
    noticeShown_ = false;
    werase(stdscr);
    clearok(curscr, TRUE);
    Invalidate();
  }

  void Beep() override { beep(); }

  TermSize CurrentSize() override {
    if (screen_) return TermSize{LINES, COLS};
    return TtySize().value_or(TermSize{25, kColumns});
  }

  bool CanShowRows(int n) override {
    if (CurrentSize().rows >= n) return true;
    RequestRows(n);
    return CurrentSize().rows >= n;
  }

  bool Lend() override {
    if (!screen_ || isendwin()) return false;
    InputModes(false);
    def_prog_mode();
    ResetCursorStyleNow();
    styleShown_ = CursorLook::kOwn;
    endwin();
    return true;
  }

  void TakeBack() override {
    reset_prog_mode();
    InputModes(true);
    clearok(curscr, TRUE);
    Invalidate();
  }

  void Close() override {
    if (!screen_) return;
    if (!isendwin()) {
      InputModes(false);
      ResetCursorStyleNow();
      endwin();
    }
    SetFullScreen(false);
    std::fflush(stdout);
    delscreen(screen_);
    screen_ = nullptr;
  }

  void LeaveBehind(const ScreenModel& m, bool colour) override {
    if (resized_ && originalSize_.rows > 0) {
      const auto now = TtySize();
      if (now && (now->rows != originalSize_.rows || now->cols != originalSize_.cols))
        WriteToTerminal("\x1b[8;" + std::to_string(originalSize_.rows) + ";" +
                        std::to_string(originalSize_.cols) + "t");
    }
    if (colour && caps_->rmcup.empty()) WriteToTerminal(caps_->clear);
    PrintPicture(m, colour);
  }

 private:
  enum class ColourMode { kMono, kBase, k256 };
  // How the terminal shows the model's cursor shape: the shape no program
  // has changed as the terminal's own cursor, as the user has set it up; a
  // tall one as a block; a low one as an underline, over the character that
  // is typed over.
  enum class CursorLook { kOwn, kBlock, kUnderline };
  struct CursorState {
    bool visible = false;
    int row = 0;
    int col = 0;
    CursorLook look = CursorLook::kOwn;
    bool operator==(const CursorState&) const = default;
  };
  static constexpr CellLook kUnknownCell{0xFFFFFFFF, -1, -1};
  static constexpr int kBuiltCellBits = 10;
  struct BuiltCell {
    CellLook look = kUnknownCell;
    cchar_t cell{};
  };

  // The terminal's input modes of the full screen (bracketed paste, mouse
  // reports), on while we own it and off at every hand-over.
  void InputModes(bool on) {
    const std::string modes =
        on ? caps_->pasteOn + caps_->mouseOn : caps_->mouseOff + caps_->pasteOff;
    if (!modes.empty()) WriteToTerminal(modes);
  }

  // ---- Colours and cells -----------------------------------------------------

  void SetUpColours() {
    colourMode_ = ColourMode::kMono;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 256 && COLOR_PAIRS >= 257) {
      colourMode_ = ColourMode::k256;
      pairSet_.fill({-1, -1});
      pairPalette_ = kDefaultPalette;
      return;
    }
    // Eight colours, bold for bright foregrounds. Pair 0 cannot be set:
    // white on black takes it, black on black moves to its slot.
    colourMode_ = ColourMode::kBase;
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    for (int f = 0; f < 8; ++f)
      for (int b = 0; b < 8; ++b)
        if (const int pair = BasePair(f, b); pair != 0 && pair < COLOR_PAIRS)
          init_pair(static_cast<short>(pair), static_cast<short>(f), static_cast<short>(b));
  }

  static int BasePair(int cursesFg, int cursesBg) {
    if (cursesFg == COLOR_WHITE && cursesBg == COLOR_BLACK) return 0;
    const int pair = cursesFg * 8 + cursesBg;
    return pair == 0 ? COLOR_WHITE * 8 + COLOR_BLACK : pair;
  }

  // 256 colours: pair 1 + fg + 16 x bg for attribute colours 0-15 (a swapped
  // substitute puts a bright colour into the background). A pair is made
  // when a cell first shows it: making all 256 at the start would cost more
  // than the whole first frame's colours. Redefining a pair repaints the
  // cells that use it.
  int Pair256(int fg, int bg) {
    auto& have = pairSet_[static_cast<std::size_t>(fg + 16 * bg)];
    if (have.first < 0) DefinePair(fg, bg, have);
    return 1 + fg + 16 * bg;
  }

  void DefinePair(int fg, int bg, std::pair<int, int>& have) {
    const std::pair<int, int> want{Colour256(pairPalette_, fg), Colour256(pairPalette_, bg)};
    if (have == want) return;
    have = want;
    init_pair(static_cast<short>(1 + fg + 16 * bg), static_cast<short>(want.first),
              static_cast<short>(want.second));
  }

  // The pairs made so far follow a new palette.
  void SetPairs(const std::array<std::uint8_t, 16>& palette) {
    pairPalette_ = palette;
    for (int f = 0; f < 16; ++f)
      for (int b = 0; b < 16; ++b)
        if (auto& have = pairSet_[static_cast<std::size_t>(f + 16 * b)]; have.first >= 0)
          DefinePair(f, b, have);
  }

  // Building a cchar_t costs more than finding one built before: a frame
  // repeats a few hundred looks over its cells.
  cchar_t CellOf(const CellLook& look) {
    const auto slot = (static_cast<std::uint32_t>(look.glyph) * 2654435761u +
                       static_cast<std::uint32_t>(look.fg + 16 * look.bg) * 40503u) >>
                      (32 - kBuiltCellBits);
    BuiltCell& built = builtCells_[slot];
    if (built.look != look) built = {look, BuildCell(look)};
    return built.cell;
  }

  cchar_t BuildCell(const CellLook& look) {
    attr_t attrs = A_NORMAL;
    int pair = 0;
    switch (colourMode_) {
      case ColourMode::k256:
        pair = Pair256(look.fg, look.bg);
        break;
      case ColourMode::kBase:
        pair = BasePair(BaseColour(look.fg), BaseColour(look.bg));
        if (look.fg >= 8) attrs |= A_BOLD;
        break;
      case ColourMode::kMono:
        if (look.fg >= 8) attrs |= A_BOLD;
        if (look.bg != 0) attrs |= A_REVERSE;
        break;
    }
    const wchar_t text[2] = {static_cast<wchar_t>(look.glyph), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attrs, static_cast<short>(pair), nullptr);
    return cell;
  }

  // A frame drawn from nothing starts from rows filled with the page's most
  // common blank: its blank cells need not go to ncurses one by one, and
  // ncurses clears them on the terminal instead of writing each.
  void FillWithCommonBlank(const std::vector<Cell>& page, const GlyphTable& glyphs, int rows) {
    std::array<int, 256> count{};
    for (const Cell& cell : page)
      if (const CellLook look = LookOf(glyphs, cell); look.glyph == U' ')
        ++count[static_cast<std::size_t>(look.fg + 16 * look.bg)];
    const auto most = std::max_element(count.begin(), count.end()) - count.begin();
    if (count[static_cast<std::size_t>(most)] == 0) return;
    const CellLook blank{U' ', static_cast<int>(most % 16), static_cast<int>(most / 16)};
    const cchar_t cell = CellOf(blank);
    for (int r = 0; r < rows; ++r) mvwhline_set(stdscr, r, 0, &cell, kColumns);
    std::fill(shown_.begin(), shown_.end(), blank);
  }

  // The steps of Present. FitsTheTerminal: whether the terminal has the
  // mode's rows and 80 columns (asked for once a mode), else the notice
  // shown; the screen cleared after the notice.
  bool FitsTheTerminal(int rows) {
    if (rows != checkedRows_) {
      checkedRows_ = rows;
      if (LINES < rows || COLS < kColumns) RequestRows(rows);
    }
    if (LINES < rows || COLS < kColumns) {
      ShowNotice(rows);
      return false;
    }
    if (noticeShown_) {
      noticeShown_ = false;
      werase(stdscr);
      Invalidate();
    }
    return true;
  }

  // What is known of the terminal's cells sized to the mode's rows: true
  // when it was not, and nothing is known now.
  bool MatchShownRows(int rows) {
    if (shown_.size() == static_cast<std::size_t>(rows * kColumns)) return false;
    // A mode of fewer rows leaves the rows below blank.
    if (shownRows_ > rows) {
      wmove(stdscr, rows, 0);
      wclrtobot(stdscr);
    }
    shown_.assign(static_cast<std::size_t>(rows * kColumns), kUnknownCell);
    shownRows_ = rows;
    return true;
  }

  // Every row that may look different from last time goes to ncurses. A row
  // whose cells are as last time looks as last time, unless the glyphs
  // changed or the cursor is or was in it.
  void DrawChangedRows(const std::vector<Cell>& page, const GlyphTable& glyphs,
                       const CursorState& cursor, int rows) {
    const bool sameRowsSameLooks =
        !dirty_ && glyphs == lastGlyphs_ && lastPage_.size() == page.size();
    for (int r = 0; r < rows; ++r) {
      const auto rowStart = static_cast<std::ptrdiff_t>(r * kColumns);
      if (sameRowsSameLooks && r + 1 != cursor.row && r + 1 != lastCursor_.row &&
          std::equal(page.begin() + rowStart, page.begin() + rowStart + kColumns,
                     lastPage_.begin() + rowStart))
        continue;
      DrawRow(page, glyphs, cursor, r);
    }
  }

  // The cells of row r (0-based) that differ from what the terminal shows,
  // to ncurses a run at a time. In colour, blanks and full blocks share
  // their left neighbour's colours where the difference cannot be seen
  // (fewer colour changes to send); not under a visible cursor, which a
  // terminal may draw in the cell's colours.
  void DrawRow(const std::vector<Cell>& page, const GlyphTable& glyphs, const CursorState& cursor,
               int r) {
    const bool share = colourMode_ != ColourMode::kMono;
    CellLook left;
    std::array<cchar_t, kColumns> run;
    int runStart = 0;
    int runLength = 0;
    const auto putRun = [&] {
      if (runLength > 0) mvwadd_wchnstr(stdscr, r, runStart, run.data(), runLength);
      runLength = 0;
    };
    for (int c = 0; c < kColumns; ++c) {
      const std::size_t i = static_cast<std::size_t>(r * kColumns + c);
      CellLook look = LookOf(glyphs, page[i]);
      const bool underCursor = cursor.visible && cursor.row == r + 1 && cursor.col == c + 1;
      if (share && c > 0 && !underCursor) look = SharingColours(look, left);
      left = look;
      if (look == shown_[i]) {
        putRun();
        continue;
      }
      shown_[i] = look;
      if (runLength == 0) runStart = c;
      run[static_cast<std::size_t>(runLength++)] = CellOf(look);
    }
    putRun();
  }

  // Everything is drawn again at the next Present.
  void Invalidate() {
    dirty_ = true;
    std::fill(shown_.begin(), shown_.end(), kUnknownCell);
  }

  // ---- The cursor ------------------------------------------------------------

  static CursorLook CursorLookOf(const ScreenModel& m) {
    if (m.cursorFirst == kStandardCursorFirst && m.cursorLast == kStandardCursorLast)
      return CursorLook::kOwn;
    // More than half of the 8-line cell.
    return m.cursorLast - m.cursorFirst + 1 > 4 ? CursorLook::kBlock : CursorLook::kUnderline;
  }

  // The steady block and underline of DECSCUSR where the terminal has it
  // (terminfo "Ss"), and its parameter 0 to give the terminal's own style
  // back: "Se" of xterm's and tmux's entries is a fixed steady block, which
  // would leave a user who set a bar or a blinking cursor with ours.
  void SetUpCursorStyles() {
    cursorStyles_ = {};
    if (caps_->cursorStyle.empty()) return;
    cursorStyles_[static_cast<std::size_t>(CursorLook::kOwn)] = CapWith(caps_->cursorStyle, 0);
    cursorStyles_[static_cast<std::size_t>(CursorLook::kBlock)] = CapWith(caps_->cursorStyle, 2);
    cursorStyles_[static_cast<std::size_t>(CursorLook::kUnderline)] =
        CapWith(caps_->cursorStyle, 4);
    SetCursorResetBytes(cursorStyles_[static_cast<std::size_t>(CursorLook::kOwn)]);
  }

  // Visibility through ncurses; the style, where the terminal has styles,
  // only when it changes, after the visibility (xterm's cnorm stops the
  // blinking) and just before the frame. ncurses has no public way to put
  // bytes of ours into its own output buffer (putp goes through stdio), and
  // curs_set writes at once too. Without styles a tall shape is ncurses'
  // "very visible" cursor, which some terminals show as a block.
  void ShowCursorLook(const CursorState& cursor) {
    const bool styles = !cursorStyles_[0].empty();
    const bool tall = !styles && cursor.look == CursorLook::kBlock;
    const bool wasTall = !styles && lastCursor_.look == CursorLook::kBlock;
    if (cursor.visible != lastCursor_.visible || tall != wasTall || dirty_)
      curs_set(cursor.visible ? (tall ? 2 : 1) : 0);
    if (!styles || !cursor.visible || cursor.look == styleShown_) return;
    WriteToTerminal(cursorStyles_[static_cast<std::size_t>(cursor.look)]);
    styleShown_ = cursor.look;
    SetCursorStyled(cursor.look != CursorLook::kOwn);
  }

  // ---- Too small, size requests ----------------------------------------------

  void ShowNotice(int rowsNeeded) {
    const TermSize have{LINES, COLS};
    if (noticeShown_ && noticeSize_.rows == have.rows && noticeSize_.cols == have.cols) return;
    noticeShown_ = true;
    noticeSize_ = have;
    Invalidate();
    werase(stdscr);
    // A size such as "80 × 43" is never split across lines.
    const auto dims = [](int cols, int rows) {
      return std::to_string(cols) + "\u00A0×\u00A0" + std::to_string(rows);
    };
    const std::string first = "Das Terminal ist zu klein: benötigt " + dims(kColumns, rowsNeeded) +
                              ", vorhanden " + dims(have.cols, have.rows) + ".";
    std::vector<std::wstring> lines;
    for (const std::string& text : {first, std::string("Bitte das Fenster vergrößern.")}) {
      // Word wrap to the terminal's width.
      std::wstring line;
      for (const std::wstring& word : SplitWords(Wide(text))) {
        if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > have.cols) {
          lines.push_back(line);
          line.clear();
        }
        line += (line.empty() ? L"" : L" ") + word;
      }
      lines.push_back(line);
    }
    for (std::wstring& line : lines) std::replace(line.begin(), line.end(), L'\u00A0', L' ');
    const int top = std::max(0, (have.rows - static_cast<int>(lines.size())) / 2);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < have.rows; ++i) {
      const int width = std::min(static_cast<int>(lines[i].size()), have.cols);
      mvwaddnwstr(stdscr, top + static_cast<int>(i), std::max(0, (have.cols - width) / 2),
                  lines[i].c_str(), width);
    }
    curs_set(0);
    lastCursor_.visible = false;
    wnoutrefresh(stdscr);
    doupdate();
  }

  // Asks the terminal window for n rows of 80 columns (once for each n) and
  // gives it a moment to answer with SIGWINCH.
  void RequestRows(int n) {
    if (std::find(requested_.begin(), requested_.end(), n) != requested_.end()) return;
    requested_.push_back(n);
    const auto before = TtySize();
    if (!before) return;
    if (!resized_) originalSize_ = *before;
    WriteToTerminal("\x1b[8;" + std::to_string(n) + ";" + std::to_string(kColumns) + "t");
    std::optional<TermSize> now = before;
    for (int waited = 0; waited < 200; waited += 10) {
      SleepMs(10);
      now = TtySize();
      if (now && now->rows >= n && now->cols >= kColumns) break;
    }
    if (now && (now->rows != before->rows || now->cols != before->cols)) {
      resized_ = true;
      if (screen_) {
        resize_term(now->rows, now->cols);
        OnResize();
      }
    }
  }

  // ---- The picture left behind -----------------------------------------------

  // The shown page into the normal screen; in colour, as wide as the
  // terminal is, up to 80 columns.
  void PrintPicture(const ScreenModel& m, bool colour) {
    const auto size = TtySize();
    const int width = colour && size ? std::min(size->cols, kColumns) : kColumns;
    const std::string out = PictureText(m, linuxConsole_, colour ? caps_ : nullptr, width);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

  const bool linuxConsole_;         // TERM=linux: fonts without the block elements
  const TermCaps* caps_ = nullptr;  // the terminal's, from Open on
  SCREEN* screen_ = nullptr;        // ncurses' screen while the full screen is on
  ColourMode colourMode_ = ColourMode::kMono;
  std::array<std::pair<int, int>, 256> pairSet_{};  // 256 colours: each pair's fg, bg index
  std::array<std::uint8_t, 16> pairPalette_ = kDefaultPalette;  // the palette pairs follow
  std::array<BuiltCell, std::size_t{1} << kBuiltCellBits> builtCells_{};

  // What the terminal shows, to send only changed cells.
  std::vector<CellLook> shown_;
  int shownRows_ = 0;
  std::vector<Cell> lastPage_;
  GlyphTable lastGlyphs_;
  std::array<std::uint8_t, 16> lastPalette_ = kDefaultPalette;
  CursorState lastCursor_;
  bool dirty_ = true;  // draw everything at the next Present
  bool noticeShown_ = false;
  TermSize noticeSize_;

  // Cursor styles.
  std::array<std::string, 3> cursorStyles_;   // by CursorLook; empty without "Ss"
  CursorLook styleShown_ = CursorLook::kOwn;  // the style the terminal has now

  // Size requests.
  int checkedRows_ = 0;         // the mode's rows last compared to the terminal
  std::vector<int> requested_;  // row counts already asked for
  bool resized_ = false;        // a request changed the window: restore it at the end
  TermSize originalSize_;
};

}  // namespace

std::unique_ptr<TermRenderer> MakeTermRenderer(bool linuxConsole) {
  return std::make_unique<CursesRenderer>(linuxConsole);
}

void EndFullScreenAtExit() {
  if (isendwin()) return;
  ResetCursorStyleNow();
  endwin();
}

}  // namespace textkit
