// The options that fit out the machine reach it: the current drive, the remote flag of C:
// and the DOS version, seen through the analyser's own screens.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::HeadlessRun;
using testing_support::RunHeadless;
using testing_support::Snapshot;

bool Shows(const Snapshot& snap, const std::string& text) {
  for (int row = 1; row <= snap.height(); ++row) {
    if (snap.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(MachineOptionsTest, StartDriveOtherThanCIsRefused) {
  testing_support::TempDir dir;
  std::string tree = dir.Folder("tree").string();
  for (const char* letter : {"a", "D", "z"}) {
    HeadlessRun run = RunHeadless({"--start-drive", letter, "--d", tree, tree}, "x");
    EXPECT_EQ(0, run.status) << letter << run.error_output;
    ASSERT_FALSE(run.snapshots.empty()) << letter;
    EXPECT_EQ("THIS PROGRAM ONLY WORKS WITH DRIVE C: !!!!", run.snapshots[0].Text(10, 10, 42))
        << letter;
  }
}

// The panels come after a page that does not end the table: 45 directories make two pages.
TEST(MachineOptionsTest, RemoteFlagNeedsDos310ToBeAskedFor) {
  testing_support::TempDir dir;
  for (int i = 1; i <= 45; ++i) dir.Folder("tree/D" + std::to_string(i));
  std::string tree = (dir.path() / "tree").string();
  struct Case {
    std::vector<std::string> args;
    const char* shown;
  } cases[] = {
      {{}, "LOCAL"},
      {{"--remote"}, "REMOTE"},
      {{"--remote", "--dos-version", "3.10"}, "REMOTE"},
      {{"--remote", "--dos-version", "3.0"}, "LOCAL"},
  };
  for (Case& c : cases) {
    c.args.push_back(tree);
    HeadlessRun run = RunHeadless(c.args, "mq");
    ASSERT_EQ(0, run.status) << run.error_output;
    ASSERT_FALSE(run.snapshots.empty());
    EXPECT_TRUE(Shows(run.snapshots[0], c.shown)) << c.shown << " " << c.args.size();
  }
}

}  // namespace
