// Headless runs of the real binary on machines without a VGA: the refusal screen, the last
// snapshot and the exit statuses.
#include <gtest/gtest.h>

#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::HeadlessRun;
using testing_support::RunHeadless;
using testing_support::Snapshot;

// Each test runs the program with an adapter, a directory and a script of keys, then checks its
// exit status and snapshots. A key in the script gives two snapshots, the message and the cleared
// screen, and status 0; an empty script gives the message alone and status 3.
constexpr char kMessage[] = "THIS PROGRAM REQUIRES A VGA CARD !!!!";

// Compares characters only, so a blank row in any colour passes; attributes need their own check.
bool Blank(const Snapshot& snap) {
  for (int row = 1; row <= snap.height(); ++row) {
    if (snap.Row(row) != std::string(80, ' ')) return false;
  }
  return true;
}

TEST(RefusalTest, EveryAdapterWithoutAVgaShowsTheMessageAndEndsOnAKey) {
  testing_support::TempDir tree;
  for (const char* adapter : {"ega", "ega-mono", "cga", "mda", "hercules", "vga+hercules"}) {
    HeadlessRun run = RunHeadless({"--adapter", adapter, tree.path().string()}, "x");
    EXPECT_EQ(0, run.status) << adapter << ": " << run.error_output;
    // Has to be fatal, since both snapshots are indexed below.
    ASSERT_EQ(2u, run.snapshots.size()) << adapter;
    const Snapshot& message = run.snapshots[0];
    EXPECT_EQ(25, message.height()) << adapter;
    // 11 blanks, 37 characters and 32 blanks make up the 80 columns, so nothing else may stand in
    // the row.
    EXPECT_EQ(std::string(11, ' ') + kMessage + std::string(80 - 11 - 37, ' '), message.Row(10))
        << adapter;
    for (int column = 12; column < 12 + 37; ++column) {
      EXPECT_EQ(0x8C, message.Attribute(10, column)) << adapter << " column " << column;
    }
    EXPECT_TRUE(Blank(run.snapshots[1])) << adapter;  // cleared before the end
    // The message's first cell had 8Ch before, so clearing must reset attributes as well as
    // characters.
    EXPECT_EQ(0x07, run.snapshots[1].Attribute(10, 12)) << adapter;
  }
}

TEST(RefusalTest, ExtendedKeyEndsItToo) {
  testing_support::TempDir tree;
  HeadlessRun run = RunHeadless({"--adapter", "cga", tree.path().string()}, "<f1>");
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(2u, run.snapshots.size());
}

TEST(RefusalTest, UsedUpScriptEndsWithThreeAfterTheLastSnapshot) {
  testing_support::TempDir tree;
  HeadlessRun run = RunHeadless({"--adapter", "cga", tree.path().string()}, "");
  EXPECT_EQ(3, run.status);
  EXPECT_EQ("dirsurvey: the key script is used up\n", run.error_output);
  ASSERT_EQ(1u, run.snapshots.size());
  EXPECT_EQ(kMessage, run.snapshots[0].Text(10, 12, 37));
}

}  // namespace
