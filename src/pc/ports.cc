// The Hercules configuration port; the status ports are read in the header.
#include "pc/ports.h"

namespace pc {

void Ports::Out(uint16_t port, uint8_t value) {
  if (port == kHerculesConfigPort && traits_.hercules) memory_.SetHerculesConfig(value);
}

}  // namespace pc
