// The displays' shared frontend: keys handed over from the queue, snapshots, the bell's count.
#include "app/display.h"

namespace app {

Display::Display(const std::vector<std::string>& keys, SnapshotRecorder& recorder)
    : pending_(keys.begin(), keys.end()), recorder_(recorder) {}

std::string Display::PollKey(const pc::Machine& machine) {
  if (pending_.empty()) ShowAndWait(machine);
  if (pending_.empty()) return "";
  std::string key = pending_.front();
  pending_.pop_front();
  if (!Snapshot(machine)) SnapshotFailed();
  return key;
}

void Display::Bell(const pc::Machine&) {
  recorder_.CountBell();
  Ring();
}

void Display::Finished(const pc::Machine& machine, int) {
  ShowLast(machine);
  Snapshot(machine);
}

bool Display::Snapshot(const pc::Machine& machine) {
  return error_.empty() && recorder_.Record(machine, &error_);
}

}  // namespace app
