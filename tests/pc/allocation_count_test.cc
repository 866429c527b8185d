// The global operator new of this test program, counting the allocations of a thread that asks
// (see allocation_count.h), and a test that it counts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <thread>

#include "pc/allocation_count.h"

// This file is the allocator: what operator new returns, operator delete frees with free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

thread_local bool counting = false;
thread_local size_t counted = 0;

}  // namespace

// Every form of plain new and delete, so that none pairs with the library's own.
void* operator new(size_t size) {
  if (counting) ++counted;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  if (counting) ++counted;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& nothrow) noexcept {
  return operator new(size, nothrow);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}

namespace testing_support {

AllocationCount::AllocationCount() {
  counted = 0;
  counting = true;
}

AllocationCount::~AllocationCount() {
  counting = false;
}

size_t AllocationCount::allocations() const {
  return counted;
}

std::unique_ptr<int> kept;

TEST(AllocationCount, CountsTheAllocationsOfItsOwnThreadOnly) {
  {
    AllocationCount count;
    kept = std::make_unique<int>(1);
    EXPECT_EQ(1u, count.allocations());
  }
  AllocationCount count;
  std::thread([] {
    for (int i = 0; i < 100; ++i) kept = std::make_unique<int>(i);
  }).join();
  EXPECT_LE(count.allocations(), 2u);  // the thread's own state at most
}

}  // namespace testing_support
