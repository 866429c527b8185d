// The video BIOS of the emulated PC: interrupt 10h, changing the machine only through the
// BIOS data area, the text video memory and the ports, as a real BIOS does.
#pragma once

#include "pc/adapter.h"
#include "pc/memory.h"
#include "pc/registers.h"

namespace pc {

/// Interrupt 10h for one adapter model.
class VideoBios {
 public:
  VideoBios(const AdapterTraits& traits, Memory& memory) : traits_(traits), memory_(memory) {}

  /// Power-on state: equipment word, BIOS data area, the initial text mode (3, or 7 on a
  /// monochrome system) with a cleared screen.
  void PowerOn();

  /// Interrupt 10h.
  void Int10(Registers& r);

 private:
  AdapterTraits traits_;
  Memory& memory_;
};

}  // namespace pc
