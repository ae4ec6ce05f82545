// Writes PNG pictures of the browser's two layouts, as a headless run on a
// database shows them: karvello_screens DATABASE OUTPUT_DIR. Not a test;
// run by hand to renew the pictures under docs/screens.
#include <cstdio>
#include <filesystem>

#include "karvello_support.hpp"
#include "textkit/failure.hpp"
#include "textkit/png.hpp"

namespace {

// Starts the browser, types the beginning of a name, and pictures the screen.
bool Picture(const std::string& database, const std::vector<std::string>& args,
             const std::string& png) {
  kvtest::ScratchDir dir;
  std::filesystem::copy_file(database, dir / "KARVELLO.DAT");
  const auto run = kvtest::RunBrowser(
      dir.Slashed(),
      [](textkit::HeadlessDevice& d) {
        d.Type("amb");
        d.Keys({textkit::keys::kDown});
        d.Snap();
      },
      kvtest::WithArgs(args));
  if (run->exitCode != 0 || run->dev().snapshots.empty()) return false;
  const textkit::ScreenModel& m = run->snap(0).model;
  textkit::WritePng(m, m.shownPage, png);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: karvello_screens DATABASE OUTPUT_DIR\n");
    return 2;
  }
  const std::string out = argv[2];
  try {
    if (!Picture(argv[1], {}, out + "/karvello-43.png") ||
        !Picture(argv[1], {"-CGA"}, out + "/karvello-25.png")) {
      std::fprintf(stderr, "the browser did not start on %s\n", argv[1]);
      return 1;
    }
  } catch (const textkit::Failure& f) {
    std::fprintf(stderr, "%s\n", f.what());
    return 1;
  }
  return 0;
}
