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

  uint8_t In(uint16_t port);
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
