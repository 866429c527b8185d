// Loop devices through losetup.
#include "support/loop_device.h"

#include <unistd.h>

#include "support/temp_dir.h"

namespace testing_support {

// Attaches a file to a read-only loop device through losetup and detaches it in the destructor.
// Either path_ or why_ is filled, and a non-empty path_ is what makes the destructor detach.
LoopDevice::LoopDevice(const std::string& file) {
  if (geteuid() != 0) {
    why_ = "loop devices need root";
    return;
  }
  std::string output;
  int status =
      RunCommand("losetup --read-only --find --show " + ShellQuote(file) + " 2>&1", &output);
  while (!output.empty() && output.back() == '\n') output.pop_back();
  if (status != 0 || output.rfind("/dev/", 0) != 0 || access(output.c_str(), R_OK) != 0) {
    why_ = "no loop device could be attached: " + output;
    // Here losetup succeeded but the device is not readable; path_ stays empty, so the destructor
    // would not detach it.
    if (status == 0 && output.rfind("/dev/", 0) == 0) {
      RunCommand("losetup --detach " + ShellQuote(output) + " 2>/dev/null");
    }
    return;
  }
  path_ = output;
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) RunCommand("losetup --detach " + ShellQuote(path_) + " 2>/dev/null");
}

}  // namespace testing_support
