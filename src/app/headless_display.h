// The headless display: no terminal; keys come from the key script and the screen goes to
// snapshots.
#pragma once

#include <string>
#include <vector>

#include "app/display.h"

namespace app {

/// Hands the program its scripted keys at once, each after a snapshot of the screen it
/// arrived at; when the script is used up, writes the last snapshot and ends the run with
/// status 3. A snapshot that cannot be written ends the run at once.
class HeadlessDisplay : public Display {
 public:
  HeadlessDisplay(const std::vector<std::string>& keys, SnapshotRecorder& recorder)
      : Display(keys, recorder) {}

  void Refresh(const pc::Machine&) override {}

 private:
  void ShowAndWait(const pc::Machine& machine) override;
  void SnapshotFailed() override;
};

}  // namespace app
