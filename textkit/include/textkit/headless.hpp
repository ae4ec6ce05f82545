// The headless device: keys from a script, the screen read back by tests,
// printer lines and commands recorded instead of done, a fixed date.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "textkit/console.hpp"

namespace textkit {

struct Snapshot {
  std::vector<std::string> text;  // shown page as UTF-8 rows
  ScreenModel model;              // the whole model at that moment
};

struct CommandRun {
  std::string program;
  std::vector<std::string> args;
};

class HeadlessDevice : public Device {
 public:
  explicit HeadlessDevice(int terminalRows = 50);

  // The key script. A burst is a group of keys that arrive during one pass:
  // ReadKey hands them out one after another and then answers empty once.
  void Burst(std::vector<Key> keys);
  void Keys(const std::vector<Key>& keys);  // each key its own burst
  void Type(std::string_view cp437);        // each character its own burst
  void Paste(std::string_view cp437);       // one burst, each key marked as pasted
  // Runs action when the program reaches this point of the script (its
  // next key read); a test changes files there as another program would.
  void Do(std::function<void()> action);
  // A snapshot of the screen, taken once the program has been idle for a
  // few polls (every key before it handled and drawn).
  void Snap();
  bool ScriptDone() const;

  // What the program did.
  std::string plainOutput;                // UTF-8, lines ended by "\n"
  std::vector<std::string> printerLines;  // CP437
  int formFeeds = 0;
  int beeps = 0;
  std::vector<CommandRun> commands;
  int presents = 0;                                   // Present calls outside key reads
  std::function<void(const ScreenModel&)> onPresent;  // sees the model at each of them
  std::vector<Snapshot> snapshots;
  std::vector<std::string> picture;  // rows left behind at Finish (UTF-8)
  bool keepPicture = true;           // off where nobody reads it (a fuzz loop)
  bool finished = false;
  bool started = false;

  // Settings of the simulated world.
  int terminalRows;
  bool colour = true;
  bool canShowTallRows = true;
  std::string date = "10-15-1996";
  bool failPrinter = false;                         // printer calls fail (code 57)
  std::function<int(const CommandRun&)> onCommand;  // runs instead of recording only
  int idlePollsForSnap = 8;
  int escapesAfterScript = 100000;  // then ReadKey throws: a program that never ends
  // After the script, reads that do not wait see no key (only a waiting read
  // gets Escape): work that looks for Escape as it goes then runs to its end
  // however slow the machine is.
  bool quietAfterScript = false;

  // Device.
  void Plain(std::string_view cp437, std::uint8_t attr, bool newline) override;
  void Start(const ScreenModel& m) override;
  void Present(const ScreenModel& m) override;
  Key ReadKey(const ScreenModel& m, bool wait) override;
  bool LastKeyPasted() const override { return lastPasted_; }
  void Beep() override;
  int TerminalRows() override;
  bool HasColour() override;
  bool CanShowRows(int n) override;
  void PrinterLine(std::string_view cp437) override;
  void PrinterFormFeed() override;
  int RunCommand(const ScreenModel& m, const std::string& program,
                 const std::vector<std::string>& args) override;
  std::string Today() override;
  void Finish(const ScreenModel& m) override;

 private:
  struct Step {
    bool snap = false;
    std::vector<Key> keys;
    bool pasted = false;
    std::function<void()> action;
  };
  std::vector<Step> script_;
  std::size_t step_ = 0;     // current step of the script
  std::size_t inStep_ = 0;   // next key inside the current burst
  bool gapPending_ = false;  // one empty answer owed between bursts
  int idlePolls_ = 0;
  int escapesGiven_ = 0;
  bool lastPasted_ = false;
};

// A console on a fresh headless device; the device stays reachable.
struct HeadlessConsole {
  HeadlessDevice* device;  // owned by console
  std::unique_ptr<Console> console;
};
HeadlessConsole MakeHeadless(std::vector<std::string> args = {}, int terminalRows = 50);

}  // namespace textkit
