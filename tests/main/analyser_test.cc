// The analyser's run on a machine made for the test: the refusals, the way out, and the
// listing loop that `m` at the final prompt starts again.
#include "main/analyser.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/drives/host_folder_drive.h"
#include "pc/machine.h"
#include "pc/video/screen_capture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

// A machine whose C: is `folder`, started on `start_drive` (0 = A:).
struct TestMachine {
  explicit TestMachine(const std::string& folder, pc::AdapterModel adapter = pc::AdapterModel::kVga,
                       int start_drive = 2)
      : machine(pc::MachineConfig{adapter}) {
    std::string error;
    machine.dos().Mount(2, pc::OpenHostFolder(folder, {}, &error));
    machine.dos().SetCurrentDrive(start_drive);
  }
  int Run() { return machine.Run(main_program::RunProgram); }
  pc::Machine machine;
};

void ExpectClearedTo25Rows(pc::Machine& machine) {
  pc::ScreenImage screen = pc::CaptureScreen(machine);
  ASSERT_EQ(screen.rows, 25);
  for (const pc::Cell& cell : screen.cells) {
    ASSERT_EQ(cell.character, ' ');
    ASSERT_EQ(cell.attribute, 0x07);
  }
}

TEST(Analyser, RefusesWithoutAVgaAndWaitsForAKey) {
  TempDir dir;
  TestMachine test(dir.path().string(), pc::AdapterModel::kEga);
  test.machine.console().TypeAhead(std::string("\0H", 2));  // an extended key ends the wait too
  EXPECT_EQ(test.Run(), 0);
  ExpectClearedTo25Rows(test.machine);
}

TEST(Analyser, RefusesAnyDriveButC) {
  for (int drive : {0, 3}) {
    TempDir dir;
    TestMachine test(dir.path().string(), pc::AdapterModel::kVga, drive);
    test.machine.console().TypeAhead("x");
    EXPECT_EQ(test.Run(), 0);
    ExpectClearedTo25Rows(test.machine);
  }
}

TEST(Analyser, StartingAgainWithMCostsNoStack) {
  TempDir dir;
  dir.Folder("DOS");
  dir.File("AUTOEXEC.BAT", 10);
  TestMachine test(dir.path().string());
  // Ten thousand passes through the final prompt, then the way out.
  for (int i = 0; i < 10000; ++i) test.machine.console().TypeAhead("m");
  test.machine.console().TypeAhead("q");
  EXPECT_EQ(test.Run(), 0);
  ExpectClearedTo25Rows(test.machine);
  EXPECT_EQ(test.machine.console().bells(), 0);
}

TEST(Analyser, AMachineWithoutKeysLeftEndsTheRunAtItsNextKeyWait) {
  TempDir dir;
  TestMachine test(dir.path().string());
  test.machine.console().TypeAhead("m");
  EXPECT_EQ(test.Run(), pc::kNoKeysLeftExitCode);
}

}  // namespace
