// The terminal device for real: the probe in a pseudo-terminal, its screen
// read back through libvterm cell by cell.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "files.hpp"
#include "probe_screen.hpp"
#include "tempdir.hpp"
#include "textkit/cp437.hpp"
#include "tmuxpane.hpp"
#include "vtsession.hpp"

namespace {

using kvtest::VtCell;
using kvtest::VtOptions;
using kvtest::VtSession;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The xterm-256 indices of the VGA colours (nearest by RGB, 16-255).
constexpr int kVga256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};
// VGA colour order to the ANSI order of 8-colour terminals.
constexpr int kVgaAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The probe on its first screen, drawn to its last row.
std::unique_ptr<VtSession> StartProbe(std::vector<std::string> args, VtOptions options = {}) {
  auto s = std::make_unique<VtSession>(TKPROBE_PATH, args, options);
  EXPECT_TRUE(s->WaitText(1, "tkprobe  Zeilen:")) << "the probe screen did not appear";
  const int rows = std::atoi(args.at(0).c_str());
  if (rows > 0 && rows <= options.rows) {
    EXPECT_TRUE(s->WaitText(rows, "Zeile " + std::to_string(rows))) << "the screen was not drawn";
  }
  s->Settle();
  return s;
}

std::string EchoRow(const VtSession& s) { return s.RowText(probe::kEchoRow).substr(0, 30); }

bool WaitEcho(VtSession& s, const std::string& hex) {
  std::string want = "Taste: " + hex;
  want.resize(30, ' ');
  return s.WaitFor([&] { return EchoRow(s) == want; });
}

VTermKey Fn(int n) { return static_cast<VTermKey>(VTERM_KEY_FUNCTION(n)); }

char32_t Glyph(int code) { return textkit::Cp437ToUnicode(static_cast<std::uint8_t>(code)); }

// What a cell of fg on bg must look like on a terminal with 256 colours or
// with 8 (bold for bright; white on black in the terminal's default colours).
VtCell Expected(char32_t glyph, int fg, int bg, bool eightColours) {
  VtCell c;
  c.ch = glyph;
  if (!eightColours) {
    c.fg = kVga256[fg];
    c.bg = kVga256[bg];
    return c;
  }
  c.bold = fg >= 8;
  c.fg = kVgaAnsi[fg % 8];
  c.bg = kVgaAnsi[bg % 8];
  return c;
}

std::string Describe(const VtCell& c) {
  std::ostringstream s;
  s << "U+" << std::hex << static_cast<unsigned>(c.ch) << std::dec << " fg " << c.fg << " bg "
    << c.bg << (c.bold ? " bold" : "");
  return s.str();
}

// Compares the code table with what the terminal shows; row offset for the
// picture left in the normal screen.
std::vector<std::string> CodeTableFaults(const VtSession& s, bool eightColours, int rowOffset = 0) {
  std::vector<std::string> faults;
  for (int code = 0; code < 256; ++code) {
    const int fg = code % 16, bg = (code / 16) % 8;
    const VtCell want = Expected(Glyph(code), fg, bg, eightColours);
    const VtCell got = s.CellAt(probe::CodeRow(code) + rowOffset, probe::CodeCol(code));
    const VtCell left = s.CellAt(probe::CodeRow(code) + rowOffset, probe::CodeCol(code) - 1);
    const bool fgSeen = probe::ForegroundSeen(want.ch), bgSeen = probe::BackgroundSeen(want.ch);
    // With 8 colours white on black is colour pair 0, which ncurses may send
    // as the terminal's default colours; a blank on black may take it too.
    const bool pairZero = eightColours && (fg % 8 == 7 || !fgSeen) && bg == 0;
    const auto same = [&](int have, int expected) {
      return have == expected || (pairZero && have == -1);
    };
    if (got.ch != want.ch || (fgSeen && (!same(got.fg, want.fg) || got.bold != want.bold)) ||
        (bgSeen && !same(got.bg, want.bg)) ||
        !(left.bg == want.bg || (eightColours && bg == 0 && left.bg == -1)))
      faults.push_back("code " + std::to_string(code) + ": want " + Describe(want) + ", got " +
                       Describe(got));
  }
  return faults;
}

void ExpectRestored(const VtSession& s, const termios& before) {
  EXPECT_FALSE(s.AltScreen()) << "alternate screen not left";
  EXPECT_TRUE(s.CursorVisible()) << "cursor left hidden";
  // A style of ours, if one was set, is followed by the terminal's own.
  const int style = kvtest::LastCursorStyle(s.Output());
  EXPECT_TRUE(style == -1 || style == 0) << "cursor style " << style << " left on";
  const termios after = s.Modes();
  EXPECT_EQ(after.c_lflag, before.c_lflag) << "local modes (echo, canonical) not restored";
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
}

struct TermCase {
  const char* term;
  bool eightColours;
};

class ProbeScreen : public testing::TestWithParam<TermCase> {};

TEST_P(ProbeScreen, EveryCodeInItsColoursAndNoStrayControlBytes) {
  auto s = StartProbe({"25"}, VtOptions{25, 80, GetParam().term});
  EXPECT_TRUE(GetParam().eightColours || s->AltScreen());
  const auto faults = CodeTableFaults(*s, GetParam().eightColours);
  EXPECT_TRUE(faults.empty()) << faults.size() << " cells wrong, first: " << faults.front();
  EXPECT_EQ(s->RowText(25).substr(0, 8), "Zeile 25");
  EXPECT_EQ(s->CellAt(1, 1).bg, GetParam().eightColours ? kVgaAnsi[1] : kVga256[1]);
  const auto stray = kvtest::StrayControlBytes(s->Output());
  EXPECT_TRUE(stray.empty()) << stray.size() << " stray control bytes, first at " << stray.front()
                             << ": "
                             << testing::PrintToString(s->Output().substr(
                                    stray.front() > 8 ? stray.front() - 8 : 0, 16));
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
  // The terminal's own palette, perhaps a theme of the user's, is left alone.
  EXPECT_EQ(s->Output().find("\x1b]104"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terms, ProbeScreen,
                         testing::Values(TermCase{"xterm-256color", false},
                                         TermCase{"tmux-256color", false}, TermCase{"xterm", true},
                                         TermCase{"linux", true}),
                         [](const testing::TestParamInfo<TermCase>& p) {
                           std::string name = p.param.term;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

class ProbeKeys : public testing::TestWithParam<const char*> {};

TEST_P(ProbeKeys, TerminalKeysArriveAsPcKeyCodes) {
  auto s = StartProbe({"25"}, VtOptions{25, 80, GetParam()});
  struct Case {
    const char* what;
    std::function<void(VtSession&)> type;
    const char* echo;
  };
  const std::vector<Case> cases = {
      {"F1", [](VtSession& v) { v.Key(Fn(1)); }, "00 3B"},
      {"Alt+F11", [](VtSession& v) { v.Key(Fn(11), VTERM_MOD_ALT); }, "00 8B"},
      {"F10", [](VtSession& v) { v.Key(Fn(10)); }, "00 44"},
      {"Alt+F12", [](VtSession& v) { v.Key(Fn(12), VTERM_MOD_ALT); }, "00 8C"},
      {"Shift+Tab", [](VtSession& v) { v.Key(VTERM_KEY_TAB, VTERM_MOD_SHIFT); }, "00 0F"},
      {"Escape, F11", [](VtSession& v) { v.Send("\x1b\x1b[23~"); }, "00 8B"},
      {"Home", [](VtSession& v) { v.Key(VTERM_KEY_HOME); }, "00 47"},
      {"Escape, F12", [](VtSession& v) { v.Send("\x1b\x1b[24~"); }, "00 8C"},
      {"End as tmux sends it", [](VtSession& v) { v.Send("\x1b[4~"); }, "00 4F"},
      {"Home as tmux sends it", [](VtSession& v) { v.Send("\x1b[1~"); }, "00 47"},
      {"Up", [](VtSession& v) { v.Key(VTERM_KEY_UP); }, "00 48"},
      {"PgDn", [](VtSession& v) { v.Key(VTERM_KEY_PAGEDOWN); }, "00 51"},
      {"Delete", [](VtSession& v) { v.Key(VTERM_KEY_DEL); }, "00 53"},
      {"Insert", [](VtSession& v) { v.Key(VTERM_KEY_INS); }, "00 52"},
      {"Enter", [](VtSession& v) { v.Key(VTERM_KEY_ENTER); }, "0D"},
      {"Backspace", [](VtSession& v) { v.Key(VTERM_KEY_BACKSPACE); }, "08"},
      {"Tab", [](VtSession& v) { v.Key(VTERM_KEY_TAB); }, "09"},
      {"Ctrl+F", [](VtSession& v) { v.Send("\x06"); }, "06"},
      {"ä as UTF-8", [](VtSession& v) { v.Char(U'ä'); }, "84"},
      {"ñ as UTF-8", [](VtSession& v) { v.Char(U'ñ'); }, "A4"},
  };
  for (const Case& c : cases) {
    c.type(*s);
    EXPECT_TRUE(WaitEcho(*s, c.echo)) << c.what << ": echo shows \"" << EchoRow(*s) << "\"";
  }
  // A character that code page 437 lacks is dropped: the echo stays.
  s->Char(U'€');
  s->Settle(150);
  EXPECT_TRUE(WaitEcho(*s, "A4")) << EchoRow(*s);
  // A lone Escape ends the probe.
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Terms, ProbeKeys,
                         testing::Values("xterm-256color", "tmux-256color", "screen", "linux"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

// Reads without waiting take what has arrived and come back at once: 100
// reads of nothing in far less than one idle pause of 10 ms each would take
// (the bound leaves room for the sanitizers and a loaded machine).
TEST(ProbeKeyRead, ReadingWithoutWaitingTakesWhatHasArrivedAndNeverWaits) {
  auto s = StartProbe({"25"});
  const auto result = [&] { return s->RowText(22).substr(11); };
  // Each burst in one write: all of it has arrived when n is handled.
  for (const auto& [burst, waiting] : {std::pair{"nx\x1b[6~z", "78 00 51 7A"}, {"ny", "79"}}) {
    const std::string want = "Wartend: " + std::string(waiting) + " / 100 Abfragen: 0 Tasten, ";
    s->Send(burst);
    ASSERT_TRUE(s->WaitFor([&] { return result().rfind(want, 0) == 0; })) << result();
    const std::string text = result();
    const long us = std::stol(text.substr(want.size()));
    EXPECT_LT(us, 200000) << text;
  }
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

// A wait with a deadline sleeps: it ends at the deadline without a key,
// with little CPU time spent, or at once when a key comes.
TEST(ProbeKeyRead, AWaitWithADeadlineSleepsUntilAKeyOrTheDeadline) {
  auto s = StartProbe({"25"});
  const auto result = [&] { return s->RowText(23).substr(11); };
  const auto number = [](const std::string& text, const std::string& after) {
    return std::stol(text.substr(text.find(after) + after.size()));
  };
  s->Send("w");
  ASSERT_TRUE(s->WaitFor([&] { return result().find("Taste: -.") != std::string::npos; }))
      << result();
  std::string text = result();
  EXPECT_GE(number(text, "Frist: "), 290) << text;
  EXPECT_LT(number(text, "Frist: "), 5000) << text;
  EXPECT_LT(number(text, "CPU "), 100) << text;  // a loop that polls would take about 300
  s->Send("wx");
  ASSERT_TRUE(s->WaitFor([&] { return result().find("Taste: 78.") != std::string::npos; }))
      << result();
  text = result();
  EXPECT_LT(number(text, "Frist: "), 290) << text;
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

// What a key draws and takes back before the program sleeps again never
// reaches the terminal: the screen is written once, when the key is done.
TEST(ProbeKeyRead, TheScreenIsWrittenOnceAKeyIsDone) {
  auto s = StartProbe({"25"});
  for (const char* args : {"", "--wait"}) {
    SCOPED_TRACE(args);
    if (*args) s = StartProbe({"25", args});
    const std::size_t before = s->Output().size();
    s->Send("m");
    ASSERT_TRUE(WaitEcho(*s, "6D"));
    s->Settle(50);
    const std::string written = s->Output().substr(before);
    EXPECT_EQ(written.find('*'), std::string::npos) << testing::PrintToString(written);
    s->Send("o");  // the marker for real
    ASSERT_TRUE(
        s->WaitFor([&] { return s->CellAt(probe::kMarkerRow, probe::kMarkerCol).ch == U'*'; }));
    s->Key(VTERM_KEY_ESCAPE);
    EXPECT_EQ(s->WaitExit(), 0);
  }
}

TEST(ProbeEnd, RestoresTheTerminalAndLeavesThePicture) {
  // A 43-row terminal keeps the plain lines and the whole picture in view.
  auto s =
      std::make_unique<VtSession>(TKPROBE_PATH, std::vector<std::string>{"25"}, VtOptions{43, 80});
  const termios before = s->InitialModes();
  ASSERT_TRUE(s->WaitText(1, "tkprobe  Zeilen:"));
  s->Settle();
  s->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(s->WaitExit(), 0);
  ExpectRestored(*s, before);

  // The plain lines from before the full screen, with their colours.
  EXPECT_EQ(s->RowText(1).substr(0, 26), "tkprobe: Start (43 Zeilen)");
  EXPECT_EQ(s->RowText(2).rfind("gelb auf blau äöü", 0), 0u) << s->RowText(2);
  EXPECT_EQ(s->CellAt(1, 1).fg, -1);
  EXPECT_EQ(s->CellAt(2, 1).fg, kVga256[14]);
  EXPECT_EQ(s->CellAt(2, 1).bg, kVga256[1]);
  // Then the picture: the shown page, colours included, up to its last row.
  EXPECT_EQ(s->RowText(3).substr(0, 19), "tkprobe  Zeilen: 25");
  EXPECT_EQ(s->CellAt(3, 1).bg, kVga256[1]);
  const auto faults = CodeTableFaults(*s, false, 2);
  EXPECT_TRUE(faults.empty()) << faults.size() << " picture cells wrong, first: " << faults.front();
  EXPECT_EQ(s->RowText(27).substr(0, 8), "Zeile 25");
  EXPECT_EQ(s->RowText(28).find_first_not_of(' '), std::string::npos);
}

TEST(ProbeEnd, SignalsAndCrashesRestoreTheTerminal) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<void(VtSession&)> end;
    int exitCode;  // -1: any abnormal end (the sanitizers report a crash their way)
  };
  const std::vector<Case> cases = {
      {"SIGTERM while waiting", {"25", "--wait"}, [](VtSession& v) { v.Signal(SIGTERM); }, 2},
      {"SIGHUP while waiting", {"25", "--wait"}, [](VtSession& v) { v.Signal(SIGHUP); }, 2},
      {"SIGINT while polling", {"25"}, [](VtSession& v) { v.Signal(SIGINT); }, 2},
      {"SIGSEGV", {"25"}, [](VtSession& v) { v.Send("k"); }, kSanitized ? -1 : 128 + SIGSEGV},
      {"std::terminate", {"25"}, [](VtSession& v) { v.Send("t"); }, 128 + SIGABRT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VtSession s(TKPROBE_PATH, c.args, VtOptions{});
    const termios before = s.InitialModes();
    ASSERT_TRUE(s.WaitText(1, "tkprobe  Zeilen:"));
    s.Settle();
    ASSERT_TRUE(s.AltScreen());
    // The low cursor shape is on when the end comes.
    s.Send("u");
    ASSERT_TRUE(s.WaitFor([&] { return s.CursorShape() == VTERM_PROP_CURSORSHAPE_UNDERLINE; }));
    c.end(s);
    const auto code = s.WaitExit();
    ASSERT_TRUE(code.has_value());
    if (c.exitCode >= 0)
      EXPECT_EQ(*code, c.exitCode);
    else
      EXPECT_NE(*code, 0);
    ExpectRestored(s, before);
    EXPECT_NE(s.CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  }
}

// The model's cursor shape as the terminal's cursor style (DECSCUSR) where
// the terminal has one (terminfo Ss): a tall shape a steady block, a low one
// a steady underline, the standard shape the terminal's own cursor; each sent
// once when it changes. Elsewhere ncurses' visibility alone: the "very
// visible" cursor for a tall shape, the normal one otherwise.
struct ShapeCase {
  const char* term;
  const char* veryVisible;  // cvvis; "" when the terminal has styles
  const char* normal;       // cnorm
};

class ProbeCursorShape : public testing::TestWithParam<ShapeCase> {};

TEST_P(ProbeCursorShape, ShownAsTheTerminalCanAndGivenBackAtTheEnd) {
  const ShapeCase& c = GetParam();
  auto s = StartProbe({"25"}, VtOptions{25, 80, c.term});
  const termios before = s->InitialModes();
  const bool styles = *c.veryVisible == '\0';
  // The standard shape sends no style.
  EXPECT_EQ(kvtest::LastCursorStyle(s->Output()), -1);
  struct Step {
    const char* key;
    int style;      // the last style sent
    int shape;      // as libvterm shows it
    char fallback;  // without styles: 'v' cvvis, 'n' cnorm, '-' neither
  };
  const std::vector<Step> steps = {
      {"u", 4, VTERM_PROP_CURSORSHAPE_UNDERLINE, '-'}, {"i", 2, VTERM_PROP_CURSORSHAPE_BLOCK, 'v'},
      {"u", 4, VTERM_PROP_CURSORSHAPE_UNDERLINE, 'n'}, {"s", 0, VTERM_PROP_CURSORSHAPE_BLOCK, '-'},
      {"i", 2, VTERM_PROP_CURSORSHAPE_BLOCK, 'v'},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.key);
    const std::size_t from = s->Output().size();
    s->Send(step.key);
    ASSERT_TRUE(WaitEcho(*s, probe::KeyHex(textkit::keys::Char(*step.key))));
    // The style may follow the echo in a later piece of the output.
    if (styles) {
      EXPECT_TRUE(s->WaitFor(
          [&] { return kvtest::LastCursorStyle(s->Output().substr(from)) == step.style; }));
    } else if (step.fallback != '-') {
      const char* sent = step.fallback == 'v' ? c.veryVisible : c.normal;
      EXPECT_TRUE(s->WaitFor([&] { return s->Output().find(sent, from) != std::string::npos; }));
    }
    s->Settle(50);
    const std::string written = s->Output().substr(from);
    if (styles) {
      EXPECT_EQ(kvtest::LastCursorStyle(written), step.style) << testing::PrintToString(written);
      EXPECT_EQ(s->CursorShape(), step.shape);
      EXPECT_TRUE(step.style == 0 || !s->CursorBlinks()) << "a style of ours blinks";
      continue;
    }
    EXPECT_EQ(kvtest::LastCursorStyle(written), -1) << testing::PrintToString(written);
    EXPECT_EQ(written.find(c.veryVisible) != std::string::npos, step.fallback == 'v')
        << testing::PrintToString(written);
    EXPECT_EQ(written.find(c.normal) != std::string::npos, step.fallback == 'n')
        << testing::PrintToString(written);
  }
  // Keys that leave the shape alone send no style.
  const std::size_t from = s->Output().size();
  s->Send("o");
  ASSERT_TRUE(
      s->WaitFor([&] { return s->CellAt(probe::kMarkerRow, probe::kMarkerCol).ch == U'*'; }));
  s->Send("o");
  ASSERT_TRUE(
      s->WaitFor([&] { return s->CellAt(probe::kMarkerRow, probe::kMarkerCol).ch == U'.'; }));
  s->Send("n");
  ASSERT_TRUE(s->WaitText(22, "Wartend:"));
  s->Settle(50);
  EXPECT_EQ(s->Output().find(" q", from), std::string::npos);
  // The end while the block is on: the terminal's own style comes back.
  s->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(s->WaitExit(), 0);
  ExpectRestored(*s, before);
  EXPECT_EQ(kvtest::LastCursorStyle(s->Output()), styles ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(
    Terms, ProbeCursorShape,
    testing::Values(ShapeCase{"xterm-256color", "", ""}, ShapeCase{"tmux-256color", "", ""},
                    ShapeCase{"screen", "\x1b[34l", "\x1b[34h\x1b[?25h"},
                    ShapeCase{"linux", "\x1b[?25h\x1b[?8c", "\x1b[?25h\x1b[?0c"}),
    [](const testing::TestParamInfo<ShapeCase>& p) {
      std::string name = p.param.term;
      for (char& c : name)
        if (c == '-') c = '_';
      return name;
    });

TEST(ProbeSize, TooSmallShowsANoticeUntilTheTerminalGrows) {
  auto s =
      std::make_unique<VtSession>(TKPROBE_PATH, std::vector<std::string>{"43"}, VtOptions{24, 80});
  const auto noticeRow = [&]() -> int {
    for (int r = 1; r <= s->Rows(); ++r)
      if (s->RowText(r).find("Das Terminal ist zu klein: benötigt 80 × 43, vorhanden 80 × 24.") !=
          std::string::npos)
        return r;
    return 0;
  };
  ASSERT_TRUE(s->WaitFor([&] { return noticeRow() > 0; })) << s->RowText(12);
  EXPECT_NE(s->RowText(noticeRow() + 1).find("Bitte das Fenster vergrößern."), std::string::npos);
  EXPECT_NE(s->Output().find("\x1b[8;43;80t"), std::string::npos) << "no resize request";
  EXPECT_FALSE(s->CursorVisible());
  // Keys still reach the program while the notice shows.
  s->Key(Fn(1));
  s->Settle();
  s->Resize(43, 80);
  ASSERT_TRUE(s->WaitText(1, "tkprobe  Zeilen: 43"));
  EXPECT_TRUE(WaitEcho(*s, "00 3B"));
  EXPECT_TRUE(s->WaitText(43, "Zeile 43"));
  s->WaitFor([&] { return CodeTableFaults(*s, false).empty(); });
  const auto faults = CodeTableFaults(*s, false);
  EXPECT_TRUE(faults.empty()) << faults.size() << " cells wrong, first: " << faults.front();
  EXPECT_EQ(s->RowText(43).substr(0, 8), "Zeile 43");
  // Shrinking brings the notice back; Escape still ends the program.
  s->Resize(20, 60);
  ASSERT_TRUE(s->WaitFor([&] {
    for (int r = 1; r <= 20; ++r)
      if (s->RowText(r).find("60 × 20.") != std::string::npos) return true;
    return false;
  }));
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST(ProbeSize, DisplayCheckAsksTheWindowToGrow) {
  VtSession plain(TKPROBE_PATH, {"25", "--check"}, VtOptions{25, 80});
  ASSERT_TRUE(plain.WaitText(1, "tkprobe  Zeilen: 25"));
  EXPECT_TRUE(plain.WaitText(1, "43: nein"));
  EXPECT_NE(plain.Output().find("\x1b[8;43;80t"), std::string::npos);
  plain.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(plain.WaitExit(), 0);

  VtOptions options{25, 80};
  options.honourResize = true;
  VtSession grown(TKPROBE_PATH, {"25", "--check"}, options);
  ASSERT_TRUE(grown.WaitText(1, "tkprobe  Zeilen: 25"));
  EXPECT_TRUE(grown.WaitText(1, "43: ja"));
  EXPECT_EQ(grown.Rows(), 43);
  grown.Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(grown.WaitExit(), 0);
  EXPECT_EQ(grown.Rows(), 25);  // given back at the end
}

TEST(ProbeSize, AWindowThatFollowsTheRequestGetsItsSizeBack) {
  VtOptions options{24, 80};
  options.honourResize = true;
  VtSession s(TKPROBE_PATH, {"43"}, options);
  ASSERT_TRUE(s.WaitText(1, "tkprobe  Zeilen: 43"));
  EXPECT_EQ(s.Rows(), 43);
  EXPECT_EQ(s.Output().find("zu klein"), std::string::npos);
  s.Settle();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.Rows(), 24);
}

TEST(ProbeSize, ModesOfFewerRowsShowTopLeftAndBlankTheRest) {
  auto s = StartProbe({"43"}, VtOptions{50, 100});
  EXPECT_EQ(s->RowText(43).substr(0, 8), "Zeile 43");
  s->Send("2");
  ASSERT_TRUE(s->WaitText(1, "tkprobe  Zeilen: 25"));
  // The whole new frame: the old rows below the mode's blanked, the table drawn.
  EXPECT_TRUE(s->WaitFor([&] {
    return s->RowText(43).find_first_not_of(' ') == std::string::npos &&
           s->RowText(25).starts_with("Zeile 25") && CodeTableFaults(*s, false).empty();
  }));
  s->Settle();
  EXPECT_EQ(s->RowText(25).substr(0, 8), "Zeile 25");
  for (int r = 26; r <= 50; ++r)
    EXPECT_EQ(s->RowText(r).find_first_not_of(' '), std::string::npos) << "row " << r;
  for (int r = 1; r <= 25; ++r)
    for (int c = 81; c <= 100; ++c)
      EXPECT_EQ(s->CellAt(r, c).ch, U' ') << "row " << r << " column " << c;
  const auto faults = CodeTableFaults(*s, false);
  EXPECT_TRUE(faults.empty()) << faults.size() << " cells wrong, first: " << faults.front();
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST(ProbeOutput, OnlyChangedCellsAreSent) {
  auto s = StartProbe({"25"});
  s->Send("o");
  ASSERT_TRUE(WaitEcho(*s, "6F"));
  s->Settle();
  // The same key again: the echo stays, one cell changes.
  std::size_t before = s->Output().size();
  s->Send("o");
  ASSERT_TRUE(
      s->WaitFor([&] { return s->CellAt(probe::kMarkerRow, probe::kMarkerCol).ch == U'.'; }));
  s->Settle();
  const std::size_t oneCell = s->Output().size() - before;
  // The other page differs in every cell.
  before = s->Output().size();
  s->Send("p");
  ASSERT_TRUE(s->WaitText(1, "Seite 1"));
  // Every row of the other page, not only its first one.
  EXPECT_TRUE(s->WaitFor([&] {
    for (int r = 1; r <= 25; ++r)
      if (s->CellAt(r, 80).ch != Glyph(probe::kPage1Char)) return false;
    return true;
  }));
  s->Settle();
  const std::size_t fullPage = s->Output().size() - before;
  EXPECT_GT(oneCell, 0u);
  EXPECT_LT(oneCell, 100u);
  EXPECT_GT(fullPage, 25u * 80u);
  EXPECT_EQ(s->CellAt(25, 80).ch, Glyph(probe::kPage1Char));
  EXPECT_EQ(s->CellAt(25, 80).bg, kVga256[4]);
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST(ProbeOutput, PaletteAndOwnFontTakeEffect) {
  auto s = StartProbe({"25"});
  const int line = probe::kSubstitutedLine, block = probe::kSubstitutedBlock;
  const auto at = [&](int code) { return s->CellAt(probe::CodeRow(code), probe::CodeCol(code)); };
  s->Send("c");  // palette entry 1 becomes white
  ASSERT_TRUE(s->WaitFor([&] { return at(1).fg == 231 && at(16).bg == 231; })) << Describe(at(1));
  EXPECT_EQ(at(16).bg, 231);
  EXPECT_EQ(at(2).fg, kVga256[2]);
  s->Send("C");
  ASSERT_TRUE(s->WaitFor([&] { return at(1).fg == kVga256[1] && at(16).bg == kVga256[1]; }));
  s->Send("f");  // own font: substitutes, the block with its colours swapped
  ASSERT_TRUE(s->WaitFor([&] { return at(line).ch == U'\u258F' && at(block).ch == U'\u2586'; }))
      << Describe(at(line));
  EXPECT_EQ(at(line).fg, kVga256[line % 16]);
  EXPECT_EQ(at(block).ch, U'\u2586');
  EXPECT_EQ(at(block).fg, kVga256[(block / 16) % 8]);
  EXPECT_EQ(at(block).bg, kVga256[block % 16]);
  s->Send("r");
  ASSERT_TRUE(
      s->WaitFor([&] { return at(line).ch == Glyph(line) && at(block).ch == Glyph(block); }));
  EXPECT_EQ(at(block).ch, Glyph(block));
  EXPECT_EQ(at(block).fg, kVga256[block % 16]);
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST(ProbeOutput, LinuxConsoleGetsTheReducedSubstitutes) {
  auto s = StartProbe({"25"}, VtOptions{25, 80, "linux"});
  const auto at = [&](int code) { return s->CellAt(probe::CodeRow(code), probe::CodeCol(code)); };
  s->Send("f");
  ASSERT_TRUE(s->WaitFor([&] {
    return at(probe::kSubstitutedBlock).ch == U'\u2588' && at(probe::kSubstitutedLine).ch == U' ';
  }));
  EXPECT_EQ(at(probe::kSubstitutedLine).ch, U' ');
  EXPECT_EQ(at(probe::kSubstitutedBlock).fg, kVgaAnsi[probe::kSubstitutedBlock % 8]);
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

TEST(ProbeCommand, TheTerminalIsLentAndTheScreenComesBack) {
  const kvtest::ScratchDir dir("kvprobe");
  const std::string modes = dir / "modes";
  auto s = StartProbe({"25", "--run", "/bin/sh", "-c", "stty -a > \"$0\"; printf lent", modes});
  // The command gets the terminal's own cursor style, the screen its block
  // back afterwards.
  s->Send("i");
  ASSERT_TRUE(WaitEcho(*s, "69"));
  s->Send("x");
  ASSERT_TRUE(s->WaitText(21, "Befehl beendet: 0"));
  s->WaitFor([&] { return s->AltScreen() && CodeTableFaults(*s, false).empty(); });
  s->Settle();
  EXPECT_TRUE(s->AltScreen());
  const std::size_t lent = s->Output().find("lent");
  ASSERT_NE(lent, std::string::npos);
  EXPECT_EQ(kvtest::LastCursorStyle(s->Output().substr(0, lent)), 0);
  EXPECT_EQ(kvtest::LastCursorStyle(s->Output().substr(lent)), 2);
  const auto faults = CodeTableFaults(*s, false);
  EXPECT_TRUE(faults.empty()) << faults.size() << " cells wrong after the command";
  // The program ran on the normal screen in the terminal's normal modes.
  const std::string text = kvtest::ReadText(modes);
  EXPECT_NE(text.find(" icanon"), std::string::npos) << text;
  EXPECT_NE(text.find(" echo "), std::string::npos) << text;
  EXPECT_NE(s->Output().find("lent"), std::string::npos);
  // Keys still decode afterwards.
  s->Key(Fn(1));
  EXPECT_TRUE(WaitEcho(*s, "00 3B"));
  s->Key(VTERM_KEY_ESCAPE);
  EXPECT_EQ(s->WaitExit(), 0);
}

// Runs the probe without a terminal: stdin from /dev/null, stdout a pipe.
// headless: with the test switch that lets the full screen run unseen.
std::pair<int, std::string> RunInPipe(const std::vector<std::string>& args, bool headless = false) {
  std::vector<std::string> command{TKPROBE_PATH};
  command.insert(command.end(), args.begin(), args.end());
  std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
  if (headless) env.push_back("KV_HEADLESS_OK=1");
  const kvtest::Captured run = kvtest::CaptureOutput(command, {.stdinFromNull = true, .env = env});
  EXPECT_TRUE(run.started) << "no pipe or no child process";
  return {run.exitCode, run.out};
}

TEST(ProbePipe, PlainLinesAndThePictureWithoutATerminal) {
  auto [code, out] = RunInPipe({"--plain"});
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "tkprobe: Start (25 Zeilen)\ngelb auf blau äöü\n");

  // The full screen without a terminal is refused at the first mode switch
  // (the message goes to standard error, not into the pipe).
  std::tie(code, out) = RunInPipe({"25"});
  EXPECT_EQ(code, 3);
  EXPECT_EQ(out, "tkprobe: Start (25 Zeilen)\ngelb auf blau äöü\n");

  // With the test switch: the first key read is Escape, the picture comes
  // out as plain UTF-8.
  std::tie(code, out) = RunInPipe({"25"}, true);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.find('\x1b'), std::string::npos);
  EXPECT_NE(
      out.find("tkprobe: Start (25 Zeilen)\ngelb auf blau äöü\ntkprobe  Zeilen: 25  Seite: 0\n"),
      std::string::npos)
      << out;
  EXPECT_NE(out.find("\n0_       ☺   ☻   ♥"), std::string::npos) << out;
  EXPECT_NE(out.find("Taste: 1B"), std::string::npos);
  EXPECT_NE(out.find("Zeile 25\n"), std::string::npos);
}

TEST(ProbePlain, KeysBeforeTheFullScreen) {
  VtSession s(TKPROBE_PATH, {"25", "--keys"}, VtOptions{43, 80});
  const termios before = s.InitialModes();
  ASSERT_TRUE(s.WaitText(2, "gelb auf blau"));
  struct Case {
    std::function<void(VtSession&)> type;
    const char* line;
  };
  const std::vector<Case> cases = {
      {[](VtSession& v) { v.Key(Fn(1)); }, "Taste: 00 3B"},
      {[](VtSession& v) { v.Key(Fn(11), VTERM_MOD_ALT); }, "Taste: 00 8B"},
      {[](VtSession& v) { v.Send("\x1b[1~"); }, "Taste: 00 47"},
      {[](VtSession& v) { v.Char(U'ä'); }, "Taste: 84"},
      {[](VtSession& v) { v.Key(VTERM_KEY_ENTER); }, "Taste: 0D"},
      {[](VtSession& v) { v.Key(VTERM_KEY_ESCAPE); }, "Taste: 1B"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    cases[i].type(s);
    // The last one, Escape, is followed by the full screen at once.
    if (i + 1 < cases.size()) {
      ASSERT_TRUE(s.WaitText(static_cast<int>(3 + i), cases[i].line));
    }
  }
  ASSERT_TRUE(s.WaitText(1, "tkprobe  Zeilen: 25"));
  s.Settle();
  s.Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(s.WaitExit(), 0);
  // Back in the normal screen: one line a key, nothing echoed by the
  // terminal, its modes as they were.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string want = cases[i].line;
    want.resize(80, ' ');
    EXPECT_EQ(s.RowText(static_cast<int>(3 + i)), want);
  }
  EXPECT_EQ(s.Modes().c_lflag, before.c_lflag);
  EXPECT_EQ(s.Modes().c_iflag, before.c_iflag);
}

TEST(ProbePlain, ColoursOnATerminalWithoutTheFullScreen) {
  VtSession s(TKPROBE_PATH, {"--plain"}, VtOptions{});
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_EQ(s.RowText(2).rfind("gelb auf blau äöü", 0), 0u) << s.RowText(2);
  EXPECT_EQ(s.CellAt(2, 1).fg, kVga256[14]);
  EXPECT_EQ(s.CellAt(2, 1).bg, kVga256[1]);
  EXPECT_EQ(s.Output().find("\x1b[?1049h"), std::string::npos);
}

}  // namespace
