// Snapshots: the text format, the moments a headless run writes them, and the run's status.
#include "app/snapshot_recorder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <set>

#include "app/exit_status.h"
#include "app/headless_display.h"
#include "pc/machine.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::TempDir;

TEST(SnapshotTest, Format) {
  pc::ScreenImage image;
  image.rows = 2;
  image.columns = 3;
  image.cells = {{0x00, 0x07}, {0x01, 0x8C}, {'A', 0x1F}, {0xDB, 0x08}, {0x7F, 0xF0}, {0xE1, 0x00}};
  EXPECT_EQ(
      " \u263A"
      "A\n"
      "\u2588\u2302\u00DF\n"
      "\n"
      "078C1F\n"
      "08F000\n"
      "\n"
      "bells: 4\n",
      FormatSnapshot(image, 4));
}

TEST(SnapshotTest, Names) {
  EXPECT_EQ("snap-001", SnapshotName(1));
  EXPECT_EQ("snap-042", SnapshotName(42));
  EXPECT_EQ("snap-1000", SnapshotName(1000));
}

// Writes `text` at the top left of the colour screen.
void Show(pc::Machine& machine, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    machine.memory().Write8(0xB800, static_cast<uint16_t>(2 * i), static_cast<uint8_t>(text[i]));
  }
}

std::string WaitForKey(pc::Machine& machine) {
  std::string key;
  while (key.empty()) key = machine.console().ReadKey();
  return key;
}

// A program that shows what it got after each key, rings for "b", and ends on "q".
void EchoProgram(pc::Machine& machine) {
  Show(machine, "start");
  for (;;) {
    std::string key = WaitForKey(machine);
    if (key == "q") machine.console().End(7);
    if (key == "b") machine.console().Bell();
    Show(machine, "got " + std::string(key[0] == '\0' ? "ext" : key) + "  ");
  }
}

TEST(SnapshotTest, OneSnapshotPerKeyBeforeTheProgramActsAndOneAtTheEnd) {
  TempDir dir;
  SnapshotRecorder recorder(dir.path(), std::nullopt);
  HeadlessDisplay display({"a", "b", std::string("\0H", 2), "q"}, recorder);
  pc::Machine machine;
  machine.set_frontend(&display);
  EXPECT_EQ(7, machine.Run(EchoProgram));
  EXPECT_TRUE(display.ok());

  std::vector<testing_support::Snapshot> snaps =
      testing_support::ReadSnapshots(dir.path().string());
  ASSERT_EQ(5u, snaps.size());
  EXPECT_EQ("start", snaps[0].Text(1, 1, 5));  // the screen the first key arrived at
  EXPECT_EQ("got a", snaps[1].Text(1, 1, 5));
  EXPECT_EQ("got b", snaps[2].Text(1, 1, 5));
  EXPECT_EQ("got e", snaps[3].Text(1, 1, 5));
  EXPECT_EQ("got e", snaps[4].Text(1, 1, 5));  // the end: "q" was never shown
  EXPECT_EQ(25, snaps[4].height());
  const int bells[] = {0, 0, 1, 0, 0};  // the bell of "b" shows in the next snapshot
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bells[i], snaps[i].bells) << i;
}

TEST(SnapshotTest, UsedUpScriptWritesTheLastSnapshotAndEndsWithThree) {
  TempDir dir;
  SnapshotRecorder recorder(dir.path(), std::nullopt);
  HeadlessDisplay display({"a"}, recorder);
  pc::Machine machine;
  machine.set_frontend(&display);
  EXPECT_EQ(3, machine.Run(EchoProgram));
  std::vector<testing_support::Snapshot> snaps =
      testing_support::ReadSnapshots(dir.path().string());
  ASSERT_EQ(2u, snaps.size());
  EXPECT_EQ("got a", snaps[1].Text(1, 1, 5));
}

TEST(SnapshotTest, UnwritableFolderFailsTheRun) {
  TempDir dir;
  SnapshotRecorder recorder(dir.path() / "missing", std::nullopt);
  HeadlessDisplay display({"a", "q"}, recorder);
  pc::Machine machine;
  machine.set_frontend(&display);
  EXPECT_EQ(kUsageError, machine.Run(EchoProgram));
  EXPECT_FALSE(display.ok());
}

// The real binary: the snapshot folder is made when missing; a missing SOURCE is one line and
// status 2 with nothing written.
TEST(SnapshotTest, BinaryMakesTheSnapshotFolder) {
  TempDir dir;
  std::string snaps = (dir.path() / "a" / "b").string();
  int status = testing_support::RunCommand(
      std::string(DIRSURVEY_BINARY) + " --headless --snapshots " +
      testing_support::ShellQuote(snaps) + " " + testing_support::ShellQuote(dir.path().string()) +
      " </dev/null >/dev/null 2>&1");
  EXPECT_NE(2, status);
  EXPECT_FALSE(testing_support::ReadSnapshots(snaps).empty());
}

// PNG pictures come at the same moments as the text snapshots, 9x8 pixels a cell.
TEST(SnapshotTest, BinaryWritesPicturesBesideTheText) {
  TempDir dir;
  std::string pictures = (dir.path() / "png").string();
  testing_support::HeadlessRun run =
      testing_support::RunHeadless({"--png", pictures, dir.Folder("tree").string()}, "");
  ASSERT_FALSE(run.snapshots.empty()) << run.error_output;
  for (size_t n = 1; n <= run.snapshots.size(); ++n) {
    std::ifstream in(std::filesystem::path(pictures) / (SnapshotName(static_cast<int>(n)) + ".png"),
                     std::ios::binary);
    std::string header(24, '\0');
    in.read(header.data(), 24);
    ASSERT_TRUE(in) << n;
    EXPECT_EQ("\x89PNG\r\n\x1A\n", header.substr(0, 8));
    auto big_endian = [&](int at) {
      return (static_cast<uint8_t>(header[at]) << 24) |
             (static_cast<uint8_t>(header[at + 1]) << 16) |
             (static_cast<uint8_t>(header[at + 2]) << 8) | static_cast<uint8_t>(header[at + 3]);
    };
    EXPECT_EQ(720, big_endian(16));
    EXPECT_EQ(run.snapshots[n - 1].height() * 8, big_endian(20));
  }
  EXPECT_FALSE(
      std::filesystem::exists(std::filesystem::path(pictures) /
                              (SnapshotName(static_cast<int>(run.snapshots.size()) + 1) + ".png")));
}

std::string Content(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A folder of an earlier run, with links planted in it: the run replaces the links it would
// write through, removes the earlier run's snapshot files, and leaves everything else alone.
TEST(SnapshotTest, BinaryReplacesPlantedLinksAndRemovesAnEarlierRunsFiles) {
  namespace fs = std::filesystem;
  TempDir dir;
  fs::path snaps = dir.Folder("snaps");
  fs::path text_target = dir.File("outside/target.txt", "precious");
  fs::path picture_target = dir.File("outside/target.png", "precious too");
  fs::path other_target = dir.File("outside/other.txt", "left alone");
  fs::create_symlink(text_target, snaps / "snap-001.txt");
  fs::create_symlink(picture_target, snaps / "snap-002.png");
  fs::create_symlink(other_target, snaps / "snap-052.txt");
  dir.File("snaps/snap-050.txt", "an earlier run's");
  dir.File("snaps/snap-051.png", "an earlier run's");
  dir.File("snaps/snap-notes.txt", "not a snapshot");
  dir.Folder("snaps/snap-060.txt");

  testing_support::HeadlessRun run =
      testing_support::RunHeadless({"--adapter", "cga", "--snapshots", snaps.string(), "--png",
                                    snaps.string(), dir.Folder("tree").string()},
                                   "x");
  ASSERT_EQ(0, run.status) << run.error_output;

  EXPECT_EQ("precious", Content(text_target));
  EXPECT_EQ("precious too", Content(picture_target));
  EXPECT_EQ("left alone", Content(other_target));
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(snaps)) {
    names.insert(entry.path().filename().string());
  }
  // Two snapshots (the refusal's key read and the end), no temporaries left behind.
  EXPECT_EQ((std::set<std::string>{"snap-001.txt", "snap-001.png", "snap-002.txt", "snap-002.png",
                                   "snap-052.txt", "snap-060.txt", "snap-notes.txt"}),
            names);
  for (const char* name : {"snap-001.txt", "snap-002.png"}) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(snaps / name))) << name;
  }
  EXPECT_NE(std::string::npos, Content(snaps / "snap-001.txt").find("bells: 0"));
  EXPECT_EQ("\x89PNG", Content(snaps / "snap-002.png").substr(0, 4));
  EXPECT_TRUE(fs::is_symlink(snaps / "snap-052.txt"));
  EXPECT_TRUE(fs::is_directory(snaps / "snap-060.txt"));
}

// A folder that cannot be made or written in is one line and status 2 before anything is
// drawn: the other folder gets nothing, and keeps what an earlier run left in it.
TEST(SnapshotTest, BinaryRefusesAnUnusableFolderBeforeTheRun) {
  namespace fs = std::filesystem;
  TempDir dir;
  std::string file = dir.File("file", "a file, not a folder").string();
  std::vector<std::string> unusable = {file, file + "/below", "/proc"};
  if (geteuid() != 0) {  // permissions do not stop root
    fs::path locked = dir.Folder("locked");
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    unusable.push_back(locked.string());
  }
  fs::path other = dir.Folder("other");
  dir.File("other/snap-007.txt", "an earlier run's");
  dir.File("other/snap-007.png", "an earlier run's");
  for (const std::string& folder : unusable) {
    for (const char* option : {"--snapshots", "--png"}) {
      const char* other_option = std::string(option) == "--png" ? "--snapshots" : "--png";
      testing_support::HeadlessRun run = testing_support::RunHeadless(
          {other_option, other.string(), option, folder, dir.Folder("tree").string()}, "q");
      EXPECT_EQ(2, run.status) << folder;
      EXPECT_EQ(0u, run.error_output.find("dirsurvey: ")) << run.error_output;
      EXPECT_NE(std::string::npos, run.error_output.find(folder)) << run.error_output;
      EXPECT_EQ(1, std::count(run.error_output.begin(), run.error_output.end(), '\n'))
          << run.error_output;
      EXPECT_EQ(2, std::distance(fs::directory_iterator(other), fs::directory_iterator()))
          << folder << " " << option;
    }
  }
}

TEST(SnapshotTest, BinaryRefusesAMissingSource) {
  TempDir dir;
  std::string missing = (dir.path() / "no-such-tree").string();
  testing_support::HeadlessRun run = testing_support::RunHeadless({missing}, "q");
  EXPECT_EQ(2, run.status);
  EXPECT_EQ("dirsurvey: " + missing + ": No such file or directory\n", run.error_output);
  EXPECT_TRUE(run.snapshots.empty());
}

}  // namespace
}  // namespace app
