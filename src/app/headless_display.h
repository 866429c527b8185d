// The headless display: no terminal; keys come from the key script and the screen goes to
// snapshots.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/snapshot_recorder.h"
#include "pc/frontend.h"

namespace app {

/// Hands the program its scripted keys at once, each after a snapshot of the screen it
/// arrived at; when the script is used up, writes the last snapshot and ends the run with
/// status 3.
class HeadlessDisplay : public pc::Frontend {
 public:
  HeadlessDisplay(const std::vector<std::string>& keys, SnapshotRecorder& recorder);

  std::string PollKey(const pc::Machine& machine) override;
  void Bell(const pc::Machine& machine) override;
  void Refresh(const pc::Machine& machine) override;
  void Finished(const pc::Machine& machine, int exit_code) override;

  /// False when a snapshot could not be written (the reason has gone to standard error).
  bool ok() const { return ok_; }

 private:
  std::deque<std::string> keys_;
  SnapshotRecorder& recorder_;
  bool ok_ = true;
};

}  // namespace app
