// The terminal display: the emulated screen in the user's terminal through ncursesw, and the
// terminal's keys as the program's key reads.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/display.h"
#include "app/snapshot_recorder.h"
#include "app/terminal/terminal_input.h"
#include "app/terminal/terminal_probe.h"
#include "app/terminal/terminal_viewport.h"
#include "pc/video/screen_capture.h"

struct screen;

namespace app {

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
                  SnapshotRecorder& recorder, const TerminalTraits& traits);

  /// Waits up to `wait_ms` for input, a signal or a resize, and takes what came: keys are
  /// queued, the display's keys and the mouse wheel scroll, Ctrl-C, an ending signal or the
  /// terminal's end (end of input, EIO, hang-up) end the run.
  void Await(int wait_ms);
  /// Reads what the terminal has sent (poll said there is something).
  void ReadInput();
  void Take(const std::vector<InputEvent>& events);
  void Move(ViewMove move);
  void Resize();
  /// After a stop: the display's modes and set-up again, and the whole screen redrawn.
  void Resume();
  /// Moves the viewport onto what the program wrote since it was last handed a key, when it
  /// has written more since the last look, or the window changed its size.
  void FollowWrites(const pc::Machine& machine, const pc::ScreenImage& image);
  /// Shows `image`: the rows that changed, or all of it when the layout changed; one update.
  void Draw(const pc::ScreenImage& image);
  void DrawRow(const pc::ScreenImage& image, int row);
  void DrawBar();
  void Fill(int row, int column, int count, short pair);
  CellStyle Style(uint8_t attribute, bool monochrome);
  /// How a full block is drawn outside UTF-8: a blank in the colour of the block, which needs no
  /// line-drawing character (many terminals have none for it).
  CellStyle BlockStyle(uint8_t attribute, bool monochrome);
  short Pair(short foreground, short background);
  /// Asks the terminal to grow to fit a screen of `rows` x `columns`.
  void RequestSize(int rows, int columns);
  void SetMouse(bool on);
  /// What leaves the shell a blank last line to go on from, where the display drew on the
  /// shell's own screen (the terminal has no alternate screen): the cursor there, the line
  /// cleared. Empty elsewhere.
  std::string LeaveBytes() const;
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
  TerminalInput input_;
  std::chrono::steady_clock::time_point input_time_;  // when the last bytes came
  ScrollMeans scroll_means_;

  TerminalViewport viewport_;
  std::optional<pc::ScreenImage> drawn_;  // what the terminal shows; nothing after a clear
  TerminalViewport drawn_viewport_;
  bool typed_ = false;          // a key was typed since the wait began
  uint64_t writes_at_key_ = 0;  // the screen's write count when a key was last handed over
  uint64_t writes_followed_ = ~uint64_t{0};  // ... when the viewport last followed them
  bool follow_again_ = false;                // the window changed: follow them in it

  bool mouse_on_ = false, mouse_used_ = false;
  std::pair<int, int> size_requested_{0, 0};        // rows, columns
  std::optional<std::pair<int, int>> size_before_;  // the window's size before the request
  std::string restore_bytes_;  // what undoes the terminal's set-up (from its terminfo)
  std::string enter_bytes_;    // what does it again
  bool alternate_screen_ = false;
  std::string cursor_to_, clear_line_;
};

}  // namespace app
