// The headless display.
#include "app/headless_display.h"

#include <cstdio>

#include "app/exit_status.h"

namespace app {

// Ends a headless run by throwing pc::ProgramEnd; the snapshot comes first, so its failure takes
// precedence over the used-up script.
void HeadlessDisplay::ShowAndWait(const pc::Machine& machine) {
  if (!Snapshot(machine)) SnapshotFailed();
  std::fprintf(stderr, "dirsurvey: the key script is used up\n");
  throw pc::ProgramEnd{kKeysUsedUp, true};
}

void HeadlessDisplay::SnapshotFailed() {
  throw pc::ProgramEnd{kUsageError, true};
}

}  // namespace app
