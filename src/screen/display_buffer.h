// What the text screen services ask the machine before they write: the EGA information and
// video mode calls, the choice of display buffer, and the wait for a display retrace on a CGA.
// Each service keeps its own answers, decided on its first call.
#pragma once

#include <cstdint>

#include "pc/platform.h"

namespace screen {

/// The answer of the EGA information call (interrupt 10h, AX = 1200h, BL = 10h).
struct EgaInformation {
  bool answered = false;      // an EGA or VGA BIOS overwrote the sub-function byte
  bool monochrome = false;    // the adapter is in a monochrome mode
  uint8_t memoryCode = 0x10;  // 0-3: 64 KiB to 256 KiB; 10h when nothing answered
  uint8_t switches = 0;       // switch setting; 9 = enhanced colour display
};
EgaInformation AskEgaInformation(pc::Platform& platform);

/// The answer of the get-video-mode call (interrupt 10h, AH = 0Fh).
struct VideoMode {
  uint8_t mode = 0;
  uint8_t columns = 0;
  uint8_t page = 0;  // the active page
};
VideoMode AskVideoMode(pc::Platform& platform);

/// Whether bits 5-4 of the BIOS equipment word name the 80x25 monochrome initial mode.
bool EquipmentIsMonochrome(const pc::Platform& platform);

/// The text buffer the services write into, and whether each cell must wait for a retrace.
struct DisplayBuffer {
  uint16_t segment = pc::kColourTextSegment;
  bool retraceWait = false;
};
/// The monochrome buffer when the equipment word says so (no retrace wait); otherwise the
/// colour buffer, with a retrace wait only when no EGA or VGA answers its information call
/// (a CGA, whose memory snows when written during the display).
DisplayBuffer ChooseDisplayBuffer(pc::Platform& platform);

/// The CRT status port: the CRT controller base port that the BIOS keeps, plus 6.
uint16_t CrtStatusPort(const pc::Platform& platform);

/// Waits until bit 0 of `statusPort` is clear, then until it is set: the start of a retrace.
/// A port that never changes (no card answering) gives up rather than hang the machine.
void WaitForRetrace(pc::Platform& platform, uint16_t statusPort);

}  // namespace screen
