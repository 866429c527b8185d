// The I/O ports the analyser reads and writes: the CRT status ports and the Hercules
// configuration port. Every other port reads FFh and ignores writes.
#pragma once

#include <cstdint>

#include "pc/adapter.h"
#include "pc/memory.h"
#include "pc/platform_constants.h"

namespace pc {

/// The port space of one machine.
class Ports {
 public:
  Ports(const AdapterTraits& traits, Memory& memory) : traits_(traits), memory_(memory) {}

  // In the header, so that the machine's port read is one call: a program polls a status
  // port thousands of times.
  uint8_t In(uint16_t port) {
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
  void Out(uint16_t port, uint8_t value);

  /// How often a status port (3BAh or 3DAh) has been read: lets tests see a retrace wait.
  uint32_t status_reads(uint16_t port) const {
    return port == kColourStatusPort ? colour_reads_ : port == kMonoStatusPort ? mono_reads_ : 0;
  }

 private:
  AdapterTraits traits_;
  Memory& memory_;
  uint32_t colour_reads_ = 0;
  uint32_t mono_reads_ = 0;
};

}  // namespace pc
