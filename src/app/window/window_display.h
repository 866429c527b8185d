// The window display: the emulated screen in a desktop window made with SDL2, shown as a
// monitor shows it, and the window's keyboard as the program's key reads.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/render/screen_renderer.h"
#include "app/snapshot_recorder.h"
#include "app/window/bell_sound.h"
#include "pc/video/screen_capture.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace app {

/// Shows the machine's screen in a window: the frame that `renderer` draws (the PNG pictures'
/// frame) at 4:3, scaled sharp and centred; blinking cells blink at the VGA rate; Alt+Enter
/// switches fullscreen; the bell beeps and flashes the title. Closing the window, or Ctrl+C
/// in it, ends the run with status 130.
class WindowDisplay : public Display {
 public:
  /// Opens the window on the desktop that DISPLAY or WAYLAND_DISPLAY names, loading libSDL2
  /// first. Returns nothing with a one-line `error` when there is no display, libSDL2 cannot
  /// be loaded, or SDL cannot open a window on the display.
  /// `keys` are typed before the keyboard's.
  static std::unique_ptr<WindowDisplay> Open(const std::vector<std::string>& keys,
                                             SnapshotRecorder& recorder,
                                             const ScreenRenderer& renderer, std::string* error);
  ~WindowDisplay() override;
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  /// Closes the window.
  void Close() override;

  void Refresh(const pc::Machine& machine) override;

 private:
  using Clock = std::chrono::steady_clock;

  WindowDisplay(SDL_Window* window, SDL_Renderer* output, const std::vector<std::string>& keys,
                SnapshotRecorder& recorder, const ScreenRenderer& renderer);

  /// Waits up to `wait_ms` for the first event (0: takes only what is waiting), then handles
  /// every event that is waiting.
  void ReadEvents(int wait_ms);
  void HandleEvent(const SDL_Event& event);
  /// Shows the screen when it, the blink phase or the window has changed since last shown.
  void Show(const pc::Machine& machine);
  /// Ends the title's bell flash when its time is up.
  void EndBellFlash(Clock::time_point now);
  /// How long the picture stays as it is: until the blink phase or the title changes.
  int QuietMs(Clock::time_point now) const;
  /// Whether blinking cells show their characters at `now`.
  bool BlinkLit(Clock::time_point now) const;
  void ShowAndWait(const pc::Machine& machine) override;
  void Ring() override;
  void ShowLast(const pc::Machine& machine) override { Show(machine); }

  SDL_Window* window_;
  SDL_Renderer* output_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0;
  int texture_height_ = 0;
  const ScreenRenderer& renderer_;
  BellSound bell_;

  Clock::time_point started_ = Clock::now();
  std::optional<pc::ScreenImage> shown_;  // nothing when the window must be drawn again
  bool shown_blinks_ = false;             // the shown screen has blinking cells
  bool shown_lit_ = true;
  std::optional<Clock::time_point> flash_ends_;
};

}  // namespace app
