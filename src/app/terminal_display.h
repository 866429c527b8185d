// The terminal display: the emulated screen in the user's terminal through ncursesw, and the
// terminal's keys as the program's key reads.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/snapshot_writer.h"
#include "pc/frontend.h"
#include "pc/video/screen_capture.h"

struct screen;

namespace app {

/// Exit status of a run that Ctrl-C ended.
inline constexpr int kInterrupted = 130;

/// The key read of what ncurses read: a function key code (KEY_UP, KEY_F(1), ...) when
/// `function_key`, else a typed character. "" for a key the program has no use for.
std::string TerminalKeyRead(bool function_key, uint32_t key);

/// Shows the machine's screen in the terminal and reads its keyboard. The terminal is the
/// display's from Open until Close (or destruction); the shell's screen comes back then.
class TerminalDisplay : public pc::Frontend {
 public:
  /// Takes the terminal on standard input and output. Returns nothing with a one-line
  /// `error` when there is no terminal to take. `keys` are typed before the keyboard's.
  static std::unique_ptr<TerminalDisplay> Open(const std::vector<std::string>& keys,
                                               SnapshotRecorder& recorder, std::string* error);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  /// Gives the terminal back as it was.
  void Close();

  std::string PollKey(const pc::Machine& machine) override;
  void Bell(const pc::Machine& machine) override;
  void Refresh(const pc::Machine& machine) override;
  void Finished(const pc::Machine& machine, int exit_code) override;

  /// False when a snapshot could not be written (the reason is kept for after Close).
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  enum class ColourMode { kNone, kEight, kSixteen, k256 };

  TerminalDisplay(struct screen* terminal, const std::vector<std::string>& keys,
                  SnapshotRecorder& recorder);

  /// Reads what the keyboard has, waiting up to `wait_ms` for the first key; queues the key
  /// reads. Ctrl-C ends the run.
  void ReadInput(int wait_ms);
  /// Draws the screen, or the size it needs when the window is too small; one update.
  void Draw(const pc::Machine& machine);
  void DrawRow(const pc::ScreenImage& image, int row);
  /// ncurses attributes and colour pair of a VGA attribute byte.
  void Style(uint8_t attribute, unsigned long* attrs, short* pair);
  short Pair(short foreground, short background);
  void Snapshot(const pc::Machine& machine);

  struct screen* terminal_;
  SnapshotRecorder& recorder_;
  std::deque<std::string> pending_;
  ColourMode colour_mode_ = ColourMode::kNone;
  bool utf8_ = false;  // the locale can write every character; else non-ASCII shows as "?"

  std::map<std::pair<short, short>, short> pairs_;
  short next_pair_ = 1;
  std::optional<pc::ScreenImage> drawn_;  // what the terminal shows; nothing after a clear
  std::pair<int, int> size_requested_{0, 0};
  std::string error_;
};

}  // namespace app
