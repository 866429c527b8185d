// Interrupt 10h. (Being filled in: power-on state only so far.)
#include "pc/video/video_bios.h"

namespace pc {

void VideoBios::PowerOn() {
  uint16_t equipment = traits_.equipment_mono ? 0x0030 : 0x0020;
  memory_.Write16(kBiosDataSegment, bda::kEquipment, equipment);
  memory_.Write8(kBiosDataSegment, bda::kVideoMode, traits_.equipment_mono ? 7 : 3);
  memory_.Write16(kBiosDataSegment, bda::kColumns, 80);
  memory_.Write8(kBiosDataSegment, bda::kRowsMinusOne, 24);
}

void VideoBios::Int10(Registers&) {}

}  // namespace pc
