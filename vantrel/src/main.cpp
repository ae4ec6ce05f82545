// The hex editor on the terminal.
#include <cstdio>
#include <exception>

#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/terminal.hpp"
#include "vantrel/editor.hpp"
#include "vantrel/fatal.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::unique_ptr<textkit::Console> con;
  try {
    con = textkit::MakeTerminalConsole(args);
  } catch (const textkit::Failure& f) {
    std::fputs((textkit::Cp437ToUtf8(vantrel::FailureMessage(f.code)) + "\n").c_str(), stderr);
    return vantrel::kFatalExitCode;
  }
  vantrel::Settings settings;
#ifdef VANTREL_DEVELOPMENT_EXE
  settings.developmentFallback = true;
  settings.developmentExe = VANTREL_DEVELOPMENT_EXE;
#endif
  const int code = vantrel::VantrelMain(*con, settings);
  con->Finish();
  return code;
}
