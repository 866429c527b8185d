// Status ports that toggle as a display's retraces would.
#include "pc/ports.h"

namespace pc {

uint8_t Ports::In(uint16_t port) {
  switch (port) {
    case kColourStatusPort:
      if (!traits_.colour_memory) return 0xFF;
      // Bit 0: display enable / retrace, toggling between reads.
      return (colour_reads_++ & 1) ? 0x01 : 0x00;
    case kMonoStatusPort: {
      if (!traits_.mono_status_port) return 0xFF;
      uint32_t n = mono_reads_++;
      uint8_t value = (n & 1) ? 0x01 : 0x00;
      // Only a Hercules card has a vertical retrace bit in bit 7; it changes every few reads.
      if (traits_.hercules && ((n >> 3) & 1)) value |= 0x80;
      return value;
    }
    default: return 0xFF;
  }
}

void Ports::Out(uint16_t port, uint8_t value) {
  if (port == kHerculesConfigPort && traits_.hercules) memory_.SetHerculesConfig(value);
}

}  // namespace pc
