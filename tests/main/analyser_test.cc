// The analyser's run on a machine made for the test: the refusals, the way out, and the
// listing loop that `m` at the final prompt starts again.
#include "main/analyser.h"

#include <gtest/gtest.h>

#include <string>

#include "main/panel_figures.h"
#include "pc/machine.h"
#include "pc/video/screen_capture.h"
#include "support/machine_with_c.h"
#include "support/temp_dir.h"
#include "survey/categories.h"

namespace {

using testing_support::HostDrive;
using testing_support::MachineWithC;
using testing_support::TempDir;

// Runs the analyser to its end; its exit code.
int RunAnalyser(MachineWithC& pc) {
  return pc.machine().Run(main_program::RunProgram);
}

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
  MachineWithC test(HostDrive(dir.path().string()), {pc::AdapterModel::kEga});
  test.machine().console().TypeAhead(std::string("\0H", 2));  // an extended key ends the wait too
  EXPECT_EQ(RunAnalyser(test), 0);
  ExpectClearedTo25Rows(test.machine());
}

TEST(Analyser, RefusesAnyDriveButC) {
  for (int drive : {0, 3}) {
    TempDir dir;
    MachineWithC test(HostDrive(dir.path().string()), {}, drive);
    test.machine().console().TypeAhead("x");
    EXPECT_EQ(RunAnalyser(test), 0);
    ExpectClearedTo25Rows(test.machine());
  }
}

TEST(Analyser, StartingAgainWithMCostsNoStack) {
  TempDir dir;
  dir.Folder("DOS");
  dir.File("AUTOEXEC.BAT", 10);
  MachineWithC test(HostDrive(dir.path().string()));
  // Ten thousand passes through the final prompt, then the way out.
  for (int i = 0; i < 10000; ++i) test.machine().console().TypeAhead("m");
  test.machine().console().TypeAhead("q");
  EXPECT_EQ(RunAnalyser(test), 0);
  ExpectClearedTo25Rows(test.machine());
  EXPECT_EQ(test.machine().console().bells(), 0);
}

TEST(Analyser, AMachineWithoutKeysLeftEndsTheRunAtItsNextKeyWait) {
  TempDir dir;
  MachineWithC test(HostDrive(dir.path().string()));
  test.machine().console().TypeAhead("m");
  EXPECT_EQ(RunAnalyser(test), pc::kNoKeysLeftExitCode);
}

// The report names each category as its panel row does, without the padding and the colon.
TEST(Analyser, EachStatisticsRowShowsItsCategorysName) {
  for (const main_program::StatisticsRow& row : main_program::kStatisticsRows) {
    const std::string caption = row.caption;
    const std::string name(survey::CategoryName(row.category));
    EXPECT_EQ(caption.size() - name.size() - 1, caption.find_first_not_of(' ')) << caption;
    EXPECT_EQ(name + ":", caption.substr(caption.size() - name.size() - 1)) << caption;
  }
}

}  // namespace
