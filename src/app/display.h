// What the terminal, window and headless displays share as the machine's frontend: the key
// queue, the snapshots written as keys are handed over and at the end, and the error that
// ended the display's part of the run.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/snapshot_recorder.h"
#include "pc/frontend.h"

namespace app {

/// A display of the host program. A key read hands the program the first key queued (the
/// keys typed ahead, then those the display reads), each after a snapshot of the screen it
/// arrives at; when none is queued, the display shows the screen and waits a while for input
/// (ShowAndWait). The end of the run shows the last screen and takes the last snapshot.
class Display : public pc::Frontend {
 public:
  ~Display() override = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  /// Gives back what the display took (the terminal as it was, the window closed); a second
  /// call does nothing.
  virtual void Close() {}

  /// False when a snapshot could not be written; error() says why, for after Close.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  std::string PollKey(const pc::Machine& machine) final;
  void Bell(const pc::Machine& machine) final;
  void Finished(const pc::Machine& machine, int exit_code) final;

 protected:
  /// `keys` are typed before any the display reads.
  Display(const std::vector<std::string>& keys, SnapshotRecorder& recorder);

  /// No key is queued: shows the screen and waits a while for input, queueing the keys that
  /// come (Type). May end the run (throwing pc::ProgramEnd), as Ctrl-C does.
  virtual void ShowAndWait(const pc::Machine& machine) = 0;
  /// Sounds the bell as the display can.
  virtual void Ring() {}
  /// Shows the screen as the program left it.
  virtual void ShowLast(const pc::Machine&) {}
  /// The snapshot of a key handed over failed (error() says why); the run goes on unless the
  /// display ends it here.
  virtual void SnapshotFailed() {}

  /// Queues a key the display read.
  void Type(std::string key) { pending_.push_back(std::move(key)); }
  /// Writes the next snapshot; false when it failed, or one failed before (none is written
  /// after that).
  bool Snapshot(const pc::Machine& machine);

 private:
  std::deque<std::string> pending_;
  SnapshotRecorder& recorder_;
  std::string error_;
};

}  // namespace app
