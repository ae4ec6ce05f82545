// Fuzz target: the printer spool file read back at the end of a run. The
// input is the whole karvello.prt. Every line reaches the printer as the
// file holds it (split at line feeds, one carriage return ending a line
// dropped), then one form feed, and the file is deleted; when the printer
// fails, nothing of the file is lost.
#include <sys/stat.h>

#include <string>

#include "fuzz_support.hpp"
#include "karvello/output.hpp"
#include "karvello/state.hpp"
#include "textkit/headless.hpp"

namespace {

// What the printer must get, worked out another way: the file's last LF
// goes, then every CR before an LF or at the very end, and the lines are
// what lies between the LFs.
std::string Expected(std::string_view in) {
  if (!in.empty() && in.back() == '\n') in.remove_suffix(1);
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i)
    if (!(in[i] == '\r' && (i + 1 == in.size() || in[i + 1] == '\n'))) out.push_back(in[i]);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string spool = kvfuzz::Scratch() + "/karvello.prt";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  kvfuzz::WriteFile(spool, bytes);

  auto hc = textkit::MakeHeadless({}, 50);
  hc.device->keepPicture = false;  // nobody reads the last screen here
  textkit::HeadlessDevice& dev = *hc.device;
  dev.failPrinter = size % 7 == 3;  // now and then a printer that refuses
  dev.escapesAfterScript = 16;
  hc.console->SetTextRows(43);
  karvello::Settings settings;
  settings.spoolFile = spool;
  karvello::Browser b(*hc.console, settings);
  b.run.printPending = true;
  karvello::PrintSpool(b);

  KV_REQUIRE(!b.run.printPending, "still pending");
  struct stat st {};
  const bool kept = stat(spool.c_str(), &st) == 0;
  if (dev.failPrinter) {
    KV_REQUIRE(kept && static_cast<std::size_t>(st.st_size) == size, "the job was not kept whole");
    return 0;
  }
  KV_REQUIRE(!kept, "the spool file is left after printing");
  KV_REQUIRE(dev.formFeeds == 1, "form feeds " + std::to_string(dev.formFeeds));
  std::string joined;
  for (std::size_t i = 0; i < dev.printerLines.size(); ++i) {
    const std::string& line = dev.printerLines[i];
    KV_REQUIRE(line.find('\n') == std::string::npos,
               "a line feed inside line " + std::to_string(i));
    if (i > 0) joined.push_back('\n');
    joined += line;
  }
  KV_REQUIRE(joined == Expected(bytes), "the printed lines are not the file's");
  std::size_t lines = 0;
  for (const char c : bytes) lines += c == '\n' ? 1 : 0;
  if (size > 0 && bytes.back() != '\n') ++lines;  // a last line without its end
  KV_REQUIRE(dev.printerLines.size() == lines, "line count");
  return 0;
}
