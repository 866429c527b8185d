// The tree walk on real FAT images and host folders, and the unpacking of its records.
#include "survey/dir_tree.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dos/error_code.h"
#include "support/fat_image.h"
#include "support/machine_with_c.h"
#include "support/memory_drive.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace error_code = dos::error_code;

using testing_support::FatDrive;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HostDrive;
using testing_support::MachineWithC;
using testing_support::TempDir;

// Runs ReadDirTree over FAT images, host folders and in-memory drives, and feeds hand-made records
// to NameLevel and BuildRelativePaths. The walk tests share one pattern: build a tree, set a
// current drive and directory, preset count and error_code to values the walk would not give, then
// compare the records through Listing and check that drive and directory are back. A record holds
// a blank-padded name and a level, with level 2 for the entries directly below the start. The
// unpacking tests need no drive, since paths are rebuilt from the order and levels of the records
// alone.
const std::string kRoot("C:\\\0", 4);

// Builds a record as the walk would for a plain directory, 0x10 being the DOS directory attribute.
// The name must fit the record's 12 bytes, because the copy does not check its length.
TreeRecord Record(const std::string& name, int16_t level) {
  TreeRecord record;
  record.name.fill(' ');
  std::copy(name.begin(), name.end(), record.name.begin());
  record.attribute = 0x10;
  record.level = level;
  return record;
}

// Drops the blank padding only; zero bytes stay in the result. For a name of blanks alone,
// find_last_not_of gives npos, which plus 1 wraps to 0, so the result is empty.
std::string NameOf(const TreeRecord& record) {
  std::string name(record.name.begin(), record.name.end());
  return name.substr(0, name.find_last_not_of(' ') + 1);
}

// "NAME:level" for each record, for compact comparisons.
std::vector<std::string> Listing(const TreeRecord* records, int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(NameOf(records[i]) + ":" + std::to_string(records[i].level));
  }
  return out;
}

// The example tree, made in this order so that each directory lists its entries so.
FatImage ExampleImage(const TempDir& dir) {
  // A parent has to exist before its children, hence UTIL ahead of UTIL\BIN. GAMES is made before
  // BIN and SRC, yet a pre-order walk must list it after them.
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  for (const char* path : {"DOS", "UTIL", "GAMES", "UTIL\\BIN", "UTIL\\SRC", "UTIL\\BIN\\OLD"}) {
    image.Mkdir(path);
  }
  return image;
}

TEST(UnpackTest, NameLevelAndRelativePathsOfTheExampleTree) {
  TreeRecord root;
  root.name.fill(' ');
  // The root's name carries its zero byte into the record, so the packed text has four bytes of
  // name and eight blanks before the level.
  std::copy(kRoot.begin(), kRoot.end(), root.name.begin());
  root.level = 1;
  const std::array<TreeRecord, 7> records = {root,
                                             Record("DOS", 2),
                                             Record("UTIL", 2),
                                             Record("BIN", 3),
                                             Record("OLD", 4),
                                             Record("SRC", 3),
                                             Record("GAMES", 2)};
  std::array<std::string, 7> name_level;
  for (std::size_t i = 0; i < records.size(); ++i) name_level[i] = NameLevel(records[i]);
  // The packed form is the name padded to 12 characters, then a blank and the level: DOS, nine
  // blanks of padding, one more blank, and 2.
  EXPECT_EQ("DOS          2", name_level[1]);
  EXPECT_EQ(kRoot + std::string(8, ' ') + " 1", name_level[0]);

  std::array<std::string, 7> paths;
  BuildRelativePaths(name_level, paths);
  // The root's own path is its name, zero byte included, but no other path begins with it: level 2
  // gives a bare name. SRC at level 3 follows OLD at level 4, so both BIN and OLD must be dropped
  // before it is joined to UTIL.
  const std::array<std::string, 7> expected = {
      kRoot, "DOS", "UTIL", "UTIL\\BIN", "UTIL\\BIN\\OLD", "UTIL\\SRC", "GAMES"};
  EXPECT_EQ(expected, paths);
}

TEST(UnpackTest, FullNamesAndDeepLevelsGetWholePaths) {
  // A 12-character name is still cut at the level's blank; levels past 4 (compared as whole
  // numbers, so 11 and 12 are not 1) get the path of every ancestor.
  const std::vector<TreeRecord> records = {Record("ABCDEFGH.IJK", 2),
                                           Record("B", 3),
                                           Record("C", 4),
                                           Record("D", 5),
                                           Record("E", 6),
                                           Record("F", 7),
                                           Record("G", 8),
                                           Record("H", 9),
                                           Record("I", 10),
                                           Record("J", 11),
                                           Record("K", 12),
                                           Record("X", 5),
                                           Record("Y", 3)};
  std::vector<std::string> name_level;
  for (const TreeRecord& record : records) name_level.push_back(NameLevel(record));
  std::vector<std::string> paths(records.size());
  BuildRelativePaths(name_level, paths);
  EXPECT_EQ("ABCDEFGH.IJK", paths[0]);
  EXPECT_EQ("ABCDEFGH.IJK\\B\\C\\D", paths[3]);
  EXPECT_EQ("ABCDEFGH.IJK\\B\\C\\D\\E\\F\\G\\H\\I\\J", paths[9]);
  EXPECT_EQ("ABCDEFGH.IJK\\B\\C\\D\\E\\F\\G\\H\\I\\J\\K", paths[10]);
  // Going from level 12 back to 5 keeps the ancestors at levels 2 to 4, which are ABCDEFGH.IJK, B
  // and C, and drops D and all below it.
  EXPECT_EQ("ABCDEFGH.IJK\\B\\C\\X", paths[11]);
  EXPECT_EQ("ABCDEFGH.IJK\\Y", paths[12]);
}

TEST(ReadDirTreeTest, WalksTheExampleTreeInPreOrder) {
  TempDir dir;
  FatImage image = ExampleImage(dir);
  image.Mkdir("HIDDEN");
  image.Attrib("HIDDEN", "+h");
  image.Mkdir("SYSTEM");
  image.Attrib("SYSTEM", "+s");
  image.Mkdir("READONLY");
  image.Attrib("READONLY", "+r");
  image.Mkdir("ABCDEFGH.IJK");  // a name that fills the record's 12 bytes
  image.CopyText("FILE.TXT", "plain files make no record");
  image.CopyText("UTIL\\SRC\\MAIN.BAS", "10 PRINT");

  MachineWithC pc(FatDrive(image.path()));
  // Starting away from the root makes the return visible: a walk that ended in the root would fail
  // the last check.
  pc.ChangeDirectory("\\UTIL\\BIN");
  std::array<TreeRecord, 20> records{};
  int16_t count = -1;
  int16_t error_code = -7;
  ReadDirTree(pc.library(), kRoot, 20, records.data(), count, error_code);

  EXPECT_EQ(0, error_code);
  // Ten directories exist, but the hidden and the system one get no record, which leaves eight.
  ASSERT_EQ(8, count);
  EXPECT_EQ((std::vector<std::string>{"DOS:2", "UTIL:2", "BIN:3", "OLD:4", "SRC:3", "GAMES:2",
                                      "READONLY:2", "ABCDEFGH.IJK:2"}),
            Listing(records.data(), count));
  EXPECT_EQ(0x10, records[0].attribute);
  // READONLY keeps its own attribute bits: 0x10 for a directory plus 0x01 for read-only.
  EXPECT_EQ(0x11, records[6].attribute);
  EXPECT_EQ("ABCDEFGH.IJK", std::string(records[7].name.begin(), records[7].name.end()));
  // The array began zeroed, so this shows that nothing is written after the last counted record,
  // not even an end mark.
  EXPECT_EQ(std::string(12, '\0'), std::string(records[8].name.begin(), records[8].name.end()));
  // The walk put the drive and directory back.
  EXPECT_EQ(2, pc.CurrentDrive());
  EXPECT_EQ("UTIL\\BIN", pc.CurrentDirectory());
}

TEST(ReadDirTreeTest, EmptyRootAndStartingBelowTheRoot) {
  TempDir dir;
  dir.File("ONLY.TXT", 5);
  MachineWithC empty(HostDrive(dir.path().string()));
  TreeRecord record{};
  int16_t count = -1;
  int16_t error_code = -7;
  // An empty root is a success with no records; the plain file in it does not count.
  ReadDirTree(empty.library(), kRoot, 1, &record, count, error_code);
  EXPECT_EQ(0, error_code);
  EXPECT_EQ(0, count);

  TempDir tree;
  tree.Folder("a/b/c");
  tree.Folder("z");
  MachineWithC pc(HostDrive(tree.path().string()));
  std::array<TreeRecord, 5> records{};
  // The start directory gets no record itself, and levels count from it: B is 2 here although it
  // lies two directories below the drive's root. The drive letter may be lower case.
  ReadDirTree(pc.library(), std::string("c:\\A\0", 5), 5, records.data(), count, error_code);
  EXPECT_EQ(0, error_code);
  EXPECT_EQ((std::vector<std::string>{"B:2", "C:3"}), Listing(records.data(), count));
  EXPECT_EQ("", pc.CurrentDirectory());
}

TEST(ReadDirTreeTest, FailuresChangeNeitherCountNorDriveNorDirectory) {
  TempDir dir;
  dir.Folder("sub/deeper");
  dir.Folder("other");
  MachineWithC pc(HostDrive(dir.path().string()));
  pc.ChangeDirectory("\\SUB");
  std::array<TreeRecord, 4> records{};

  struct Case {
    std::string path;
    int16_t error_code;
  };
  const Case cases[] = {
      {"C:\\" + std::string(62, 'A') + '\0', error_code::kPathTooLong},  // 66 with the zero byte
      {std::string("C:\\NOWHERE\0", 11), error_code::kPathNotFound},
      {std::string("A:\\\0", 4), error_code::kDriveNotReady},  // the empty floppy
  };
  for (const Case& c : cases) {
    // 99 is a count the four-record buffer could not give, and error_code starts as success so
    // that an unreported failure shows.
    int16_t count = 99;
    int16_t error_code = 0;
    ReadDirTree(pc.library(), c.path, 4, records.data(), count, error_code);
    EXPECT_EQ(c.error_code, error_code) << c.path;
    EXPECT_EQ(99, count) << c.path;
    EXPECT_EQ(2, pc.CurrentDrive()) << c.path;
    EXPECT_EQ("SUB", pc.CurrentDirectory()) << c.path;
  }
  // The empty floppy raises a critical error, which must be answered during the walk and not reach
  // the default handler that prompts.
  EXPECT_EQ(0, pc.machine().dos().default_handler_prompts());

  // A path of 65 characters passes the length check (and then finds no such directory).
  int16_t count = 99;
  int16_t error_code = 0;
  ReadDirTree(pc.library(), "C:\\" + std::string(61, 'A') + '\0', 4, records.data(), count,
              error_code);
  EXPECT_NE(error_code::kPathTooLong, error_code);
}

TEST(ReadDirTreeTest, AFullBufferEndsTheWalkWithSuccess) {
  TempDir dir;
  for (int i = 0; i < 300; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "d%03d", i);
    dir.Folder(name);
  }
  // INNER makes the pre-order visible: it has to come second, before D001, even though the buffer
  // is too small for all 301 directories.
  dir.Folder("d000/inner");
  MachineWithC pc(HostDrive(dir.path().string()));
  // One record more than the walk may write, to see that it stays untouched.
  std::vector<TreeRecord> records(kMaxRecords + 1, Record("SENTINEL", 99));
  int16_t count = -1;
  int16_t error_code = -7;
  ReadDirTree(pc.library(), kRoot, kMaxRecords, records.data(), count, error_code);
  EXPECT_EQ(0, error_code);
  ASSERT_EQ(kMaxRecords, count);
  EXPECT_EQ("D000:2", Listing(&records[0], 1)[0]);
  EXPECT_EQ("INNER:3", Listing(&records[1], 1)[0]);
  // INNER takes index 1, so from index 2 on each record holds the directory numbered one lower:
  // D268 stands at index 269, the last of 270.
  EXPECT_EQ("D268:2", Listing(&records[kMaxRecords - 1], 1)[0]);
  EXPECT_EQ("SENTINEL:99", Listing(&records[kMaxRecords], 1)[0]);
  EXPECT_EQ("", pc.CurrentDirectory());

  // A buffer of no records at all is never written.
  int16_t none = 0;
  // With room for none, count is still set, to 0, and the records of the walk above stay as they
  // were.
  ReadDirTree(pc.library(), kRoot, none, records.data(), count, error_code);
  EXPECT_EQ(0, error_code);
  EXPECT_EQ(0, count);
  EXPECT_EQ("D000:2", Listing(&records[0], 1)[0]);
}

TEST(ReadDirTreeTest, PassesOverDirectoriesTooDeepForDos) {
  // DOS reaches a directory by a path of at most 63 characters: below six levels of
  // eight-letter names, BBBBBBBB.BBB cannot be entered but its sibling C can.
  TempDir dir;
  const std::string six = "aaaaaaaa/aaaaaaaa/aaaaaaaa/aaaaaaaa/aaaaaaaa/aaaaaaaa/";
  dir.Folder(six + "bbbbbbbb.bbb/e");
  dir.Folder(six + "c/d");
  // The chain is 70 directories deep, more than a path can name: 32 one-letter names and their 31
  // separators already make 63 characters.
  std::string chain = "x";
  for (int i = 1; i < 70; ++i) chain += "/x";
  dir.Folder(chain);
  dir.Folder("y");
  MachineWithC pc(HostDrive(dir.path().string()));
  std::vector<TreeRecord> records(200);
  int16_t count = -1;
  int16_t error_code = -7;
  ReadDirTree(pc.library(), kRoot, 200, records.data(), count, error_code);
  EXPECT_EQ(0, error_code);
  const std::vector<std::string> listing = Listing(records.data(), count);
  // Also guards the slice of nine records taken below.
  ASSERT_GT(listing.size(), 40u);
  // Six names of eight letters with five separators take 53 characters. Another separator and
  // BBBBBBBB.BBB make 66, too many, while C ends at 55 and D at 57.
  EXPECT_EQ((std::vector<std::string>{"AAAAAAAA:2", "AAAAAAAA:3", "AAAAAAAA:4", "AAAAAAAA:5",
                                      "AAAAAAAA:6", "AAAAAAAA:7", "C:8", "D:9", "X:2"}),
            std::vector<std::string>(listing.begin(), listing.begin() + 9));
  // Y proves that the walk climbs out of the overlong chain and goes on with its siblings.
  EXPECT_EQ("Y:2", listing.back());
  // The chain is walked as far as DOS reaches, one level a record, never past level 64.
  const int chain_records = count - 9;
  EXPECT_GT(chain_records, 20);
  EXPECT_LT(chain_records, kMaxLevel);
  for (int i = 0; i < chain_records; ++i) EXPECT_EQ(i + 2, records[8 + i].level);
  EXPECT_EQ(2, pc.CurrentDrive());
  EXPECT_EQ("", pc.CurrentDirectory());
}

TEST(ReadDirTreeTest, AWayBackThatFailsIsReported) {
  // The walk itself is whole; what fails is putting back the directory it started from,
  // which was removed behind DOS's back, or whose drive no longer answers.
  using pc::kDriveC;
  using pc::kDriveD;
  using testing_support::MemoryDrive;
  struct Case {
    const char* what;
    int start_drive;     // the walk starts in \START of this drive (0 = A:)
    bool start_removed;  // else the start drive stops answering
    int16_t error_code;
    std::vector<std::string> walked;
  };
  const Case cases[] = {
      {"start directory removed", kDriveC, true, error_code::kPathNotFound, {"KEPT:2"}},
      {"start drive not ready", kDriveD, false, error_code::kDriveNotReady, {"KEPT:2", "START:2"}},
  };
  for (const Case& c : cases) {
    auto drive = std::make_unique<MemoryDrive>();
    drive->AddDirectory("KEPT");
    drive->AddDirectory("START");
    // Ownership moves to the machine in the next line; this pointer is kept to break the drive
    // later.
    MemoryDrive* start = drive.get();
    MachineWithC pc(std::move(drive));
    if (c.start_drive != kDriveC) {
      auto other = std::make_unique<MemoryDrive>();
      other->AddDirectory("START");
      // The directory to come back to is now on the second drive, so that is the one to break. C:
      // keeps its own START, which is why the walk lists it in this case only.
      start = other.get();
      pc.machine().dos().Mount(c.start_drive, std::move(other));
    }
    // The current directory has to be set while the drive still works and START still exists; the
    // damage comes afterwards.
    pc.machine().dos().SetCurrentDrive(c.start_drive);
    pc.ChangeDirectory("\\START");
    if (c.start_removed) {
      ASSERT_TRUE(start->RemoveDirectory(start->Root(), "START").ok());
    } else {
      // Before a double colon only namespaces and types are looked up, so pc:: still means the
      // namespace although a variable pc is in scope.
      start->set_read_status(pc::DriveStatus::Critical(pc::critical_error::kDriveNotReady));
    }
    // Interrupt 0x24 is DOS's critical-error handler; the walk must leave its vector as found even
    // when the way back fails.
    const pc::FarPointer vector = pc.machine().Vector(0x24);

    std::array<TreeRecord, 4> records{};
    int16_t count = -1;
    int16_t error_code = 0;
    ReadDirTree(pc.library(), kRoot, 4, records.data(), count, error_code);
    EXPECT_EQ(c.error_code, error_code) << c.what;
    // The tree as walked is kept: its records are sound.
    EXPECT_EQ(c.walked, Listing(records.data(), count)) << c.what;
    // The drive is restored even where its directory could not be.
    EXPECT_EQ(c.start_drive, pc.CurrentDrive()) << c.what;
    EXPECT_EQ(0, pc.prompts()) << c.what;
    EXPECT_EQ(vector, pc.machine().Vector(0x24)) << c.what;
  }
}

}  // namespace
}  // namespace survey
