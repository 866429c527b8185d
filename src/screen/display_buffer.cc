// The EGA information probe, the display buffer choice and the retrace wait of the text screen
// services.
#include "screen/display_buffer.h"

namespace screen {
namespace {

constexpr uint16_t kMonoEquipmentBits = 0x0030;  // bits 5-4 = 11b: initial mode 80x25 mono
constexpr uint8_t kRetraceBit = 0x01;
// A CGA status port reports a retrace many times a frame; a port that never does gives up
// after this many reads.
constexpr int kRetracePolls = 1 << 16;

}  // namespace

EgaInformation AskEgaInformation(pc::Platform& platform) {
  pc::Registers r;
  r.ax = 0x1200;
  r.bx = 0x0010;
  platform.Int10(r);
  EgaInformation info;
  info.answered = r.bl() != 0x10;
  info.monochrome = r.bh() != 0;
  info.memoryCode = r.bl();
  info.switches = r.cl();
  return info;
}

VideoMode AskVideoMode(pc::Platform& platform) {
  pc::Registers r;
  r.ax = 0x0F00;
  platform.Int10(r);
  return {r.al(), r.ah(), r.bh()};
}

bool EquipmentIsMonochrome(const pc::Platform& platform) {
  const uint16_t equipment = platform.Read16(pc::kBiosDataSegment, pc::bda::kEquipment);
  return (equipment & kMonoEquipmentBits) == kMonoEquipmentBits;
}

DisplayBuffer ChooseDisplayBuffer(pc::Platform& platform) {
  if (EquipmentIsMonochrome(platform)) return {pc::kMonoTextSegment, false};
  return {pc::kColourTextSegment, !AskEgaInformation(platform).answered};
}

uint16_t CrtStatusPort(const pc::Platform& platform) {
  return static_cast<uint16_t>(platform.Read16(pc::kBiosDataSegment, pc::bda::kCrtcBase) + 6);
}

void WaitForRetrace(pc::Platform& platform, uint16_t statusPort) {
  // Out of any retrace first, then catch the start of the next one. On the real machine
  // interrupts are off from here to the store; nothing interrupts this one.
  for (int i = 0; i < kRetracePolls && (platform.In(statusPort) & kRetraceBit) != 0; ++i) {
  }
  for (int i = 0; i < kRetracePolls && (platform.In(statusPort) & kRetraceBit) == 0; ++i) {
  }
}

}  // namespace screen
