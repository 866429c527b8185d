// Tests of a host folder as a DOS volume, on real folders in a temporary directory.
#include "pc/drives/host_folder_drive.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/drive_listing.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::Find;
using testing_support::Names;
using testing_support::ReadAll;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// A failed open is recorded with its reason but does not end the test, and callers use the
// returned pointer without checking it. Call this only for folders that are expected to open.
std::unique_ptr<HostFolderDrive> Open(const TempDir& dir, HostFolderOptions options = {}) {
  std::string error;
  auto drive = HostFolderDrive::Open(dir.path().string(), options, &error);
  EXPECT_NE(nullptr, drive) << error;
  return drive;
}

// The id of subdirectory `name` of `dir`.
DirectoryId Enter(Drive& drive, DirectoryId dir, const std::string& name) {
  // Finding the id reads the listing of `dir` to its end, so a call also brings that listing into
  // the drive's cache. Tests that count host reads or depend on what is cached have to reckon with
  // this.
  std::vector<DirEntry> entries = ReadAll(drive, dir);
  const DirEntry* entry = Find(entries, name);
  EXPECT_TRUE(entry != nullptr && entry->enterable) << name;
  // A missing name has already failed the test above. Giving back `dir` itself lets the test run
  // on with a valid id instead of a null dereference.
  return entry != nullptr ? entry->child : dir;
}

// ASSERT_EQ returns from this helper alone, so the calling test goes on after a failed command,
// with the failure recorded.
void Shell(const std::string& command) {
  ASSERT_EQ(0, RunCommand(command)) << command;
}

// Runs `check` where permissions bind: as it is for an ordinary user, in a child process
// turned into "nobody" for root. Returns whether the check held.
bool HoldsWithoutPrivileges(const TempDir& dir, const std::function<bool()>& check) {
  // Root passes over permission bits, so a folder of mode 0 would still be readable and the check
  // would prove nothing. When `check` runs in the child, a gtest failure recorded there never
  // reaches the parent: only the exit status does. This is why `check` returns a bool instead of
  // using EXPECT.
  if (geteuid() != 0) return check();
  chmod(dir.path().c_str(), 0755);  // let "nobody" in
  // Giving up root cannot be undone within a process, so it happens in a child and the tests that
  // follow keep their privileges.
  pid_t child = fork();
  if (child == 0) {
    // The group goes first: once the user id has changed, the process may no longer change its
    // group.
    bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    // _exit ends the child at once, without unwinding into the rest of the test, so the child
    // never runs the destructor of the temporary folder that the parent still uses. Failing to
    // drop root gives 1, the same as a check that did not hold.
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  // A failed fork (-1), a failed wait and a child killed by a signal all count as the check not
  // holding.
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Every refusal gives a null drive, and the wording of the error tells the cases apart. The
// options are the defaults throughout.
TEST(OpenHostFolder, RefusesWhatIsNoReadableDirectory) {
  TempDir dir;
  dir.File("file", 1);
  std::string error;
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "missing").string(), {}, &error));
  EXPECT_NE(std::string::npos, error.find("no such directory")) << error;
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "file").string(), {}, &error));
  EXPECT_NE(std::string::npos, error.find("not a directory")) << error;
  // This path does not exist either. What matters is that the message stays on one line although
  // the path contains a line break.
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "two\nlines").string(), {}, &error));
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  dir.Folder("locked");
  chmod((dir.path() / "locked").c_str(), 0);
  // The lambda keeps its own `reason` and returns a single bool, since it may run in a child
  // process whose memory the parent does not see.
  EXPECT_TRUE(HoldsWithoutPrivileges(dir, [&] {
    std::string reason;
    return OpenHostFolder((dir.path() / "locked").string(), {}, &reason) == nullptr &&
           reason.find("cannot be read") != std::string::npos;
  }));
}

// The order is that of the host names' bytes, not of the DOS names. "_x" (0x5F) comes before
// "b.txt" (0x62), although "B.TXT" (0x42) would sort before "_X". In the same way "Y" (0x59) comes
// before "inner" (0x69) in the subdirectory.
TEST(HostFolderDrive, ListsInByteOrderWithDotsFirstInSubdirectories) {
  TempDir dir;
  dir.File("b.txt", 1);
  dir.File("A.TXT", 1);
  dir.File("sub/z", 1);
  dir.File("sub/Y", 1);
  dir.Folder("sub/inner");
  dir.File("_x", 1);
  auto drive = Open(dir);
  EXPECT_EQ((std::vector<std::string>{"A.TXT", "_X", "B.TXT", "SUB"}),
            Names(ReadAll(*drive, drive->Root())));
  DirectoryId sub = Enter(*drive, drive->Root(), "SUB");
  EXPECT_NE(drive->Root(), sub);
  std::vector<DirEntry> entries = ReadAll(*drive, sub);
  EXPECT_EQ((std::vector<std::string>{".", "..", "Y", "INNER", "Z"}), Names(entries));
  EXPECT_EQ(attr::kDirectory, entries[0].attributes);
  // "." carries the directory's own id and ".." that of its parent. Code that descends through
  // child ids therefore has to leave both out, or it goes round in circles.
  EXPECT_EQ(sub, entries[0].child);
  EXPECT_EQ(attr::kDirectory, entries[1].attributes);
  EXPECT_EQ(drive->Root(), entries[1].child);
  // ".." of a deeper directory is its parent, and ids are stable.
  DirectoryId inner = Enter(*drive, sub, "INNER");
  EXPECT_EQ(sub, ReadAll(*drive, inner)[1].child);
  EXPECT_EQ(inner, Enter(*drive, sub, "INNER"));
}

// A position is a plain value that the caller may save and use again. Going back to `after_a`
// gives "B" a second time, so the drive keeps no cursor of its own.
TEST(HostFolderDrive, ReadEntryResumesFromThePositionItGaveBack) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.File(name, 1);
  auto drive = Open(dir);
  uint32_t position = 0;
  DirEntry entry;
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());
  uint32_t after_a = position;
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());
  EXPECT_EQ("B", entry.name);
  position = after_a;
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());
  EXPECT_EQ("B", entry.name);
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());
  // Reading at the end is repeatable: the second call gives the same error and does not start
  // over.
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(0, position, entry).dos_error);
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(0, position, entry).dos_error);
  // An id this drive never gave out reads as an empty directory, without even the dot entries.
  uint32_t start = 0;
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(12345, start, entry).dos_error);
}

// An alias keeps up to six characters before "~1" and three of the extension. Spaces and all dots
// but the last drop out, so "a.b.c" becomes "AB~1.C". The two bytes of a valid UTF-8 letter give
// one "_", while each invalid byte gives its own, hence "CAF_" but "BAD__". The two control
// characters and "[" make "CTL___", and the "2J" after them is cut off. "README.TXT" keeps its
// name, so "Readme.txt" has to take the alias.
TEST(HostFolderDrive, NamesEveryHostNameCleanly) {
  TempDir dir;
  const std::vector<std::string> host = {"Readme.txt",  "README.TXT",      "long file name.text",
                                         "a.b.c",       "caf\xC3\xA9.txt", "ctl\x01\x1B[2J.txt",
                                         "bad\xFF\xFE", ".profile"};
  for (const std::string& name : host) dir.File(name, 1);
  auto drive = Open(dir);
  std::vector<std::string> names = Names(ReadAll(*drive, drive->Root()));
  // Byte order: ".profile", "README.TXT", "Readme.txt", "a.b.c", "bad..", "caf..", "ctl..",
  // "long file name.text".
  EXPECT_EQ((std::vector<std::string>{"PROFIL~1", "README.TXT", "README~1.TXT", "AB~1.C", "BAD__~1",
                                      "CAF_~1.TXT", "CTL___~1.TXT", "LONGFI~1.TEX"}),
            names);
  // The same names on every run.
  EXPECT_EQ(names, Names(ReadAll(*Open(dir), 0)));
}

TEST(HostFolderDrive, GivesDosAttributes) {
  TempDir dir;
  dir.File("plain", 10);
  dir.File(".hidden", 1);
  dir.File("locked", 1);
  // Without write permission in its mode, the file is expected to show as read-only.
  chmod((dir.path() / "locked").c_str(), 0444);
  dir.Folder("folder");
  dir.Folder(".config");
  dir.Folder("rofolder");
  // Both links lead to targets inside the folder, and still they are expected as system entries
  // that cannot be entered, just like the fifo.
  Shell("cd " + ShellQuote(dir.path().string()) +
        " && ln -s plain filelink && ln -s folder dirlink && mkfifo fifo && chmod 555 rofolder");
  auto drive = Open(dir);
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  struct Case {
    const char* name;
    uint8_t attributes;
    bool enterable;
  } cases[] = {
      {"PLAIN", attr::kArchive, false},
      {"HIDDEN~1", attr::kArchive | attr::kHidden, false},
      {"LOCKED", attr::kArchive | attr::kReadOnly, false},
      {"FOLDER", attr::kDirectory, true},
      {"CONFIG~1", attr::kDirectory | attr::kHidden, true},
      {"ROFOLDER", attr::kDirectory | attr::kReadOnly, true},
      {"FILELINK", attr::kSystem, false},
      {"DIRLINK", attr::kSystem, false},
      {"FIFO", attr::kSystem, false},
  };
  for (const Case& c : cases) {
    const DirEntry* entry = Find(entries, c.name);
    ASSERT_NE(nullptr, entry) << c.name;
    // The whole attribute byte is compared, so a bit too many fails as well as one missing.
    EXPECT_EQ(c.attributes, entry->attributes) << c.name;
    EXPECT_EQ(c.enterable, entry->enterable) << c.name;
  }
  EXPECT_EQ(10u, Find(entries, "PLAIN")->size);
  EXPECT_EQ(0u, Find(entries, "FOLDER")->size);
  // The link shows neither the 10 bytes of its target nor the length of its own text.
  EXPECT_EQ(0u, Find(entries, "FILELINK")->size);
}

// A DOS time is hour << 11 | minute << 5 | seconds / 2, so 04:05:06 ends in 3. A DOS date is (year
// - 1980) << 9 | month << 5 | day, so 2001 gives 21. The times given to touch carry no zone and
// are local, and the listing has to show local time too.
TEST(HostFolderDrive, PacksModificationTimesClampedToTheDosRange) {
  TempDir dir;
  for (const char* name : {"normal", "old", "future"}) dir.File(name, 1);
  std::string root = ShellQuote(dir.path().string());
  Shell("touch -d '2001-02-03 04:05:06' " + root + "/normal");
  Shell("touch -d '1975-06-01 12:00:00' " + root + "/old");
  Shell("touch -d '2200-01-01 00:00:00' " + root + "/future");
  auto drive = Open(dir);
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  const DirEntry* normal = Find(entries, "NORMAL");
  EXPECT_EQ((4 << 11) | (5 << 5) | 3, normal->time);
  EXPECT_EQ((21 << 9) | (2 << 5) | 3, normal->date);
  const DirEntry* old = Find(entries, "OLD");
  // 1975 lies before the first DOS year, so both fields go to the earliest stamp, midnight on 1
  // January 1980. The time of day is not kept from the file.
  EXPECT_EQ(0, old->time);
  EXPECT_EQ((0 << 9) | (1 << 5) | 1, old->date);
  struct stat st {};
  ASSERT_EQ(0, stat((dir.path() / "future").c_str(), &st));
  // A file system may store a smaller time than touch asked for, so the stored value is looked at
  // first. 4102444800 is the start of 2100 in UTC. The skip comes after the checks of the other
  // two files, which therefore count everywhere.
  if (st.st_mtime < 4102444800) GTEST_SKIP() << "the file system cannot hold times after 2107";
  const DirEntry* future = Find(entries, "FUTURE");
  // The latest stamp is 31 December 2107, 23:59:58: 2107 - 1980 = 127, and 58 / 2 = 29.
  EXPECT_EQ((23 << 11) | (59 << 5) | 29, future->time);
  EXPECT_EQ((127 << 9) | (12 << 5) | 31, future->date);
}

// The size field has 32 bits. Cut down to them, 4 GiB would show as 0 and 9 GiB as 1 GiB, so
// larger sizes stop at 4294967295. A file of exactly that size looks the same as a larger one.
TEST(HostFolderDrive, ShowsSizesOfFourGibibytesAndMoreAsTheLargestValue) {
  TempDir dir;
  std::string root = ShellQuote(dir.path().string());
  // truncate only sets the length, so on file systems with sparse files these take up almost no
  // disk space.
  Shell("truncate -s 4294967295 " + root + "/justfits && truncate -s 4G " + root +
        "/four && truncate -s 9G " + root + "/nine");
  auto drive = Open(dir);
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  EXPECT_EQ(4294967295u, Find(entries, "JUSTFITS")->size);
  EXPECT_EQ(4294967295u, Find(entries, "FOUR")->size);
  EXPECT_EQ(4294967295u, Find(entries, "NINE")->size);
}

TEST(HostFolderDrive, NeverFollowsALinkOutOfTheFolder) {
  TempDir dir, outside;
  // The outside folder has a "b" as well. If the link put in place of "a" were followed later, the
  // id of "b" would list SECRET instead of just the dots.
  outside.File("b/secret", 1);
  dir.File("a/b/mine", 1);
  for (int i = 0; i < 8; ++i) dir.Folder("d" + std::to_string(i));
  Shell("ln -s / " + ShellQuote((dir.path() / "slash").string()));
  auto drive = Open(dir);
  std::vector<DirEntry> root = ReadAll(*drive, 0);
  const DirEntry* slash = Find(root, "SLASH");
  ASSERT_NE(nullptr, slash);
  EXPECT_EQ(attr::kSystem, slash->attributes);
  EXPECT_FALSE(slash->enterable);

  // Directories met before are swapped for links to elsewhere: their ids list nothing from
  // there, whether the link is the directory itself or a component above it.
  DirectoryId a = Enter(*drive, 0, "A");
  DirectoryId b = Enter(*drive, a, "B");
  std::filesystem::rename(dir.path() / "a", dir.path() / "a.old");
  std::filesystem::create_directory_symlink(outside.path(), dir.path() / "a");
  // The listing of `a` read above has B in it, and served again from the cache it would fail the
  // next check. Reading eight other directories in between fills the cache with other listings.
  for (int i = 0; i < 8; ++i) ReadAll(*drive, Enter(*drive, 0, "D" + std::to_string(i)));
  // A directory that can no longer be reached lists its two dot entries and gives no error. The
  // dots need nothing from the host.
  EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, a)));
  EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, b)));
}

// Unlike a swap for a link, the directory here is still the real one, only somewhere else. "b"
// itself has not been listed yet, so reading it must go to the host, and MINE would appear if it
// were opened at its new place.
TEST(HostFolderDrive, OpensNothingThroughADirectoryMovedOutOfTheFolder) {
  TempDir dir, outside;
  dir.File("a/b/mine", 1);
  auto drive = Open(dir);
  DirectoryId a = Enter(*drive, 0, "A");
  DirectoryId b = Enter(*drive, a, "B");  // a's listing is cached now
  std::filesystem::rename(dir.path() / "a", outside.path() / "a");
  EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, b)));
}

TEST(HostFolderDrive, ShowsADirectoryOnAnotherFileSystemButNeverEntersIt) {
  struct stat root {
  }, proc{};
  // The test needs /proc to be a mount, which shows in a device number other than that of "/".
  // Where it is not, there is nothing to test.
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a file system of its own here";
  }
  std::string error;
  auto drive = OpenHostFolder("/", {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  const DirEntry* entry = Find(entries, "PROC");
  ASSERT_NE(nullptr, entry);
  // The system bit next to the directory bit marks a directory that is shown but not entered. The
  // read-only bit is masked out because it depends on the mode of /proc on this machine.
  EXPECT_EQ(attr::kDirectory | attr::kSystem, entry->attributes & ~attr::kReadOnly);
  EXPECT_FALSE(entry->enterable);
}

// A drive is read-only unless its options say otherwise. The host folder is checked besides the
// error codes, so a refusal that still changed something would fail.
TEST(HostFolderDrive, RefusesWritesUnlessWritable) {
  TempDir dir;
  dir.Folder("empty");
  auto drive = Open(dir);
  EXPECT_EQ(dos_error::kAccessDenied, drive->MakeDirectory(0, "NEW").dos_error);
  EXPECT_EQ(dos_error::kAccessDenied, drive->RemoveDirectory(0, "EMPTY").dos_error);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NEW"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "empty"));
}

TEST(HostFolderDrive, MakesAndRemovesDirectoriesWhenWritable) {
  TempDir dir;
  dir.File("full/file", 1);
  dir.File("plain", 1);
  dir.Folder("long directory name");
  dir.Folder("target");
  Shell("ln -s target " + ShellQuote((dir.path() / "link").string()));
  auto drive = Open(dir, {.writable = true});
  ReadAll(*drive, 0);  // cached: the writes must show all the same

  EXPECT_TRUE(drive->MakeDirectory(0, "NEW").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "NEW"));
  // This works only if making NEW put the cached root listing out of use, since NEW was not in it.
  DirectoryId made = Enter(*drive, 0, "NEW");
  EXPECT_TRUE(drive->MakeDirectory(made, "INNER").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "NEW" / "INNER"));

  // `make` chooses between making and removing. A name already taken and a directory that is not
  // empty give kAccessDenied. A name that is no single component, or that is no directory to
  // remove, gives kPathNotFound. These cases must run while NEW still holds INNER, because its
  // removal is refused for not being empty.
  struct Case {
    const char* name;
    bool make;
    uint8_t error;
  } refusals[] = {
      {"NEW", true, dos_error::kAccessDenied},       // exists
      {"PLAIN", true, dos_error::kAccessDenied},     // a file of that name
      {"LONGDI~1", true, dos_error::kAccessDenied},  // an alias's name
      {"A/B", true, dos_error::kPathNotFound},
      {"..", true, dos_error::kPathNotFound},
      {"FULL", false, dos_error::kAccessDenied},  // not empty
      {"NEW", false, dos_error::kAccessDenied},   // not empty
      {"MISSING", false, dos_error::kPathNotFound},
      {"PLAIN", false, dos_error::kPathNotFound},  // a file
      {"LINK", false, dos_error::kPathNotFound},   // a link, never followed
  };
  for (const Case& c : refusals) {
    DriveStatus status =
        c.make ? drive->MakeDirectory(0, c.name) : drive->RemoveDirectory(0, c.name);
    EXPECT_EQ(c.error, status.dos_error) << c.name << (c.make ? " made" : " removed");
  }
  // Removing LINK must not have reached through to the directory it points at.
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "target"));

  dir.Folder("later");  // made on the host after the listing was cached
  // The name is found although the cached listing may lack it, so a miss in the cache cannot be
  // the final answer for a removal.
  EXPECT_TRUE(drive->RemoveDirectory(0, "LATER").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "later"));
  // INNER has to go first, since only an empty directory can be removed.
  EXPECT_TRUE(drive->RemoveDirectory(made, "INNER").ok());
  EXPECT_TRUE(drive->RemoveDirectory(0, "NEW").ok());
  // The alias is turned back into the host's long name, and that directory is the one removed.
  EXPECT_TRUE(drive->RemoveDirectory(0, "LONGDI~1").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NEW"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "long directory name"));
  EXPECT_EQ(nullptr, Find(ReadAll(*drive, 0), "NEW"));
}

// Clusters are counted in 16 bits and hold at most 64 sectors of 512 bytes. 100000 blocks of 4096
// bytes do not fit at 8 sectors, so the cluster doubles to 16, giving 50000 clusters, and 50001
// free blocks round down to 25000. 10000000 blocks are too many even at 64 sectors, so the total
// becomes 65535 and the free quarter, 16383.75, rounds to 16384.
TEST(ScaleDiskSpace, ExpressesTheHostFiguresOrTheirProportion) {
  struct Case {
    // The host's figures: the block size in bytes, then total and free counted in such blocks. A 1
    // MiB block is split into 32 clusters of 32 KiB, so 100 blocks give 3200. With blocks of one
    // byte, 1000 of them hold a single whole sector.
    uint64_t block, total, free;
    // The expected DOS figures. A host total of 0 must give 0 clusters without a division by it,
    // and 5000 free of 1000 blocks is held to 1000.
    uint16_t sectors_per_cluster, total_clusters, free_clusters;
  } cases[] = {
      {4096, 40000, 10000, 8, 40000, 10000},  // fits as it is
      {512, 100, 0, 1, 100, 0},
      {2048, 65535, 65535, 4, 65535, 65535},
      {4096, 100000, 50001, 16, 50000, 25000},      // larger clusters make it fit
      {1 << 20, 100, 50, 64, 3200, 1600},           // blocks beyond 32 KiB
      {1, 1000, 1000, 1, 1, 1},                     // blocks below a sector
      {4096, 10000000, 2500000, 64, 65535, 16384},  // too large: the proportion, rounded
      {4096, 1ull << 40, 1ull << 40, 64, 65535, 65535},
      {4096, 1ull << 40, 1, 64, 65535, 0},
      {4096, 1000, 5000, 8, 1000, 1000},  // free never beyond total
      {4096, 0, 0, 8, 0, 0},
  };
  for (const Case& c : cases) {
    DiskSpace space = ScaleDiskSpace(c.block, c.total, c.free);
    EXPECT_EQ(512, space.bytes_per_sector);
    EXPECT_EQ(c.sectors_per_cluster, space.sectors_per_cluster) << c.block << " " << c.total;
    EXPECT_EQ(c.total_clusters, space.total_clusters) << c.block << " " << c.total;
    EXPECT_EQ(c.free_clusters, space.free_clusters) << c.block << " " << c.total;
  }
}

// The real figures differ between machines and change while the test runs, so only the bounds
// every answer must keep are checked.
TEST(HostFolderDrive, ReportsTheHostFreeSpace) {
  TempDir dir;
  auto drive = Open(dir);
  DiskSpace space;
  ASSERT_TRUE(drive->FreeSpace(space).ok());
  EXPECT_EQ(512, space.bytes_per_sector);
  EXPECT_GE(space.sectors_per_cluster, 1);
  EXPECT_LE(space.sectors_per_cluster, 64);
  EXPECT_GT(space.total_clusters, 0);
  EXPECT_LE(space.free_clusters, space.total_clusters);
}

TEST(HostFolderDrive, IsRemoteOnANetworkFileSystemOrWhenTold) {
  TempDir dir;
  // The option alone makes the drive remote, whatever file system the temporary folder is on. The
  // checks after it take the type numbers that statfs reports and need no such mounts.
  EXPECT_TRUE(Open(dir, {.remote = true})->remote());
  EXPECT_TRUE(IsRemoteFileSystem(0x6969));       // NFS
  EXPECT_TRUE(IsRemoteFileSystem(0xFF534D42));   // CIFS
  EXPECT_TRUE(IsRemoteFileSystem(0x65735546));   // FUSE
  EXPECT_FALSE(IsRemoteFileSystem(0xEF53));      // ext4
  EXPECT_FALSE(IsRemoteFileSystem(0x01021994));  // tmpfs
}

TEST(HostFolderDrive, ListsNothingOfAnUnreadableDirectory) {
  TempDir dir;
  dir.File("locked/inside", 1);
  dir.File("open/inside", 1);
  chmod((dir.path() / "locked").c_str(), 0);
  EXPECT_TRUE(HoldsWithoutPrivileges(dir, [&] {
    // The drive is opened inside the check, so that its opening and all its reading happen after
    // root has been given up. A null error pointer is accepted when the reason is not wanted.
    auto drive = OpenHostFolder(dir.path().string(), {}, nullptr);
    if (drive == nullptr) return false;
    std::vector<DirEntry> root = ReadAll(*drive, 0);
    const DirEntry* locked = Find(root, "LOCKED");
    const DirEntry* open = Find(root, "OPEN");
    // An unreadable directory still counts as enterable, and its listing is only the dots. The
    // readable one next to it shows that the emptiness comes from the permissions and not from a
    // drive that lists nothing at all.
    return locked != nullptr && locked->enterable && open != nullptr &&
           Names(ReadAll(*drive, locked->child)) == std::vector<std::string>{".", ".."} &&
           Names(ReadAll(*drive, open->child)) == std::vector<std::string>{".", "..", "INSIDE"};
  }));
}

// The names are read together on the first call, but an entry is stat'ed only when its turn comes.
// "b" is thus still in the listing when its stat fails, and the same call moves on to "c" instead
// of returning an error.
TEST(HostFolderDrive, SkipsAnEntryThatVanishedSinceTheListing) {
  TempDir dir;
  for (const char* name : {"a", "b", "c"}) dir.File(name, 1);
  auto drive = Open(dir);
  uint32_t position = 0;
  DirEntry entry;
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());  // the listing is read now
  std::filesystem::remove(dir.path() / "b");
  ASSERT_TRUE(drive->ReadEntry(0, position, entry).ok());
  EXPECT_EQ("C", entry.name);
}

TEST(HostFolderDrive, ServesRepeatedListingsFromItsCache) {
  TempDir dir;
  // The walk's pattern: the parent's listing read again after each subdirectory's subtree,
  // here one of more directories than the cache holds.
  for (int i = 0; i < 10; ++i) dir.Folder("p/a/d" + std::to_string(i));
  for (const char* name : {"p/b/z/4", "p/c/6/7/8/9"}) dir.Folder(name);
  auto drive = Open(dir);
  DirectoryId p = Enter(*drive, 0, "P");
  // Taken after the root was read to find P but before p itself is read, so p counts among the
  // reads that follow.
  uint64_t reads = drive->host_reads();
  for (const char* child : {"A", "B", "C"}) {
    // Down into the child's subtree and back up to re-read p.
    std::vector<DirectoryId> pending = {Enter(*drive, p, child)};
    // A walk with its own stack, depth first. Each directory is listed in full before any of its
    // children is taken up.
    while (!pending.empty()) {
      DirectoryId id = pending.back();
      pending.pop_back();
      for (const DirEntry& e : ReadAll(*drive, id)) {
        // The dots are enterable too, and following them would keep the walk from ever ending.
        if (e.enterable && e.name != "." && e.name != "..") pending.push_back(e.child);
      }
    }
  }
  // Each directory below p was read once, p itself once, and the root never again; each entry
  // was stat'ed once, when it was first returned.
  EXPECT_EQ(reads + 20, drive->host_reads());
  // The reads are p and the 19 directories below it: a with its ten, b with two under it, and c
  // with four. The stats also come to 20, but made up differently: those 19 as entries, and p as
  // an entry of the root.
  uint64_t stats = drive->host_stats();
  EXPECT_EQ(20u, stats);
  ReadAll(*drive, 0);
  ReadAll(*drive, p);
  EXPECT_EQ(reads + 20, drive->host_reads());
  EXPECT_EQ(stats, drive->host_stats());

  // The cache is bounded: many directories later, the first is read again.
  TempDir wide;
  for (int i = 0; i < 20; ++i) wide.Folder("d" + std::to_string(i));
  auto other = Open(wide);
  std::vector<DirEntry> top = ReadAll(*other, 0);
  // The folder holds nothing but directories, so every entry has a child id to read.
  for (const DirEntry& e : top) ReadAll(*other, e.child);
  uint64_t before = other->host_reads();
  // Exactly one more read shows that the first listing had been dropped and that reading it again
  // is enough to restore it.
  ReadAll(*other, top[0].child);
  EXPECT_EQ(before + 1, other->host_reads());
}

// RealName undoes the aliases: it returns the host's own bytes, even where they are not valid
// UTF-8. "README" sorts before "readme" and fits DOS as it stands, so it keeps the plain name and
// the other becomes README~1.
TEST(HostFolderDrive, GivesTheHostNameBehindEveryDosName) {
  TempDir dir;
  for (const char* name : {"Program Files", "readme", "README", "caf\xC3\xA9", "bad\xFF"}) {
    dir.Folder(std::string("top/") + name);
  }
  dir.File("top/Long Name.text", 1);
  auto drive = Open(dir);
  const DirectoryId top = Enter(*drive, drive->Root(), "TOP");
  EXPECT_EQ("top", drive->RealName(drive->Root(), "TOP"));
  std::map<std::string, std::string> real;
  for (const DirEntry& entry : ReadAll(*drive, top)) {
    if (entry.name != "." && entry.name != "..") {
      // A listed name that cannot be resolved turns into "?", which shows up as a difference in
      // the map comparison instead of ending the test with an exception.
      real[entry.name] = drive->RealName(top, entry.name).value_or("?");
    }
  }
  EXPECT_EQ((std::map<std::string, std::string>{{"PROGRA~1", "Program Files"},
                                                {"README", "README"},
                                                {"README~1", "readme"},
                                                {"CAF_~1", "caf\xC3\xA9"},
                                                {"BAD_~1", "bad\xFF"},
                                                {"LONGNA~1.TEX", "Long Name.text"}}),
            real);
  EXPECT_EQ(std::nullopt, drive->RealName(top, "NOSUCH"));
  // The dot entries are listed but have no host name to give, which is why the loop above leaves
  // them out.
  EXPECT_EQ(std::nullopt, drive->RealName(top, "."));
}

}  // namespace
}  // namespace pc
