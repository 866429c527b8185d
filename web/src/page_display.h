// The page's display: the machine's screen drawn as the PNG pictures draw it and sent to the
// page's canvas, the page's keys as the program's key reads.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/render/screen_renderer.h"
#include "pc/frontend.h"
#include "pc/video/screen_capture.h"

namespace web {

/// Sends the page every new screen (lit, and unlit for the blink), the screen's snapshot text
/// at every key read and at the end, and each bell; a key read with no key waiting gives the
/// browser the thread until the page sends keys.
class PageDisplay : public pc::Frontend {
 public:
  explicit PageDisplay(const app::ScreenRenderer& renderer) : renderer_(renderer) {}

  std::string PollKey(const pc::Machine& machine) override;
  void Bell(const pc::Machine& machine) override;
  void Refresh(const pc::Machine& machine) override;
  void Finished(const pc::Machine& machine, int exit_code) override;

 private:
  // Sends the screen when it differs from the one sent last.
  void Show(const pc::Machine& machine);
  // Sends the snapshot text of the screen, with the bells rung since the last one.
  void Snapshot(const pc::Machine& machine);

  const app::ScreenRenderer& renderer_;
  std::optional<pc::ScreenImage> shown_;
  std::vector<uint32_t> lit_rgba_, unlit_rgba_;  // the canvas's pixels of the last frame sent
  std::deque<std::string> pending_;              // key reads the page sent, not yet read
  int bells_ = 0;
};

}  // namespace web
