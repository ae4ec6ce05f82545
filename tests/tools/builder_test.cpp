// The builder as a maintainer runs it: the real kvbuild executable on source
// trees in temporary directories. Good sources survive build and dump
// unchanged; a bad source ends the run with "file:line: reason", a status
// other than 0 and no output file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "karvello/dbfile.hpp"
#include "kvdata/images.hpp"
#include "kvdata/sources.hpp"
#include "textkit/sha256.hpp"
#include "tools_support.hpp"

namespace {
namespace fs = std::filesystem;
namespace db = karvello::dbfile;

const std::string kData = std::string(KV_SOURCE_DIR) + "/data";

// A computer-edition tree: the shipped title, closing screen, help pages,
// credits and info, with the cheat fixtures of these tests as its IMP/.
void MakeTree(const std::string& dir) {
  for (const char* f : {"edition.txt", "title.txt", "closing.txt", "help1.txt", "help2.txt",
                        "help3.txt", "credits.sh"})
    fs::copy_file(kData + "/karvello/pc/" + f, dir + "/" + f);
  fs::copy_file(kData + "/fonts/karvello.font", dir + "/karvello.font");
  fs::copy(std::string(KV_FIXTURES) + "/IMP", dir + "/IMP", fs::copy_options::recursive);
}

void ExpectSameTrees(const std::string& a, const std::string& b) {
  const auto files = kvtest::FilesBelow(a);
  EXPECT_EQ(files, kvtest::FilesBelow(b));
  for (const auto& f : files)
    EXPECT_EQ(kvtest::ReadText(a + "/" + f), kvtest::ReadText(b + "/" + f)) << f;
}

TEST(Builder, CheatDatabaseSourcesSurviveBuildAndDump) {
  kvtest::ScratchDir t;
  fs::create_directory(t / "src");
  MakeTree(t / "src");
  ASSERT_EQ(kvtest::RunBuilder({"karvello", t / "src", t / "K.DAT"}).status, 0);
  const auto r = kvtest::RunBuilder({"dump-karvello", t / "K.DAT", t / "dump"});
  ASSERT_EQ(r.status, 0) << r.output;
  ExpectSameTrees(t / "src", t / "dump");

  // The file itself: header positions, version and records as the browser reads them.
  const std::string bytes = kvtest::ReadText(t / "K.DAT");
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const db::Header h = db::DecodeHeader(b);
  EXPECT_EQ(db::EditionOf(h.magic), db::Edition::kComputer);
  EXPECT_EQ(h.recordCount, 4);
  EXPECT_EQ(h.shapesPos, 129);  // right after the 128-byte header, 1-based
  int major = 0, minor = 0;
  db::DecodeVersion(b + h.recordBase - 1, major, minor);
  EXPECT_EQ(major * 100 + minor, 840);
  const db::Record first = db::DecodeRecord(b + h.recordBase - 1 + 128);
  EXPECT_EQ(first.sourceFile, db::Pad("1869.TXT", 12));  // "1869" folds before letters
  EXPECT_EQ(h.creditsLen, static_cast<int>(fs::file_size(t / "src/credits.sh")));
}

// The digest a maintainer adds to the build: over the stored program, the
// very bytes of credits.sh.
TEST(Builder, CreditsDigestOfADatabase) {
  kvtest::ScratchDir t;
  fs::create_directory(t / "src");
  MakeTree(t / "src");
  ASSERT_EQ(kvtest::RunBuilder({"karvello", t / "src", t / "K.DAT"}).status, 0);
  const auto r = kvtest::RunBuilder({"credits-digest", t / "K.DAT"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.standardOutput, textkit::Sha256Hex(kvtest::ReadText(t / "src/credits.sh")) + "\n");

  fs::remove(t / "src/credits.sh");
  ASSERT_EQ(kvtest::RunBuilder({"karvello", t / "src", t / "OHNE.DAT"}).status, 0);
  kvtest::WriteTextMakingDirs(t / "KURZ.DAT", "Karvello-C");
  for (const auto& [file, message] : std::vector<std::pair<std::string, std::string>>{
           {t / "OHNE.DAT", ": kein Credits-Programm in der Datenbank"},
           {t / "KURZ.DAT", ": keine lesbare Cheat-Datenbank (Datei zu kurz)"},
           {std::string(KV_SOURCE_DIR) + "/README.md", ": keine Cheat-Datenbank"}}) {
    const auto bad = kvtest::RunBuilder({"credits-digest", file});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.output, file + message + "\n");
    EXPECT_EQ(bad.standardOutput, "");
  }
}

TEST(Builder, ResourceSourcesSurviveBuildAndDump) {
  kvtest::ScratchDir t;
  ASSERT_EQ(kvtest::RunBuilder({"vantrel", "--font", kData + "/fonts/vantrel.font",
                                kData + "/vantrel", t / "V.DAT"})
                .status,
            0);
  ASSERT_EQ(kvtest::RunBuilder({"dump-vantrel", t / "V.DAT", t / "dump"}).status, 0);
  EXPECT_EQ(kvtest::FilesBelow(t / "dump"),
            (std::vector<std::string>{"exit.txt", "header.txt", "help1.txt", "help2.txt",
                                      "help3.txt", "vantrel.font"}));
  for (const char* f : {"exit.txt", "header.txt", "help1.txt", "help2.txt", "help3.txt"})
    EXPECT_EQ(kvtest::ReadText(t / (std::string("dump/") + f)),
              kvtest::ReadText(kData + "/vantrel/" + f))
        << f;
  EXPECT_EQ(kvtest::ReadText(t / "dump/vantrel.font"),
            kvtest::ReadText(kData + "/fonts/vantrel.font"));
}

TEST(Builder, BadSourcesStopTheBuildWithFileLineAndReason) {
  const std::string head = "Name: Spiel\nAutor: A\nTypen: Amiga\nOK: ja\nBeschreibung: d\n---\n";
  std::string lines2049 = head;
  for (int i = 0; i < 2048; ++i) lines2049 += "Zeile\n";
  struct Bad {
    const char* what;
    std::string text;
    std::string expect;  // after "<file>:"
  };
  const std::vector<Bad> cases = {
      {"name too long",
       "Name: " + std::string(51, 'N') + "\nAutor:\nTypen: Amiga\nOK: ja\nBeschreibung:\n---\n",
       "1: der Spielname hat 51 Zeichen, erlaubt sind höchstens 50"},
      {"author too long",
       "Name: S\nAutor: " + std::string(60, 'A') + "\nTypen: Amiga\nOK: ja\nBeschreibung:\n---\n",
       "2: der Autor hat 60 Zeichen, erlaubt sind höchstens 50"},
      {"line too long", head + "kurz\n" + std::string(300, 'x') + "\n",
       "8: die Zeile hat 300 Zeichen, erlaubt sind höchstens 255"},
      {"no CP437 form", head + "Preis: 5 €\n",
       "7: Spalte 10: das Zeichen „€“ (U+20AC) gibt es in Codepage 437 nicht"},
      {"missing field", "Name: S\nTypen: Amiga\nOK: ja\nBeschreibung:\n---\n",
       "2: das Feld „Autor:“ fehlt"},
      {"2049 lines", lines2049, "2054: mehr als 2048 Zeilen"},
  };
  for (const auto& b : cases) {
    SCOPED_TRACE(b.what);
    kvtest::ScratchDir t;
    fs::create_directory(t / "src");
    MakeTree(t / "src");
    const std::string file = t / "src/IMP/S/SPIEL.TXT";
    kvtest::WriteTextMakingDirs(file, b.text);
    fs::create_directory(t / "out");
    const auto r = kvtest::RunBuilder({"karvello", t / "src", t / "out/K.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output.rfind(file + ":" + b.expect, 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line";
    EXPECT_TRUE(fs::is_empty(t / "out")) << "nothing half-written is left";
  }
}

TEST(Builder, MisplacedOrBadlyNamedFilesAndAnOldOutputFile) {
  struct Bad {
    const char* path;  // below IMP/
    const char* reason;
  };
  const std::string text = kvtest::ReadText(std::string(KV_FIXTURES) + "/IMP/Z/ZAK.TXT");
  for (const Bad& b : std::vector<Bad>{{"Y/ZAK.TXT", "gehört in den Ordner IMP/Z"},
                                       {"Z/zak.txt", "kein 8.3-Name"},
                                       {"Z/ZAKZAKZAK.TXT", "kein 8.3-Name"},
                                       {"ZZ/ZAK.TXT", "nur die Ordner A bis Z und _"}}) {
    SCOPED_TRACE(b.path);
    kvtest::ScratchDir t;
    fs::create_directory(t / "src");
    MakeTree(t / "src");
    kvtest::WriteTextMakingDirs(t / (std::string("src/IMP/") + b.path), text);
    // A data file from an earlier build stays as it was.
    kvtest::WriteTextMakingDirs(t / "K.DAT", "alt");
    const auto r = kvtest::RunBuilder({"karvello", t / "src", t / "K.DAT"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find(b.reason), std::string::npos) << r.output;
    EXPECT_EQ(kvtest::ReadText(t / "K.DAT"), "alt");
    EXPECT_EQ(kvtest::FilesBelow(t.Path()).size(), kvtest::FilesBelow(t / "src").size() + 1);
  }

  kvtest::ScratchDir t;
  const auto missing = kvtest::RunBuilder({"vantrel", t / "nirgends", t / "V.DAT"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("nirgends/vantrel.font: Datei nicht gefunden"), std::string::npos)
      << missing.output;
  EXPECT_EQ(kvtest::RunBuilder({"karvello", t.Path()}).status, 2);  // usage
  EXPECT_EQ(kvtest::RunBuilder({"--help"}).status, 0);
  EXPECT_EQ(kvtest::RunBuilder({"--version"}).status, 0);
}

// -h is --help; a word that is no command or option is named.
TEST(Builder, HelpAndTheWordItDidNotUnderstand) {
  kvtest::ScratchDir t;
  // The help goes to standard output; the usage after a fault to standard error.
  const auto help = kvtest::RunBuilder({"-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.output, "");
  struct Case {
    std::vector<std::string> args;
    std::string line;
  };
  for (const Case& c : std::vector<Case>{
           {{"bauen", "a", "b"}, "kvbuild: unbekannter Befehl \"bauen\" (Hilfe: kvbuild --help)"},
           {{"-x"}, "kvbuild: unbekannte Option \"-x\" (Hilfe: kvbuild --help)"},
           {{"karvello", "--schrift", "f", t / "src", t / "K.DAT"},
            "kvbuild: unbekannte Option \"--schrift\" (Hilfe: kvbuild --help)"},
           {{"dump-vantrel", "-v", t / "V.DAT"},
            "kvbuild: unbekannte Option \"-v\" (Hilfe: kvbuild --help)"},
       }) {
    SCOPED_TRACE(c.line);
    const auto r = kvtest::RunBuilder(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.output, c.line + "\n");
  }
  EXPECT_TRUE(kvtest::FilesBelow(t.Path()).empty());
}

TEST(Builder, DumpRefusesASourceFileNameThatWouldLeaveIMP) {
  kvdata::CheatDatabaseSources src = kvdata::MinimalCheatSources();
  src.cheats.push_back({"../../X", "Spiel", "", {1}, true, "", {}});
  kvtest::ScratchDir t;
  const auto bytes = kvdata::BuildCheatDatabase(src);
  kvtest::WriteTextMakingDirs(t / "K.DAT", std::string(bytes.begin(), bytes.end()));
  const auto r = kvtest::RunBuilder({"dump-karvello", t / "K.DAT", t / "dump"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("kein 8.3-Name"), std::string::npos) << r.output;
  EXPECT_FALSE(fs::exists(t / "dump"));
}

TEST(Builder, GeneratesTheLargestDatabaseTheFormatCounts) {
  kvtest::ScratchDir t;
  ASSERT_EQ(kvtest::RunBuilder({"generate", "32767", "7", t / "BIG.DAT"}).status, 0);
  const std::string bytes = kvtest::ReadText(t / "BIG.DAT");
  const auto src = kvdata::ReadCheatDatabase(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_EQ(src.cheats.size(), 32767u);
  std::size_t lines = 0, longest = 0;
  for (std::size_t i = 0; i < src.cheats.size(); ++i) {
    const auto& c = src.cheats[i];
    if (i > 0) {
      ASSERT_LE(db::Fold(src.cheats[i - 1].name), db::Fold(c.name));
    }
    ASSERT_FALSE(kvdata::CheckCheat(c)) << c.file;
    lines += c.lines.size() + 1;
    longest = std::max(longest, c.lines.size() + 1);
  }
  // Realistic sizes: mostly short cheats, some long solutions.
  EXPECT_GT(lines / src.cheats.size(), 10u);
  EXPECT_LT(lines / src.cheats.size(), 60u);
  EXPECT_GT(longest, 800u);
  // The same seed gives the same file.
  ASSERT_EQ(kvtest::RunBuilder({"generate", "500", "7", t / "A.DAT"}).status, 0);
  ASSERT_EQ(kvtest::RunBuilder({"generate", "500", "7", t / "B.DAT"}).status, 0);
  EXPECT_EQ(kvtest::ReadText(t / "A.DAT"), kvtest::ReadText(t / "B.DAT"));
  EXPECT_EQ(kvtest::RunBuilder({"generate", "32768", "7", t / "C.DAT"}).status, 2);
}

}  // namespace
