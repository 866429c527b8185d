// What C: and D: hold: told apart by what the path is and by content; a source that cannot be
// mounted is one line naming it, status 2, and nothing drawn.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/fat_image.h"
#include "support/file_fingerprint.h"
#include "support/headless_run.h"
#include "support/loop_device.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HeadlessRun;
using testing_support::RunHeadless;
using testing_support::TempDir;

// The one file is given both as SOURCE and to `--d`, so each drive has to find the FAT volume by
// itself behind a name that suggests text.
TEST(SourceTest, FatImageIsKnownByItsContentNotItsName) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  std::string odd_name = (dir.path() / "notes.txt").string();
  std::filesystem::rename(image.path(), odd_name);
  // With the cga adapter the program reads a single key and ends, so "x" is script enough for
  // status 0; a script used up too early would end the run with 3.
  HeadlessRun run = RunHeadless({"--adapter", "cga", "--d", odd_name, odd_name}, "x");
  EXPECT_EQ(0, run.status) << run.error_output;
  EXPECT_EQ("", run.error_output);
}

TEST(SourceTest, HostFolderMounts) {
  TempDir dir;
  dir.File("tree/A.TXT", 10);
  // Both drives are host folders here, and `--writable` and `--remote` must be accepted with them
  // without a word on the error output.
  HeadlessRun run = RunHeadless({"--adapter", "cga", "--writable", "--remote", "--d",
                                 dir.Folder("other").string(), (dir.path() / "tree").string()},
                                "x");
  EXPECT_EQ(0, run.status) << run.error_output;
  EXPECT_EQ("", run.error_output);
}

TEST(SourceTest, UnmountableSourcesAreOneLineAndStatusTwo) {
  TempDir dir;
  std::string text = dir.File("disk.img", "just some text, no boot sector here\n").string();
  std::string empty = dir.File("empty.img", "").string();
  std::string fifo = (dir.path() / "pipe").string();
  // Opening a pipe that has no writer blocks a plain read-only open, so this case also shows that
  // the run ends instead of hanging.
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string good = dir.Folder("tree").string();
  // The `--d` cases pair the bad path with a good SOURCE, so that only D: can be the reason for
  // the refusal.
  const std::vector<std::vector<std::string>> cases = {
      {text}, {empty}, {fifo}, {"--d", text, good}, {"--d", (dir.path() / "gone").string(), good}};
  for (const auto& args : cases) {
    HeadlessRun run = RunHeadless(args, "x");
    // The bad path must stay first when alone and second after `--d`: {"--d", text, good} has
    // three entries, so args[1], which is text, is expected in the message.
    const std::string& named = args.size() == 1 ? args[0] : args[1];
    EXPECT_EQ(2, run.status) << named;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(0u, run.error_output.rfind("dirsurvey: " + named, 0)) << run.error_output;
    EXPECT_EQ(1, std::count(run.error_output.begin(), run.error_output.end(), '\n'))
        << run.error_output;
    EXPECT_TRUE(run.snapshots.empty()) << named;
  }
}

// A SOURCE whose name holds a newline or escape sequences is named with them escaped: the
// reason is still one line, and nothing of the name acts on the terminal.
TEST(SourceTest, HostileNamesAreShownEscaped) {
  TempDir dir;
  // The last byte, FFh, can't occur in UTF-8, so it has to be escaped as well as the control
  // characters.
  const std::string hostile = "two\nlines\x1B[31m\xFF";
  const std::string shown = "two\\x0Alines\\x1B[31m\\xFF";
  std::string text = dir.File(hostile + ".img", "no boot sector here").string();
  std::string missing = (dir.path() / hostile).string();
  // An existing file without a volume, a missing SOURCE and a missing D: fail for different
  // reasons, and each message must escape the name.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{text}, {missing}, {"--d", missing, dir.Folder("tree").string()}}) {
    HeadlessRun run = RunHeadless(args, "x");
    EXPECT_EQ(2, run.status) << run.error_output;
    EXPECT_NE(std::string::npos, run.error_output.find(shown)) << run.error_output;
    EXPECT_EQ(1, std::count(run.error_output.begin(), run.error_output.end(), '\n'))
        << run.error_output;
    EXPECT_EQ(std::string::npos, run.error_output.find('\x1B')) << run.error_output;
  }
}

// A block device holding a FAT volume is surveyed as its image is, and never written.
TEST(SourceTest, BlockDeviceIsSurveyedAsItsImage) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  image.Mkdir("DOCS");
  image.Copy("DOCS/LETTER.TXT", 3000);
  // Taken before both runs, so the comparison at the end covers the image run as well as the
  // device run.
  testing_support::FileFingerprint before = testing_support::FingerprintOf(image.path());
  HeadlessRun from_image = RunHeadless({image.path()}, "q");
  ASSERT_EQ(0, from_image.status) << from_image.error_output;
  testing_support::LoopDevice device(image.path());
  // Skipping leaves the test here, so without a loop device the fingerprints are not compared
  // either.
  if (device.path().empty()) GTEST_SKIP() << device.why();

  HeadlessRun from_device = RunHeadless({device.path()}, "q");
  EXPECT_EQ(0, from_device.status) << from_device.error_output;
  EXPECT_EQ("", from_device.error_output);
  // The loop indexes both lists by the first one's size, so unequal counts must stop the test.
  ASSERT_EQ(from_image.snapshots.size(), from_device.snapshots.size());
  for (size_t i = 0; i < from_image.snapshots.size(); ++i) {
    EXPECT_EQ(from_image.snapshots[i].rows, from_device.snapshots[i].rows) << i;
  }
  EXPECT_EQ(before, testing_support::FingerprintOf(image.path()));
}

}  // namespace
