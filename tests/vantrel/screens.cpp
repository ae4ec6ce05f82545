// Draws the editor's main screen, its file requester, the search dialog and
// a search hit on the headless console and writes them as PNG pictures for
// the documentation.
// Usage: vantrel_screens DIR_WITH_VANTREL.DAT OUTPUT_DIR
#include <cstdio>
#include <filesystem>

#include "fixture.hpp"
#include "textkit/png.hpp"
#include "vantrel/editor.hpp"

namespace {

int Shoot(const std::string& dataDir, std::vector<std::string> args, const std::string& cwd,
          const std::vector<textkit::Key>& keys, const std::string& png) {
  auto hc = textkit::MakeHeadless(std::move(args), 43);
  vantrel::Settings settings;
  settings.progDir = dataDir + "/";
  settings.freeSpace = std::uint64_t{1} << 40;
  hc.device->Keys(keys);
  hc.device->Snap();
  kvtest::ChangeDir cd(cwd);
  vantrel::VantrelMain(*hc.console, settings);
  if (hc.device->snapshots.empty()) return 1;
  const auto& m = hc.device->snapshots.back().model;
  textkit::WritePng(m, m.shownPage, png);
  std::printf("%s\n", png.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s DIR_WITH_VANTREL.DAT OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::string dataDir = std::filesystem::absolute(argv[1]).string();
  const std::string out = std::filesystem::absolute(argv[2]).string();
  kvtest::ScratchDir work;
  std::string sample =
      "Vantrel zeigt jede Datei als Hex-Paare und Zeichen. \r\n"
      "Bytes 0-31 und die Rahmenzeichen erscheinen als Punkt: ";
  for (int i = 0; i < 32; ++i) sample += static_cast<char>(i);
  for (int i = 160; i < 256; ++i) sample += static_cast<char>(i);
  sample += std::string(200, '\0');
  std::vector<std::uint8_t> bytes(sample.begin(), sample.end());
  for (int i = 0; i < 600; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
  kvtest::WriteBytes(work / "BEISPIEL.BIN", bytes);
  std::filesystem::create_directory(work / "Daten");
  std::filesystem::create_directory(work / "alt");
  for (const char* f : {"README", "spiel.sav", "Grafik.PCX", "karte.dat"})
    kvtest::WriteBytes(work / f, {1, 2, 3});
  int rc = Shoot(
      dataDir, {work / "BEISPIEL.BIN"}, work.Path(),
      {textkit::keys::kDown, textkit::keys::kRight, textkit::keys::kRight, textkit::keys::kRight},
      out + "/vantrel-main.png");
  rc |= Shoot(dataDir, {}, work.Path(), {textkit::keys::kDown, textkit::keys::kDown},
              out + "/vantrel-requester.png");
  // The characters "Punkt" typed into the fourth field, Enter: all four filled.
  const auto search = vtest::Join(
      {{textkit::keys::kF2, textkit::keys::kUp}, vtest::Chars("Punkt"), {textkit::keys::kEnter}});
  rc |= Shoot(dataDir, {work / "BEISPIEL.BIN"}, work.Path(), search, out + "/vantrel-search.png");
  rc |= Shoot(dataDir, {work / "BEISPIEL.BIN"}, work.Path(),
              vtest::Join({search, {textkit::keys::kEnter}}), out + "/vantrel-found.png");
  return rc;
}
