// Counting the allocations that one thread makes, for tests of paths that must make none.
// The test program of this folder replaces the global operator new to count them.
#pragma once

#include <cstddef>

namespace testing_support {

/// Counts the allocations that the thread which made it makes, for as long as it lives.
class AllocationCount {
 public:
  AllocationCount();
  ~AllocationCount();
  AllocationCount(const AllocationCount&) = delete;
  AllocationCount& operator=(const AllocationCount&) = delete;

  size_t allocations() const;
};

}  // namespace testing_support
