// SetTextRows and ClearToEnd, through the video BIOS and its data area.
#include "screen/text_rows.h"

#include "screen/display_buffer.h"

namespace screen {
namespace {

constexpr uint8_t kEnhancedColourDisplay = 9;
constexpr uint8_t kCursorEmulationOff = 0x01;

// Sets the current mode again: a cleared screen with the mode's 25 rows.
void ResetMode(pc::Platform& platform) {
  pc::Registers r;
  r.set_al(AskVideoMode(platform).mode);
  r.set_ah(0x00);
  platform.Int10(r);
}

}  // namespace

void SetTextRows(pc::Platform& platform, int16_t rows) {
  const EgaInformation ega = AskEgaInformation(platform);
  if (ega.memoryCode > 3 || ega.switches != kEnhancedColourDisplay) return;

  if (rows == 25) {
    ResetMode(platform);
  } else if (rows == 43 || rows == 50) {
    ResetMode(platform);
    pc::Registers r;
    r.ax = 0x1112;  // ROM 8x8 font into block 0, rows recalculated
    platform.Int10(r);
    platform.Write8(pc::kBiosDataSegment, pc::bda::kPageLength, 0);
    uint8_t control = platform.Read8(pc::kBiosDataSegment, pc::bda::kEgaControl);
    platform.Write8(pc::kBiosDataSegment, pc::bda::kEgaControl, control | kCursorEmulationOff);
    r = {};
    r.ax = 0x0100;
    r.cx = 0x0607;
    platform.Int10(r);
    platform.Write8(pc::kBiosDataSegment, pc::bda::kEgaControl, control);
  }
}

void ClearToEnd(pc::Platform& platform) {
  const VideoMode video = AskVideoMode(platform);
  const int columns = video.columns;
  const uint8_t page = video.page;

  pc::Registers r;
  r.ax = 0x0800;
  r.set_bh(page);
  platform.Int10(r);
  uint8_t attribute = r.ah();

  r = {};
  r.ax = 0x0300;
  r.set_bh(page);
  platform.Int10(r);
  int row = r.dh();
  int column = r.dl();

  int count = (columns - column) + columns * (24 - row);
  // Below row 25 the count would be negative; a count of 0 is never handed to the BIOS.
  if (count <= 0) return;
  r = {};
  r.ax = 0x0920;
  r.set_bh(page);
  r.set_bl(attribute);
  r.cx = static_cast<uint16_t>(count);
  platform.Int10(r);
}

}  // namespace screen
