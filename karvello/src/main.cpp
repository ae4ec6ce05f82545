// The browser on the process's terminal.
#include <string>
#include <utility>
#include <vector>

#include "karvello/karvello.hpp"
#include "textkit/terminal.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto console = textkit::MakeTerminalConsole(std::move(args));
  return karvello::KarvelloMain(*console, karvello::DefaultSettings());
}
