// A read-only loop device over an image file, for tests of block devices as sources.
#pragma once

#include <string>

namespace testing_support {

/// Attaches a file to a free loop device, read-only, and detaches it at the end. Needs root
/// and a kernel with loop devices; where it cannot attach, `path()` is empty and `why()` says
/// why, for the test to skip with.
class LoopDevice {
 public:
  explicit LoopDevice(const std::string& file);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;

  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_;
  std::string why_;
};

}  // namespace testing_support
