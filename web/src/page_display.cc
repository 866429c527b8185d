// The page's display.
#include "page_display.h"

#include <algorithm>
#include <vector>

#include "app/key_script.h"
#include "app/snapshot_recorder.h"
#include "page_messages.h"

namespace web {
namespace {

bool SameScreen(const pc::ScreenImage& a, const pc::ScreenImage& b) {
  return a.rows == b.rows && a.columns == b.columns && a.char_height == b.char_height &&
         a.monochrome == b.monochrome && a.cells == b.cells;
}

// The renderer's RGB pixels as the canvas's RGBA ones (R, G, B, opaque, in memory order).
// Made here rather than on the page's thread: this loop is compiled WebAssembly, where the
// page's JavaScript took several milliseconds a frame, in the way of the next message.
void ToRgba(const std::vector<uint8_t>& rgb, std::vector<uint32_t>* rgba) {
  rgba->resize(rgb.size() / 3);
  const uint8_t* from = rgb.data();
  for (uint32_t& pixel : *rgba) {
    pixel = 0xFF000000u | from[0] | static_cast<uint32_t>(from[1]) << 8 |
            static_cast<uint32_t>(from[2]) << 16;
    from += 3;
  }
}

bool HasBlinkingCells(const pc::ScreenImage& screen) {
  return std::any_of(screen.cells.begin(), screen.cells.end(),
                     [](const pc::Cell& cell) { return (cell.attribute & 0x80) != 0; });
}

}  // namespace

void PageDisplay::Show(const pc::Machine& machine) {
  pc::ScreenImage screen = pc::CaptureScreen(machine);
  if (shown_ && SameScreen(*shown_, screen)) return;
  const app::Frame lit = renderer_.Render(screen, true);
  if (lit.rgb.empty()) return;
  ToRgba(lit.rgb, &lit_rgba_);
  const bool blinks = HasBlinkingCells(screen);
  if (blinks) ToRgba(renderer_.Render(screen, false).rgb, &unlit_rgba_);
  PostFrameToPage(lit_rgba_.data(), blinks ? unlit_rgba_.data() : nullptr, lit.width, lit.height);
  shown_ = std::move(screen);
}

void PageDisplay::Snapshot(const pc::Machine& machine) {
  PostToPage("screen", app::FormatSnapshot(pc::CaptureScreen(machine), bells_));
  bells_ = 0;
}

std::string PageDisplay::PollKey(const pc::Machine& machine) {
  Show(machine);
  Snapshot(machine);
  while (pending_.empty()) {
    std::vector<std::string> reads;
    std::string error;
    // The page sends only what the script knows; anything else is dropped.
    if (app::ParseKeyScript(WaitForKeys(), &reads, &error)) {
      pending_.insert(pending_.end(), reads.begin(), reads.end());
    }
  }
  std::string key = pending_.front();
  pending_.pop_front();
  return key;
}

void PageDisplay::Bell(const pc::Machine&) {
  ++bells_;
  PostToPage("bell", "");
}

void PageDisplay::Refresh(const pc::Machine& machine) {
  Show(machine);
}

void PageDisplay::Finished(const pc::Machine& machine, int) {
  Show(machine);
  Snapshot(machine);
}

}  // namespace web
