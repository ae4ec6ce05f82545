// The hex editor on the process's terminal.
#include <string>
#include <utility>
#include <vector>

#include "textkit/terminal.hpp"
#include "vantrel/editor.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto console = textkit::MakeTerminalConsole(std::move(args));
  return vantrel::VantrelMain(*console, vantrel::DefaultSettings());
}
