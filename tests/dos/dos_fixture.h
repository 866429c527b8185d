// A machine with an in-memory drive C: (current, at its root) and the DOS library on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "dos/library.h"
#include "pc/machine.h"
#include "support/memory_drive.h"

namespace dos {

class DosLibraryTest : public ::testing::Test {
 protected:
  static constexpr int kDriveC = 2;

  DosLibraryTest() : library_(machine_) {
    auto drive = std::make_unique<testing_support::MemoryDrive>();
    c_ = drive.get();
    c_->AddDirectory("UTIL");
    c_->AddDirectory("UTIL\\BIN");
    c_->AddDirectory("DOS");
    machine_.dos().Mount(kDriveC, std::move(drive));
    machine_.dos().SetCurrentDrive(kDriveC);
  }

  int prompts() const { return machine_.dos().default_handler_prompts(); }

  pc::Machine machine_;
  Library library_;
  testing_support::MemoryDrive* c_ = nullptr;
};

}  // namespace dos
