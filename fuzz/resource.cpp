// Fuzz target: the editor's resource file VANTREL.DAT as the editor loads it:
// the index at start-up, the font for the screen, the header image, both
// help pages and the exit image. The input is the whole file. A failure must
// be one that a damaged file explains (a bad position, a block past the end,
// a foreign file) and end through the editor's fatal path with exit code 16;
// whatever is shown must reach the terminal as printable glyphs.
#include "vantrel/resource.hpp"

#include <set>

#include "fuzz_support.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/fatal.hpp"
#include "vantrel/state.hpp"

namespace {

void CheckScreen(const vantrel::Editor& ed) {
  KV_REQUIRE(kvfuzz::PrintableScreen(ed.con.Model()), "a control character on the screen");
}

// Exactly the calls the editor makes, in its order, each screen checked.
void LoadAndShow(vantrel::Editor& ed) {
  vantrel::LoadResourceIndex(ed);
  vantrel::SetupScreen(ed);
  vantrel::DrawEditorHeader(ed);
  CheckScreen(ed);
  vantrel::ShowEditorHelp(ed, 1);
  CheckScreen(ed);
  vantrel::ShowEditorHelp(ed, 2);
  CheckScreen(ed);
  vantrel::ShowExitScreen(ed);
  CheckScreen(ed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = kvfuzz::Scratch();
  kvfuzz::WriteFile(dir + "/" + vantrel::kDataFileName, data, size);

  auto hc = textkit::MakeHeadless({}, 50);
  hc.device->keepPicture = false;      // nobody reads the last screen here
  hc.device->escapesAfterScript = 16;  // one key closes each help page
  vantrel::Settings settings;
  settings.progDir = dir + "/";
  vantrel::Editor ed(*hc.console, settings);
  int failure = 0;
  int exitCode = 0;
  try {
    try {
      LoadAndShow(ed);
    } catch (const textkit::Failure& f) {
      failure = f.code;
      vantrel::FatalExit(ed, vantrel::FailureMessage(f.code));
    }
  } catch (const textkit::ProgramEnd& end) {
    exitCode = end.exitCode;
  }
  // 62: a block past the end of the file; 63: a position of 0 or less.
  KV_REQUIRE(failure == 0 || failure == 62 || failure == 63, "failure " + std::to_string(failure));
  KV_REQUIRE(exitCode == 0 || exitCode == vantrel::kFatalExitCode,
             "exit code " + std::to_string(exitCode));
  if (exitCode != 0 && failure == 0)
    KV_REQUIRE(hc.device->plainOutput.ends_with("Falsches Datenfile!\n"), hc.device->plainOutput);
  CheckScreen(ed);
  KV_REQUIRE(kvfuzz::PlainText(hc.device->plainOutput), "a control character in the plain output");
  return 0;
}
