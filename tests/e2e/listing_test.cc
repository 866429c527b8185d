// End-to-end runs of the real binary, headless, on FAT images and host folders made at test
// time: the listing pages and their prompts, the label colours, the panel figures and the
// way out.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "support/fat_image.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HeadlessRun;
using testing_support::RunHeadless;
using testing_support::Snapshot;
using testing_support::TempDir;

const std::string kDone = "(done)";
const std::string kMore = "m=more";

// A FAT16 image whose root holds `entries` - 1 directories D001, D002, ...
std::string FlatTree(TempDir& dir, int entries) {
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  for (int i = 1; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "D%03d", i);
    image.Mkdir(name);
  }
  return image.path();
}

std::string PromptWord(const Snapshot& snap) {
  return snap.Text(48, 18, 6);
}
bool PanelsDrawn(const Snapshot& snap) {
  return snap.Text(5, 46, 24) == "         SPACE ANALYSIS:";
}
// The label text of a table row, as UTF-8.
std::string LabelAt(const Snapshot& snap, int row) {
  return snap.Text(row, 4, 22);
}

void ExpectLeftCleanly(const HeadlessRun& run) {
  EXPECT_EQ(run.status, 0) << run.error_output;
  ASSERT_FALSE(run.snapshots.empty());
  const Snapshot& last = run.snapshots.back();
  EXPECT_EQ(last.height(), 25);
  for (int row = 1; row <= last.height(); ++row) {
    EXPECT_EQ(last.Row(row), std::string(80, ' ')) << "row " << row;
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(last.Attribute(row, column), 0x07) << row << "," << column;
    }
  }
}

struct PagingCase {
  int entries;
  std::string keys;
  // Per key snapshot: the label of row 5, the prompt word, whether the panels are drawn.
  std::vector<std::string> first_labels;
  std::vector<std::string> prompts;
  std::vector<bool> panels;
};

void PrintTo(const PagingCase& c, std::ostream* out) {
  *out << c.entries << " entries";
}

std::string Dir(int n) {
  char name[32];
  std::snprintf(name, sizeof name, "  D%03d", n);
  return name;
}

class Paging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(Paging, PagesAndPromptsFollowTheEntryCount) {
  const PagingCase& c = GetParam();
  TempDir dir;
  HeadlessRun run = RunHeadless({FlatTree(dir, c.entries)}, c.keys);
  ASSERT_EQ(run.snapshots.size(), c.keys.size() + 1) << run.error_output;
  for (size_t i = 0; i < c.keys.size(); ++i) {
    const Snapshot& snap = run.snapshots[i];
    SCOPED_TRACE("snapshot " + std::to_string(i + 1));
    EXPECT_EQ(snap.height(), 50);
    EXPECT_EQ(LabelAt(snap, 5).substr(0, c.first_labels[i].size()), c.first_labels[i]);
    EXPECT_EQ(PromptWord(snap), c.prompts[i]);
    EXPECT_EQ(PanelsDrawn(snap), c.panels[i]);
  }
  ExpectLeftCleanly(run);
}

const std::string kRoot = " C:\\ ";

INSTANTIATE_TEST_SUITE_P(
    TreeSizes, Paging,
    ::testing::Values(
        // The root alone: one page, straight to the final prompt.
        PagingCase{1, "mq", {kRoot, kRoot}, {kDone, kDone}, {false, false}},
        // Ten entries: the page reaches its end; `m` redraws the same page.
        PagingCase{10, "mq", {kRoot, kRoot}, {kDone, kDone}, {false, false}},
        // 38 and 39 entries: panels and "(done)", then the final prompt, then page 1.
        PagingCase{38, "mmq", {kRoot, kRoot, kRoot}, {kDone, kDone, kDone}, {true, true, true}},
        PagingCase{39, "mmq", {kRoot, kRoot, kRoot}, {kDone, kDone, kDone}, {true, true, true}},
        // 40 entries: two pages; the second ends at the final prompt with "m=more".
        PagingCase{40, "mmq", {kRoot, Dir(39), kRoot}, {kMore, kMore, kMore}, {true, true, true}},
        // 78 entries: page 3 shows index 77.
        PagingCase{78,
                   "mmmq",
                   {kRoot, Dir(39), Dir(77), kRoot},
                   {kMore, kMore, kMore, kMore},
                   {true, true, true, true}}),
    [](const auto& test) { return "Entries" + std::to_string(test.param.entries); });

TEST(Paging, AnEighthPageShowsTheLastIndices) {
  TempDir dir;
  HeadlessRun run = RunHeadless({FlatTree(dir, 268)}, "mmmmmmmmq");
  ASSERT_EQ(run.snapshots.size(), 10u) << run.error_output;
  // Page 8 is the eighth snapshot: index 267 on row 5, then the final prompt.
  EXPECT_EQ(LabelAt(run.snapshots[7], 5).substr(0, 6), Dir(267));
  EXPECT_EQ(LabelAt(run.snapshots[7], 6), std::string(22, ' '));
  EXPECT_EQ(LabelAt(run.snapshots[8], 5).substr(0, 5), kRoot);
  ExpectLeftCleanly(run);
}

TEST(Prompt, OtherKeysRingTheBellAndChangeNothing) {
  TempDir dir;
  HeadlessRun run = RunHeadless({FlatTree(dir, 40)}, "Q<up>M q");
  ASSERT_EQ(run.snapshots.size(), 6u) << run.error_output;
  for (size_t i = 1; i < 5; ++i) {
    EXPECT_EQ(run.snapshots[i].rows, run.snapshots[0].rows);
    EXPECT_EQ(run.snapshots[i].attributes, run.snapshots[0].attributes);
    EXPECT_EQ(run.snapshots[i].bells, 1);
  }
  EXPECT_EQ(run.snapshots[0].bells, 0);
  ExpectLeftCleanly(run);
}

TEST(Listing, LabelsAreColouredByLevel) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  for (const char* path : {"DOS", "UTIL", "GAMES", "UTIL\\BIN", "UTIL\\SRC", "UTIL\\BIN\\OLD"}) {
    image.Mkdir(path);
  }
  image.Copy("UTIL\\BIN\\A.EXE", 100);
  image.Copy("UTIL\\BIN\\B.TXT", 2048);
  HeadlessRun run = RunHeadless({image.path()}, "q");
  ASSERT_EQ(run.snapshots.size(), 2u) << run.error_output;
  const Snapshot& page = run.snapshots[0];
  struct Row {
    int row;
    std::string label;
    int attribute;
  };
  const std::string line = "\u2500";
  auto lines = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  for (const Row& r : std::vector<Row>{
           {5, " C:\\ " + lines(17), 0x4F},
           {6, "  DOS" + lines(17), 0x4F},
           {7, "  UTIL" + lines(16), 0x4F},
           {8, "     \u2514\u2500BIN" + lines(12), 0x4E},
           {9, "         \u2514\u2500OLD" + lines(8), 0x4A},
           {10, "     \u2514\u2500SRC" + lines(12), 0x4E},
           {11, "  GAMES" + lines(15), 0x4F},
       }) {
    EXPECT_EQ(LabelAt(page, r.row), r.label) << "row " << r.row;
    EXPECT_EQ(page.Attribute(r.row, 4), r.attribute) << "row " << r.row;
    EXPECT_EQ(page.Attribute(r.row, 26), 0x4B);
    EXPECT_EQ(page.Attribute(r.row, 41), 0x44);
  }
  EXPECT_EQ(page.Text(8, 26, 4), "   2");
  EXPECT_EQ(page.Text(8, 30, 11), "      2,148");
  EXPECT_EQ(page.Text(5, 26, 4), "   0");
  // Lines past the last directory show only the box.
  EXPECT_EQ(page.Text(12, 4, 37), std::string(37, ' '));
  EXPECT_EQ(page.Attribute(12, 41), 0x44);
  // Header and prompt box.
  EXPECT_EQ(page.Text(3, 4, 38), "    DIRECTORY          FILES   BYTES  ");
  EXPECT_EQ(page.Attribute(3, 4), 0x40);
  EXPECT_EQ(page.Text(47, 4, 1), "\u2554");
  EXPECT_EQ(page.Text(48, 6, 8), " \u2550\u2550\u2550\u2550\u2550\u25BA ");
  EXPECT_EQ(page.Attribute(48, 6), 0x8C);
  EXPECT_EQ(page.Attribute(48, 4), 0x0D);
  EXPECT_EQ(page.Text(1, 1, 1), "\u2588");
  EXPECT_EQ(page.Attribute(1, 1), 0x08);
  // The please-wait message is painted over with its own dark grey background.
  std::string blocks;
  for (int i = 0; i < 28; ++i) blocks += "\u2588";
  for (int row = 14; row <= 24; ++row) {
    EXPECT_EQ(page.Text(row, 43, 28), blocks) << "row " << row;
    EXPECT_EQ(page.Attribute(row, 43), 0x08);
    EXPECT_EQ(page.Attribute(row, 70), 0x08);
  }
  ExpectLeftCleanly(run);
}

// A host folder: the root and `dirs` - 1 subdirectories, each holding `files` empty files.
std::string FolderTree(TempDir& dir, int dirs, int files) {
  for (int d = 0; d < dirs; ++d) {
    char name[16];
    std::snprintf(name, sizeof name, "D%03d", d);
    std::string folder = d == 0 ? "" : std::string(name) + "/";
    if (d > 0) dir.Folder(name);
    for (int f = 0; f < files; ++f) dir.File(folder + "F" + std::to_string(f) + ".TXT", size_t{0});
  }
  return dir.path().string();
}

TEST(Panels, FiguresOfTheWholeRun) {
  TempDir dir;
  // 3,800 files in 38 entries: 3800 / 38 + 1 = 101 files per directory.
  std::string root = FolderTree(dir, 38, 100);
  HeadlessRun run = RunHeadless({"--remote", root}, "q");
  ASSERT_EQ(run.snapshots.size(), 2u) << run.error_output;
  const Snapshot& page = run.snapshots[0];
  ASSERT_TRUE(PanelsDrawn(page));
  EXPECT_EQ(page.Text(7, 46, 31), "       TOTAL DIRECTORIES:    38");
  EXPECT_EQ(page.Text(8, 46, 31), "   TOTAL NUMBER OF FILES:  3800");
  EXPECT_EQ(page.Attribute(7, 46), 0x30);
  EXPECT_EQ(page.Text(26, 46, 29), "  FILES PER DIRECTORY:    101");
  EXPECT_EQ(page.Attribute(26, 46), 0x2E);
  EXPECT_EQ(page.Text(32, 46, 29), " BATCH/EXECUTABLE FILES:    0");
  EXPECT_EQ(page.Text(33, 46, 29), "   TEXT/DOC/ASCII FILES: 3800");
  EXPECT_EQ(page.Attribute(33, 46), 0x2F);
  EXPECT_EQ(page.Text(18, 46, 28), " TYPE: REMOTE, NETWORK DRIVE");
  EXPECT_EQ(page.Attribute(18, 46), 0x31);
  // The caption rows at the foot, beside the prompt box.
  EXPECT_EQ(page.Attribute(48, 47), 0x09);
  EXPECT_EQ(page.Text(47, 47, 31), std::string(31, ' '));
  EXPECT_NE(page.Text(48, 47, 31).find("dirsurvey"), std::string::npos);
}

TEST(Panels, PercentagesRoundDownAndALocalDriveSaysSo) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  for (int i = 1; i < 38; ++i) image.Mkdir("D" + std::to_string(100 + i));
  // Fill two thirds of what is free; an empty FAT16 volume's free space is its total.
  uint64_t total = image.FreeBytes();
  image.Copy("BIG.DAT", static_cast<size_t>(total * 2 / 3 - 20 * 2048));
  HeadlessRun run = RunHeadless({image.path()}, "q");
  ASSERT_EQ(run.snapshots.size(), 2u) << run.error_output;
  const Snapshot& page = run.snapshots[0];
  ASSERT_TRUE(PanelsDrawn(page));
  EXPECT_EQ(page.Text(11, 46, 31), "  % OF TOTAL SPACE:  33% (free)");
  EXPECT_EQ(page.Text(14, 46, 31), "  % OF TOTAL SPACE:  66% (used)");
  EXPECT_EQ(page.Text(18, 46, 31), " TYPE: LOCAL, NON-NETWORK DRIVE");
}

TEST(Panels, ASixDigitFileTotalShowsTheOverflowMarker) {
  TempDir dir;
  // Ten directories of 10,000 files and 28 empty ones: 100,000 files in 38 entries.
  for (int d = 1; d < 38; ++d) {
    std::string name = "D" + std::to_string(100 + d);
    dir.Folder(name);
    if (d <= 10) {
      std::string folder = testing_support::ShellQuote((dir.path() / name).string());
      ASSERT_EQ(testing_support::RunCommand("cd " + folder + " && seq 0 9999 | xargs touch"), 0);
    }
  }
  HeadlessRun run = RunHeadless({dir.path().string()}, "q");
  ASSERT_EQ(run.snapshots.size(), 2u) << run.error_output;
  EXPECT_EQ(run.snapshots[0].Text(8, 46, 31), "   TOTAL NUMBER OF FILES: %0000");
}

TEST(Run, WithoutASourceDriveCIsTheCurrentDirectory) {
  TempDir dir;
  dir.File("MINE/NOTES.TXT", 1234);
  dir.File("MINE/OLD/NOTES.BAK", 10);
  std::string snaps = (dir.path() / "snaps").string();
  std::string command = "cd " + testing_support::ShellQuote((dir.path() / "MINE").string()) +
                        " && " + testing_support::ShellQuote(DIRSURVEY_BINARY) +
                        " --headless --keys q --snapshots " + testing_support::ShellQuote(snaps) +
                        " </dev/null";
  ASSERT_EQ(testing_support::RunCommand(command), 0);
  std::vector<Snapshot> snapshots = testing_support::ReadSnapshots(snaps);
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0].Text(5, 26, 15), "   1      1,234");
  EXPECT_EQ(snapshots[0].Text(6, 4, 5), "  OLD");
  EXPECT_EQ(snapshots[0].Text(6, 26, 15), "   1         10");
}

}  // namespace
