// The headless display.
#include "app/headless_display.h"
#include "app/exit_status.h"

#include <cstdio>

namespace app {

HeadlessDisplay::HeadlessDisplay(const std::vector<std::string>& keys, SnapshotRecorder& recorder)
    : keys_(keys.begin(), keys.end()), recorder_(recorder) {}

std::string HeadlessDisplay::PollKey(const pc::Machine& machine) {
  std::string error;
  if (!recorder_.Record(machine, &error)) {
    std::fprintf(stderr, "dirsurvey: %s\n", error.c_str());
    ok_ = false;
    throw pc::ProgramEnd{kUsageError, true};
  }
  if (keys_.empty()) {
    std::fprintf(stderr, "dirsurvey: the key script is used up\n");
    throw pc::ProgramEnd{kKeysUsedUp, true};
  }
  std::string key = keys_.front();
  keys_.pop_front();
  return key;
}

void HeadlessDisplay::Bell(const pc::Machine&) {
  recorder_.CountBell();
}

void HeadlessDisplay::Refresh(const pc::Machine&) {}

void HeadlessDisplay::Finished(const pc::Machine& machine, int) {
  std::string error;
  if (!recorder_.Record(machine, &error)) {
    std::fprintf(stderr, "dirsurvey: %s\n", error.c_str());
    ok_ = false;
  }
}

}  // namespace app
