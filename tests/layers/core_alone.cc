// The smallest front-end of the core, linked with the core alone and no host library: a
// machine with C: in memory, the analyser run on it with a front-end that types x, m and q,
// and the screen drawn with fonts handed in as bytes. Exits 0 when the run ended as it should and
// the frames have the size of a VGA's.
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/render/cell_font.h"
#include "app/render/cp437_unicode.h"
#include "app/render/screen_renderer.h"
#include "main/analyser.h"
#include "pc/frontend.h"
#include "pc/machine.h"
#include "pc/video/screen_capture.h"
#include "support/memory_drive.h"

namespace {

void PutLe32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A PSF2 font of 8x`height` glyphs, one a code page 437 character with every pixel lit (the
// blanks unlit), and the Unicode table that names each glyph's character: what a front-end
// without font files hands the renderer.
std::vector<uint8_t> SolidFont(int height) {
  std::vector<uint8_t> bytes = {0x72, 0xB5, 0x4A, 0x86};
  for (uint32_t field :
       {0u, 32u, 1u, 256u, static_cast<uint32_t>(height), static_cast<uint32_t>(height), 8u}) {
    PutLe32(bytes, field);
  }
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    bytes.insert(bytes.end(), height, blank ? 0x00 : 0xFF);
  }
  std::string table;
  for (int code = 0; code < 256; ++code) {
    if (code != 0) app::AppendUtf8(app::Cp437ToUnicode32(static_cast<uint8_t>(code)), table);
    table += '\xFF';
  }
  bytes.insert(bytes.end(), table.begin(), table.end());
  return bytes;
}

// Types its keys when the program waits for one, and draws the screen at every wait and at
// the end.
class Front : public pc::Frontend {
 public:
  Front(const app::ScreenRenderer& renderer, std::deque<std::string> keys)
      : renderer_(renderer), keys_(std::move(keys)) {}

  std::string PollKey(const pc::Machine& machine) override {
    Draw(machine);
    if (keys_.empty()) throw pc::ProgramEnd{1, true};
    std::string key = keys_.front();
    keys_.pop_front();
    return key;
  }
  void Bell(const pc::Machine&) override { ++bells_; }
  void Refresh(const pc::Machine& machine) override { Draw(machine); }
  void Finished(const pc::Machine& machine, int) override { Draw(machine); }

  int bells() const { return bells_; }
  const std::vector<app::Frame>& frames() const { return frames_; }

 private:
  void Draw(const pc::Machine& machine) {
    frames_.push_back(renderer_.Render(pc::CaptureScreen(machine)));
  }

  const app::ScreenRenderer& renderer_;
  std::deque<std::string> keys_;
  std::vector<app::Frame> frames_;
  int bells_ = 0;
};

int Fail(const char* what) {
  std::fprintf(stderr, "core_alone: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  std::vector<app::CellFont> fonts;
  for (int height : app::ScreenRenderer::kFontHeights) {
    std::string reason;
    std::optional<app::CellFont> font = app::CellFont::FromPsf(height, SolidFont(height), &reason);
    if (!font) return Fail(reason.c_str());
    fonts.push_back(std::move(*font));
  }
  const app::ScreenRenderer renderer(app::Phosphor::kWhite, std::move(fonts));

  auto drive = std::make_unique<testing_support::MemoryDrive>();
  drive->AddDirectory("DOS");
  drive->AddFile("DOS\\EDIT.COM", 413);
  drive->AddFile("AUTOEXEC.BAT", 120);
  pc::Machine machine;
  machine.dos().Mount(pc::kDriveC, std::move(drive));
  // x rings the bell, m shows the next page (the first again), q leaves.
  Front front(renderer, {"x", "m", "q"});
  machine.set_frontend(&front);
  std::optional<main_program::SurveyResult> result;
  const int status =
      machine.Run([&result](pc::Machine& pc) { main_program::RunProgramWithResult(pc, result); });

  if (status != 0) return Fail("the analyser did not end with exit code 0");
  if (!result) return Fail("the survey did not complete");
  if (front.bells() != 1) return Fail("the x did not ring the bell");
  if (front.frames().size() < 4) return Fail("the screen was not drawn at every key");
  for (const app::Frame& frame : front.frames()) {
    if (frame.width != 720 || frame.height != 400) return Fail("a frame is not 720x400");
  }
  return 0;
}
