// The headless device: the test backend. Keys come from a script of bursts,
// the screen is read back from the model, the printer and other programs are
// recorded, the date is fixed.
#include <stdexcept>

#include "textkit/cp437.hpp"
#include "textkit/failure.hpp"
#include "textkit/headless.hpp"

namespace textkit {

HeadlessDevice::HeadlessDevice(int rows) : terminalRows(rows) {}

void HeadlessDevice::Burst(std::vector<Key> keys) {
  script_.push_back(Step{false, std::move(keys), false, {}});
}

void HeadlessDevice::Keys(const std::vector<Key>& keys) {
  for (const auto& k : keys) Burst({k});
}

void HeadlessDevice::Type(std::string_view cp437) {
  for (char c : cp437) Burst({keys::Char(c)});
}

void HeadlessDevice::Paste(std::string_view cp437) {
  std::vector<Key> keys;
  for (char c : cp437) keys.push_back(keys::Char(c));
  script_.push_back(Step{false, std::move(keys), true, {}});
}

void HeadlessDevice::Snap() { script_.push_back(Step{true, {}, false, {}}); }

void HeadlessDevice::Do(std::function<void()> action) {
  Step s;
  s.action = std::move(action);
  script_.push_back(std::move(s));
}

bool HeadlessDevice::ScriptDone() const { return step_ >= script_.size(); }

void HeadlessDevice::Plain(std::string_view cp437, std::uint8_t, bool newline) {
  plainOutput += Cp437ToUtf8(cp437);
  if (newline) plainOutput += '\n';
}

void HeadlessDevice::Start(const ScreenModel&) { started = true; }

void HeadlessDevice::Present(const ScreenModel& m) {
  ++presents;
  if (onPresent) onPresent(m);
}

Key HeadlessDevice::ReadKey(const ScreenModel& m, bool wait) {
  lastPasted_ = false;
  for (;;) {
    if (gapPending_ && !wait) {
      gapPending_ = false;
      return {};
    }
    gapPending_ = false;
    if (step_ >= script_.size()) {
      if (quietAfterScript && !wait) return {};
      // The end of the script stops the program: Escape leaves every screen.
      if (++escapesGiven_ > escapesAfterScript)
        throw std::runtime_error("headless script ended but the program did not");
      return keys::kEscape;
    }
    Step& s = script_[step_];
    if (s.action) {
      const std::function<void()> action = std::move(s.action);
      ++step_;
      action();
      continue;
    }
    if (s.snap) {
      if (++idlePolls_ >= idlePollsForSnap) {
        snapshots.push_back(Snapshot{ShownText(m), m});
        idlePolls_ = 0;
        ++step_;
        continue;
      }
      if (wait) continue;
      return {};
    }
    if (inStep_ < s.keys.size()) {
      idlePolls_ = 0;
      lastPasted_ = s.pasted;
      return s.keys[inStep_++];
    }
    // Burst used up: the next poll of this pass sees no key.
    ++step_;
    inStep_ = 0;
    gapPending_ = true;
  }
}

void HeadlessDevice::Beep() { ++beeps; }

int HeadlessDevice::TerminalRows() { return terminalRows; }

bool HeadlessDevice::HasColour() { return colour; }

bool HeadlessDevice::CanShowRows(int n) { return canShowTallRows || n <= terminalRows; }

void HeadlessDevice::PrinterLine(std::string_view cp437) {
  if (failPrinter) Fail(FailCode::kDeviceIo, "printer");
  printerLines.emplace_back(cp437);
}

void HeadlessDevice::PrinterFormFeed() {
  if (failPrinter) Fail(FailCode::kDeviceIo, "printer");
  ++formFeeds;
}

int HeadlessDevice::RunCommand(const ScreenModel&, const std::string& program,
                               const std::vector<std::string>& args) {
  commands.push_back(CommandRun{program, args});
  return onCommand ? onCommand(commands.back()) : 0;
}

std::string HeadlessDevice::Today() { return date; }

void HeadlessDevice::Finish(const ScreenModel& m) {
  finished = true;
  if (!m.fullScreen || !keepPicture) return;
  const int n = PictureRows(m);
  for (int r = 1; r <= n; ++r) picture.push_back(RowText(m, m.shownPage, r));
}

HeadlessConsole MakeHeadless(std::vector<std::string> args, int terminalRows) {
  auto dev = std::make_unique<HeadlessDevice>(terminalRows);
  HeadlessDevice* raw = dev.get();
  return HeadlessConsole{raw, std::make_unique<Console>(std::move(dev), std::move(args))};
}

}  // namespace textkit
