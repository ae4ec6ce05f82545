// What a person sees: the probe in a real tmux pane, read back with
// capture-pane and its colour sequences.
#include <gtest/gtest.h>

#include "probe_screen.hpp"
#include "textkit/cp437.hpp"
#include "tmuxpane.hpp"

namespace {

constexpr int kVga256[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                             240, 63, 83, 87, 203, 207, 227, 231};

struct PaneCell {
  char32_t ch = U' ';
  int fg = -1;
  int bg = -1;
};

// capture-pane -e output: text with SGR sequences, one line a row.
std::vector<std::vector<PaneCell>> ParsePane(const std::string& text) {
  std::vector<std::vector<PaneCell>> rows(1);
  int fg = -1, bg = -1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\n') {
      rows.emplace_back();
      ++i;
      continue;
    }
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      const std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhlsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        const std::vector<int> p = kvtest::SgrNumbers(text.substr(i + 2, end - i - 2), ";:");
        for (std::size_t k = 0; k < p.size(); ++k) {
          const int v = p[k];
          if (v == 0) {
            fg = bg = -1;
          } else if (v >= 30 && v <= 37) {
            fg = v - 30;
          } else if (v >= 90 && v <= 97) {
            fg = v - 90 + 8;
          } else if (v == 39) {
            fg = -1;
          } else if (v >= 40 && v <= 47) {
            bg = v - 40;
          } else if (v >= 100 && v <= 107) {
            bg = v - 100 + 8;
          } else if (v == 49) {
            bg = -1;
          } else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? fg : bg) = p[k + 2];
            k += 2;
          } else if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
            k += 4;
          }
        }
      }
      i = end + 1;
      continue;
    }
    const char32_t ch = textkit::DecodeUtf8(text, i);
    rows.back().push_back(PaneCell{ch, fg, bg});
  }
  return rows;
}

// Lines scrolled off above the pane that are looked through.
constexpr int kHistory = 200;

TEST(ProbeTmux, APersonSeesEveryGlyphAndColourAndTheKeysWork) {
  kvtest::TmuxPane tmux({.socketPrefix = "kvprobe",
                         .session = "probe",
                         .dir = {},
                         .conf = {"set -g default-terminal tmux-256color"}});
  ASSERT_TRUE(tmux.Start(80, 43, "tmux-256color", {TKPROBE_PATH, "43"})) << "tmux did not start";
  ASSERT_TRUE(tmux.WaitRow(1, "tkprobe  Zeilen: 43"));
  ASSERT_TRUE(tmux.WaitRow(43, "Zeile 43"));

  const auto rows = ParsePane(tmux.Capture(true));
  ASSERT_GE(rows.size(), 43u);
  int wrong = 0;
  std::string first;
  for (int c = 0; c < 256; ++c) {
    const auto& row = rows[static_cast<std::size_t>(probe::CodeRow(c) - 1)];
    const std::size_t col = static_cast<std::size_t>(probe::CodeCol(c) - 1);
    ASSERT_GT(row.size(), col);
    const PaneCell cell = row[col];
    const char32_t glyph = textkit::Cp437ToUnicode(static_cast<std::uint8_t>(c));
    if (cell.ch != glyph || (probe::ForegroundSeen(glyph) && cell.fg != kVga256[c % 16]) ||
        (probe::BackgroundSeen(glyph) && cell.bg != kVga256[(c / 16) % 8])) {
      if (!wrong++)
        first = "code " + std::to_string(c) + ": U+" + std::to_string(cell.ch) + " fg " +
                std::to_string(cell.fg) + " bg " + std::to_string(cell.bg);
    }
  }
  EXPECT_EQ(wrong, 0) << "first: " << first;

  struct KeyCase {
    const char* key;
    const char* echo;
  };
  for (const KeyCase& k : {KeyCase{"F1", "Taste: 00 3B"}, KeyCase{"M-F11", "Taste: 00 8B"},
                           KeyCase{"M-F12", "Taste: 00 8C"}, KeyCase{"BTab", "Taste: 00 0F"},
                           KeyCase{"Home", "Taste: 00 47"}, KeyCase{"End", "Taste: 00 4F"},
                           KeyCase{"ä", "Taste: 84"}}) {
    tmux.Send({k.key});
    EXPECT_TRUE(tmux.WaitRow(probe::kEchoRow, k.echo)) << k.key;
  }
  tmux.Send({"Escape"});
  ASSERT_TRUE(tmux.WaitDead()) << "Escape did not end the probe";
  // tmux reports the exit status once it has reaped the process; under the
  // sanitizers it was seen to mark the pane dead without a status now and
  // then (a known tmux race between the pty's end and SIGCHLD),
  // so only a reported status is checked (the pty tests check it always).
  const std::string status = tmux.DeadStatus();
  if (!status.empty()) {
    EXPECT_EQ(status, "0");
  }
  // The picture stays in the normal screen.
  const auto lines = tmux.Lines(false, kHistory);
  bool title = false;
  for (const auto& l : lines) title = title || l.starts_with("tkprobe  Zeilen: 43  Seite: 0");
  EXPECT_TRUE(title) << tmux.Capture(false, kHistory);
  EXPECT_EQ(tmux.Query("#{alternate_on}"), "0");
}

}  // namespace
