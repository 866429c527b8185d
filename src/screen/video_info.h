// Display adapter detection: which adapters answer and in which state the screen is, summed
// up in the AdapterFlags word.
#pragma once

#include <cstdint>

#include "pc/platform.h"

namespace screen {

/// AdapterFlags bits.
inline constexpr int16_t kColourMemoryFlag = 0x01;  // memory answers at B800h:0FA0h
inline constexpr int16_t kMonoMemoryFlag = 0x02;    // memory answers at B000h:0FA0h
inline constexpr int16_t kEgaColourFlag = 0x04;
inline constexpr int16_t kEgaMonoFlag = 0x08;
inline constexpr int16_t kVgaColourFlag = 0x10;
inline constexpr int16_t kVgaMonoFlag = 0x20;
inline constexpr int16_t kHerculesFlag = 0x40;
inline constexpr int16_t kColourEquipmentFlag = 0x80;  // equipment word names a colour mode

/// Writes the video mode, text columns, screen rows, adapter memory in KiB (only when an
/// EGA or VGA answers; otherwise left as it was) and the AdapterFlags word.
void VideoInfo(pc::Platform& platform, int16_t& mode, int16_t& columns, int16_t& rows,
               int16_t& memory, int16_t& flags);

}  // namespace screen
