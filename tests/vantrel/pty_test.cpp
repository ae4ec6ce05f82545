// The real editor in a pseudo-terminal read by libvterm: what the terminal
// itself is told about the cursor, which a tmux pane does not report.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "vtsession.hpp"

namespace {

namespace fs = std::filesystem;
using kvtest::VtSession;

const VTermKey kF2 = static_cast<VTermKey>(VTERM_KEY_FUNCTION(2));

// The editor beside a fixture VANTREL.DAT, on a 43-row xterm.
struct Editor {
  Editor() {
    fs::copy_file(VANTREL_EXE, dir / "vantrel");
    vtest::WriteResourceFile(dir.Path());
    vtest::WriteBytes(dir / "data.bin", vtest::Pattern(2000));
    vt = std::make_unique<VtSession>(dir / "vantrel", std::vector<std::string>{dir / "data.bin"},
                                     kvtest::VtOptions{43, 80, "xterm-256color"});
  }
  bool Shows(const std::string& text) {
    return vt->WaitFor([&] {
      for (int r = 1; r <= vt->Rows(); ++r)
        if (vt->RowText(r).find(text) != std::string::npos) return true;
      return false;
    });
  }
  // The key, then the cursor style it leaves (-1: none sent since the key).
  int StyleAfter(VTermKey key) {
    const std::size_t from = vt->Output().size();
    vt->Key(key);
    vt->Settle(100);
    return kvtest::LastCursorStyle(vt->Output().substr(from));
  }

  vtest::TempDir dir;
  std::unique_ptr<VtSession> vt;
};

// Overwrite is the editor's first mode in a field: a steady underline under
// the character typed over; Insert makes it a steady block and back. The hex
// window and the shell after the end have the terminal's own cursor.
TEST(Pty, SearchFieldCursorIsAnUnderlineForOverwriteAndABlockForInsert) {
  Editor e;
  ASSERT_TRUE(e.Shows("Position:     0"));
  e.vt->Settle(100);
  EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), -1) << "the hex window got a style";

  EXPECT_EQ(e.StyleAfter(kF2), 4);
  ASSERT_TRUE(e.Shows(" HEX-Nummer:"));
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_FALSE(e.vt->CursorBlinks());
  EXPECT_TRUE(e.vt->CursorVisible());

  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_FALSE(e.vt->CursorBlinks());
  // Typing and moving keep the shape and send no style again.
  for (const VTermKey key : {VTERM_KEY_LEFT, VTERM_KEY_RIGHT, VTERM_KEY_HOME})
    EXPECT_EQ(e.StyleAfter(key), -1);
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 4);
  EXPECT_EQ(e.vt->CursorShape(), VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);

  // Escape closes the dialog: the hex window's cursor is the terminal's own.
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_ESCAPE), 0);
  ASSERT_TRUE(e.Shows("Position:     0"));
  // The dialog again: its field starts in overwrite once more.
  EXPECT_EQ(e.StyleAfter(kF2), 4);
  EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e.Shows("Position:     0"));
  e.vt->Key(VTERM_KEY_ESCAPE);
  ASSERT_EQ(e.vt->WaitExit(), 0);
  EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), 0);
  EXPECT_FALSE(e.vt->AltScreen());
}

// A termination signal while the block is on in the field: the editor ends
// and the shell gets the terminal's own cursor style.
TEST(Pty, TheTerminalsOwnCursorComesBackWhenASignalEndsTheEditorInAField) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    Editor e;
    ASSERT_TRUE(e.Shows("Position:     0"));
    e.vt->Key(kF2);
    ASSERT_TRUE(e.Shows(" HEX-Nummer:"));
    EXPECT_EQ(e.StyleAfter(VTERM_KEY_INS), 2);
    e.vt->Signal(sig);
    ASSERT_TRUE(e.vt->WaitExit().has_value());
    EXPECT_EQ(kvtest::LastCursorStyle(e.vt->Output()), 0);
    EXPECT_FALSE(e.vt->AltScreen());
  }
}

}  // namespace
