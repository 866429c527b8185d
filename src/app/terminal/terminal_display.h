// The terminal display: the emulated screen in the user's terminal through ncursesw, and the
// terminal's keys as the program's key reads.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/display.h"
#include "app/snapshot_recorder.h"
#include "app/terminal/terminal_mouse.h"
#include "app/terminal/terminal_viewport.h"
#include "pc/video/screen_capture.h"

struct screen;

namespace app {

/// The key read of what ncurses read: a function key code (KEY_UP, KEY_F(1), ...) when
/// `function_key`, else a typed character. "" for a key the program has no use for.
std::string TerminalKeyRead(bool function_key, uint32_t key);

/// Shows the machine's screen in the terminal and reads its keyboard. The terminal is the
/// display's from Open until Close (or destruction); the shell's screen comes back then.
class TerminalDisplay : public Display {
 public:
  /// Takes the terminal on standard input and output. Returns nothing with a one-line
  /// `error` when there is no terminal to take, or one that cannot move its cursor. `keys` are
  /// typed before the keyboard's.
  static std::unique_ptr<TerminalDisplay> Open(const std::vector<std::string>& keys,
                                               SnapshotRecorder& recorder, std::string* error);
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  /// Gives the terminal back as it was, its window size included.
  void Close() override;

  void Refresh(const pc::Machine& machine) override;

 private:
  enum class ColourMode { kNone, kEight, kSixteen, k256 };
  /// How one cell is drawn.
  struct CellStyle {
    unsigned long attrs = 0;
    short pair = 0;
    bool visible = true;  // false: a blank in its place
  };

  TerminalDisplay(struct screen* terminal, const std::vector<std::string>& keys,
                  SnapshotRecorder& recorder, const std::string& restore_bytes);

  /// Waits up to `wait_ms` for a key, a signal or a resize, and takes what came: keys are
  /// queued, the mouse wheel scrolls, Ctrl-C, an ending signal or the terminal's hang-up end
  /// the run.
  void Await(int wait_ms);
  /// Reads every event that has come, without waiting; returns how many there were.
  int ReadInput();
  void Wheel(WheelTurn turn);
  void Resize();
  /// Moves the viewport onto what the program wrote since it last waited for a key.
  void FollowWrites(const pc::ScreenImage& image);
  /// Shows `image`: the rows that changed, or all of it when the layout changed; one update.
  void Draw(const pc::ScreenImage& image);
  void DrawRow(const pc::ScreenImage& image, int row);
  void DrawBar();
  void Fill(int row, int column, int count, short pair);
  CellStyle Style(uint8_t attribute, bool monochrome);
  short Pair(short foreground, short background);
  /// Asks the terminal to grow to fit a screen of `rows` x `columns`.
  void RequestSize(int rows, int columns);
  void SetMouse(bool on);
  void UpdateRestoreBytes();
  void ShowAndWait(const pc::Machine& machine) override;
  void Ring() override;
  void ShowLast(const pc::Machine& machine) override;

  struct screen* terminal_;
  ColourMode colour_mode_ = ColourMode::kNone;
  bool no_colour_ = false;  // NO_COLOR: every screen shown as on a monochrome monitor
  bool utf8_ = false;       // the locale can write every character; else ACS and ASCII

  std::map<std::pair<short, short>, short> pairs_;
  short next_pair_ = 1;
  TerminalViewport viewport_;
  std::optional<pc::ScreenImage> drawn_;  // what the terminal shows; nothing after a clear
  TerminalViewport drawn_viewport_;
  std::optional<pc::ScreenImage> followed_;  // the screen when the viewport last followed
  int idle_reads_ = 0;  // input said ready in a row without an event: the end of input

  bool mouse_on_ = false, mouse_used_ = false;
  std::pair<int, int> size_requested_{0, 0};        // rows, columns
  std::optional<std::pair<int, int>> size_before_;  // the window's size before the request
  std::string restore_bytes_;  // what undoes the terminal's set-up (from its terminfo)
};

}  // namespace app
