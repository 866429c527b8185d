// Tests of a host folder as a DOS volume, on real folders in a temporary directory.
#include "pc/host/host_folder_drive.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>
#include <sys/mount.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/ascii_case.h"
#include "pc/drives/dos_time.h"
#include "pc/drives/host_names.h"
#include "pc/frontend.h"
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

std::unique_ptr<Drive> Open(const TempDir& dir, const HostFolderOptions& options = {}) {
  std::string error;
  auto drive = OpenHostFolder(dir.path().string(), options, &error);
  EXPECT_NE(nullptr, drive) << error;
  return drive;
}

// The id of subdirectory `name` of `dir`.
DirectoryId Enter(Drive& drive, DirectoryId dir, const std::string& name) {
  std::vector<DirEntry> entries = ReadAll(drive, dir);
  const DirEntry* entry = Find(entries, name);
  EXPECT_TRUE(entry != nullptr && entry->enterable) << name;
  return entry != nullptr ? entry->child : dir;
}

void Shell(const std::string& command) {
  ASSERT_EQ(0, RunCommand(command)) << command;
}

// Runs `check` where permissions bind: as it is for an ordinary user, in a child process
// turned into "nobody" for root. Returns whether the check held.
bool HoldsWithoutPrivileges(const TempDir& dir, const std::function<bool()>& check) {
  if (geteuid() != 0) return check();
  chmod(dir.path().c_str(), 0755);  // let "nobody" in
  pid_t child = fork();
  if (child == 0) {
    bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
    _exit(dropped && check() ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

TEST(OpenHostFolder, RefusesWhatIsNoReadableDirectory) {
  TempDir dir;
  dir.File("file", 1);
  std::string error;
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "missing").string(), {}, &error));
  EXPECT_NE(std::string::npos, error.find("no such directory")) << error;
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "file").string(), {}, &error));
  EXPECT_NE(std::string::npos, error.find("not a directory")) << error;
  EXPECT_EQ(nullptr, OpenHostFolder((dir.path() / "two\nlines").string(), {}, &error));
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  dir.Folder("locked");
  chmod((dir.path() / "locked").c_str(), 0);
  EXPECT_TRUE(HoldsWithoutPrivileges(dir, [&] {
    std::string reason;
    return OpenHostFolder((dir.path() / "locked").string(), {}, &reason) == nullptr &&
           reason.find("cannot be read") != std::string::npos;
  }));
}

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
  EXPECT_EQ(sub, entries[0].child);
  EXPECT_EQ(attr::kDirectory, entries[1].attributes);
  EXPECT_EQ(drive->Root(), entries[1].child);
  // ".." of a deeper directory is its parent, and ids are stable.
  DirectoryId inner = Enter(*drive, sub, "INNER");
  EXPECT_EQ(sub, ReadAll(*drive, inner)[1].child);
  EXPECT_EQ(inner, Enter(*drive, sub, "INNER"));
}

TEST(HostFolderDrive, SortsNamesByEveryByteUnsigned) {
  // Names alike in their first 8 bytes or more, ends of others at and around the eighth byte,
  // bytes above 7Fh there and past it; with and without a start that all of them share.
  const std::vector<std::string> names = {
      "abcdefgh",    "abcdefg",          "abcdefghi",   "abcdefgh\xE9", "abcdefgh~",
      "abcdefg\xE9", "abcdefgZ",         "abcdefghijk", "abcdefghijj",  "abcdefghij\x80",
      "abc",         "abcdefghijklmnop", "b",           "\xFF",         "ABCDEFGH"};
  // Alone, and among enough others that a directory's numbers are sorted by their bytes.
  std::vector<std::string> others;
  for (int i = 0; i < 150; ++i) {
    others.push_back((i % 3 == 0   ? "abcdefgh"
                      : i % 3 == 1 ? "\xC3\xA9t\xC3\xA9 "
                                   : "") +
                     std::to_string(i * 7919 % 1000));
  }
  for (int variant = 0; variant < 4; ++variant) {
    const std::string shared = variant % 2 == 0 ? "" : "Shared start ";
    const bool among_others = variant >= 2;
    TempDir dir;
    std::vector<std::string> sorted;
    for (const std::string& name : names) {
      dir.File(shared + name, 1);
      sorted.push_back(shared + name);
    }
    for (const std::string& name : among_others ? others : std::vector<std::string>{}) {
      dir.File(shared + name, 1);
      sorted.push_back(shared + name);
    }
    std::sort(sorted.begin(), sorted.end());  // std::string compares its bytes unsigned
    auto drive = Open(dir);
    std::vector<std::string> listed;
    for (const DirEntry& e : ReadAll(*drive, drive->Root())) {
      listed.push_back(drive->RealName(drive->Root(), e.name).value_or(e.name));
    }
    EXPECT_EQ(sorted, listed) << variant;
  }
}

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
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(0, position, entry).dos_error);
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(0, position, entry).dos_error);
  uint32_t start = 0;
  EXPECT_EQ(dos_error::kNoMoreFiles, drive->ReadEntry(12345, start, entry).dos_error);
}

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
  chmod((dir.path() / "locked").c_str(), 0444);
  dir.Folder("folder");
  dir.Folder(".config");
  dir.Folder("rofolder");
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
    EXPECT_EQ(c.attributes, entry->attributes) << c.name;
    EXPECT_EQ(c.enterable, entry->enterable) << c.name;
  }
  EXPECT_EQ(10u, Find(entries, "PLAIN")->size);
  EXPECT_EQ(0u, Find(entries, "FOLDER")->size);
  EXPECT_EQ(0u, Find(entries, "FILELINK")->size);
}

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
  EXPECT_EQ(0, old->time);
  EXPECT_EQ((0 << 9) | (1 << 5) | 1, old->date);
  struct stat st {};
  ASSERT_EQ(0, stat((dir.path() / "future").c_str(), &st));
  if (st.st_mtime < 4102444800) GTEST_SKIP() << "the file system cannot hold times after 2107";
  const DirEntry* future = Find(entries, "FUTURE");
  EXPECT_EQ((23 << 11) | (59 << 5) | 29, future->time);
  EXPECT_EQ((127 << 9) | (12 << 5) | 31, future->date);
}

TEST(HostFolderDrive, ShowsSizesOfFourGibibytesAndMoreAsTheLargestValue) {
  TempDir dir;
  std::string root = ShellQuote(dir.path().string());
  Shell("truncate -s 4294967295 " + root + "/justfits && truncate -s 4G " + root +
        "/four && truncate -s 9G " + root + "/nine");
  auto drive = Open(dir);
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  EXPECT_EQ(4294967295u, Find(entries, "JUSTFITS")->size);
  EXPECT_EQ(4294967295u, Find(entries, "FOUR")->size);
  EXPECT_EQ(4294967295u, Find(entries, "NINE")->size);
}

// Drives that read every listing again whenever it is asked for (nothing kept beyond the way
// down, nothing read ahead), besides one as a user gets it.
const HostFolderOptions kRereading{.read_ahead = false, .listing_budget = 0};

bool Holds(const std::vector<DirEntry>& entries, const std::string& name) {
  return Find(entries, name) != nullptr;
}

TEST(HostFolderDrive, NeverFollowsALinkOutOfTheFolder) {
  for (const HostFolderOptions& options : {HostFolderOptions{}, kRereading}) {
    TempDir dir, outside;
    outside.File("b/secret", 1);
    dir.File("a/b/mine", 1);
    for (int i = 0; i < 8; ++i) dir.Folder("d" + std::to_string(i));
    Shell("ln -s / " + ShellQuote((dir.path() / "slash").string()));
    auto drive = Open(dir, options);
    std::vector<DirEntry> root = ReadAll(*drive, 0);
    const DirEntry* slash = Find(root, "SLASH");
    ASSERT_NE(nullptr, slash);
    EXPECT_EQ(attr::kSystem, slash->attributes);
    EXPECT_FALSE(slash->enterable);

    // Directories met before are swapped for links to elsewhere: their ids list nothing from
    // there, whether the link is the directory itself or a component above it. A drive that
    // reads them again finds nothing; one that kept them shows what was in the folder.
    DirectoryId a = Enter(*drive, 0, "A");
    DirectoryId b = Enter(*drive, a, "B");
    std::filesystem::rename(dir.path() / "a", dir.path() / "a.old");
    std::filesystem::create_directory_symlink(outside.path(), dir.path() / "a");
    for (int i = 0; i < 8; ++i) ReadAll(*drive, Enter(*drive, 0, "D" + std::to_string(i)));
    EXPECT_FALSE(Holds(ReadAll(*drive, b), "SECRET"));
    if (options.listing_budget == 0) {
      EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, a)));
      EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, b)));
    }
  }
}

// Host calls whose openings of one path below the folder wait until the test lets them go.
class GatedOpenCalls : public HostCalls {
 public:
  explicit GatedOpenCalls(std::string path) : path_(std::move(path)) {}
  int OpenBeneath(int dir_fd, const char* path, int flags) override {
    if (path == path_) {
      std::unique_lock lock(mutex_);
      opened_.wait(lock, [&] { return open_; });
    }
    return HostCalls::OpenBeneath(dir_fd, path, flags);
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    opened_.notify_all();
  }

 private:
  const std::string path_;
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

TEST(HostFolderDrive, OpensNothingThroughADirectoryMovedOutOfTheFolder) {
  for (const HostFolderOptions& base : {HostFolderOptions{}, kRereading}) {
    TempDir dir, outside;
    dir.File("a/b/mine", 1);
    // B is opened (read ahead or not) only once it has been moved out and filled there.
    auto calls = std::make_shared<GatedOpenCalls>("a/b");
    HostFolderOptions options = base;
    options.calls = calls;
    auto drive = Open(dir, options);
    DirectoryId a = Enter(*drive, 0, "A");
    DirectoryId b = Enter(*drive, a, "B");
    std::filesystem::rename(dir.path() / "a", outside.path() / "a");
    outside.File("a/b/theirs", 1);
    calls->Open();
    EXPECT_EQ((std::vector<std::string>{".", ".."}), Names(ReadAll(*drive, b)));
  }
}

TEST(HostFolderDrive, ShowsADirectoryOnAnotherFileSystemButNeverEntersIt) {
  struct stat root {
  }, proc{};
  if (stat("/", &root) != 0 || stat("/proc", &proc) != 0 || root.st_dev == proc.st_dev) {
    GTEST_SKIP() << "/proc is not a file system of its own here";
  }
  std::string error;
  auto drive = OpenHostFolder("/", {}, &error);
  ASSERT_NE(nullptr, drive) << error;
  std::vector<DirEntry> entries = ReadAll(*drive, drive->Root());
  const DirEntry* entry = Find(entries, "PROC");
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(attr::kDirectory | attr::kSystem, entry->attributes & ~attr::kReadOnly);
  EXPECT_FALSE(entry->enterable);
}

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
  DirectoryId made = Enter(*drive, 0, "NEW");
  EXPECT_TRUE(drive->MakeDirectory(made, "INNER").ok());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "NEW" / "INNER"));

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
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "target"));

  dir.Folder("later");  // made on the host after the listing was cached
  EXPECT_TRUE(drive->RemoveDirectory(0, "LATER").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "later"));
  EXPECT_TRUE(drive->RemoveDirectory(made, "INNER").ok());
  EXPECT_TRUE(drive->RemoveDirectory(0, "NEW").ok());
  EXPECT_TRUE(drive->RemoveDirectory(0, "LONGDI~1").ok());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "NEW"));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "long directory name"));
  EXPECT_EQ(nullptr, Find(ReadAll(*drive, 0), "NEW"));
}

TEST(ScaleDiskSpace, ExpressesTheHostFiguresOrTheirProportion) {
  struct Case {
    uint64_t block, total, free;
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
  EXPECT_TRUE(Open(dir, {.remote = true})->remote());
  EXPECT_TRUE(IsRemoteFileSystem(0x6969));       // NFS
  EXPECT_TRUE(IsRemoteFileSystem(0xFF534D42));   // CIFS
  EXPECT_TRUE(IsRemoteFileSystem(0x65735546));   // FUSE
  EXPECT_FALSE(IsRemoteFileSystem(0xEF53));      // ext4
  EXPECT_FALSE(IsRemoteFileSystem(0x01021994));  // tmpfs
}

// An unreadable directory lists only its dots; its failure is recorded, since its files go
// uncounted.
TEST(HostFolderDrive, ListsNothingOfAnUnreadableDirectory) {
  TempDir dir;
  dir.File("locked/inside", 1);
  dir.File("open/inside", 1);
  chmod((dir.path() / "locked").c_str(), 0);
  EXPECT_TRUE(HoldsWithoutPrivileges(dir, [&] {
    auto drive = OpenHostFolder(dir.path().string(), {}, nullptr);
    if (drive == nullptr) return false;
    std::vector<DirEntry> root = ReadAll(*drive, 0);
    const DirEntry* locked = Find(root, "LOCKED");
    const DirEntry* open = Find(root, "OPEN");
    if (locked == nullptr || !locked->enterable || open == nullptr ||
        Names(ReadAll(*drive, locked->child)) != std::vector<std::string>{".", ".."} ||
        Names(ReadAll(*drive, open->child)) != std::vector<std::string>{".", "..", "INSIDE"}) {
      return false;
    }
    const std::vector<ReadFailure> failures = drive->ReadFailures();
    return failures.size() == 1 && failures[0].directory == locked->child &&
           failures[0].path == "locked" && failures[0].error_number == EACCES &&
           failures[0].call == "openat";
  }));
}

TEST(HostFolderDrive, FindsEveryEntryByItsTemplateAndTellsItsHostName) {
  // A few entries are looked up in turn, many through the listing's index.
  for (int count : {6, 120}) {
    TempDir dir;
    std::vector<std::string> host = {"readme.txt", "README.TXT", "Readme.Txt", "long name.text",
                                     "sub"};
    for (int i = 5; i < count; ++i) host.push_back("file" + std::to_string(i) + ".dat");
    for (const std::string& name : host) {
      if (name == "sub") {
        dir.Folder(name);
      } else {
        dir.File(name, 1);
      }
    }
    auto drive = Open(dir);
    std::vector<DirEntry> entries = ReadAll(*drive, 0);
    ASSERT_EQ(host.size(), entries.size());
    for (const DirEntry& listed : entries) {
      DirEntry found;
      ASSERT_TRUE(drive->FindEntry(0, TemplateOfName(listed.name), found).ok()) << listed.name;
      EXPECT_EQ(listed.name, found.name);
      EXPECT_EQ(listed.attributes, found.attributes);
      EXPECT_EQ(listed.child, found.child);
      std::optional<std::string> host_name = drive->RealName(0, listed.name);
      ASSERT_TRUE(host_name.has_value()) << listed.name;
      EXPECT_EQ(1, std::count(host.begin(), host.end(), *host_name)) << listed.name;
    }
    // The three spellings of one name each keep their own host name.
    EXPECT_EQ("README.TXT", drive->RealName(0, "README.TXT"));
    EXPECT_EQ("Readme.Txt", drive->RealName(0, "README~1.TXT"));
    EXPECT_EQ("readme.txt", drive->RealName(0, "README~2.TXT"));
    EXPECT_EQ("long name.text", drive->RealName(0, "LONGNA~1.TEX"));
    DirEntry missing;
    EXPECT_EQ(dos_error::kFileNotFound,
              drive->FindEntry(0, TemplateOfName("NOTHERE"), missing).dos_error);
    EXPECT_FALSE(drive->RealName(0, "NOTHERE").has_value());
  }
}

// Host calls that a test can make fail, one way at a time: the opening of a directory of a
// given name, or the reading of its records (at once or after the first batch).
class FaultyCalls : public HostCalls {
 public:
  std::atomic<int> open_error{0};            // errno for opening `target`
  std::atomic<int> read_error{0};            // errno for reading its records
  std::atomic<bool> first_read_fails{true};  // else the first batch comes, then the failure
  std::string target = "sub";

  int OpenAt(int dir_fd, const char* name, int flags) override {
    if (name == target && open_error != 0) return Fail(open_error);
    int fd = HostCalls::OpenAt(dir_fd, name, flags);
    if (name == target) target_fd_ = fd;
    return fd;
  }
  int OpenBeneath(int dir_fd, const char* path, int flags) override {
    if (path == target && open_error != 0) return Fail(open_error);
    int fd = HostCalls::OpenBeneath(dir_fd, path, flags);
    if (path == target) target_fd_ = fd;
    return fd;
  }
  ssize_t ReadEntries(int dir_fd, void* buffer, size_t size) override {
    if (dir_fd == target_fd_ && read_error != 0) {
      if (first_read_fails || batches_++ > 0) return Fail(read_error);
    }
    return HostCalls::ReadEntries(dir_fd, buffer, size);
  }

 private:
  static int Fail(int error) {
    errno = error;
    return -1;
  }
  std::atomic<int> target_fd_{-1};
  std::atomic<int> batches_{0};
};

TEST(HostFolderDrive, AHostFailureIsACriticalErrorNeverAShortListing) {
  TempDir dir;
  // Enough names that the directory takes several batches of records to read.
  for (int i = 0; i < 3000; ++i) dir.File("sub/file number " + std::to_string(i), 0);
  struct Case {
    const char* what;
    int open_error, read_error;
    bool first_read_fails;
    int critical;
  } cases[] = {
      {"no descriptor left", EMFILE, 0, true, critical_error::kGeneralFailure},
      {"I/O error on opening", EIO, 0, true, critical_error::kDataError},
      {"I/O error on reading", 0, EIO, true, critical_error::kDataError},
      {"I/O error half way", 0, EIO, false, critical_error::kDataError},
      {"no memory half way", 0, ENOMEM, false, critical_error::kGeneralFailure},
  };
  for (const Case& c : cases) {
    for (bool read_ahead : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (read_ahead ? ", read ahead" : ""));
      auto calls = std::make_shared<FaultyCalls>();
      calls->open_error = c.open_error;
      calls->read_error = c.read_error;
      calls->first_read_fails = c.first_read_fails;
      auto drive = Open(dir, {.read_ahead = read_ahead, .calls = calls});
      DirectoryId sub = Enter(*drive, 0, "SUB");
      uint32_t position = 0;
      DirEntry entry;
      DriveStatus status = drive->ReadEntry(sub, position, entry);
      EXPECT_EQ(c.critical, status.critical);
      // The failure is not kept: once the host is well again, the directory reads whole.
      calls->open_error = 0;
      calls->read_error = 0;
      EXPECT_EQ(3002u, ReadAll(*drive, sub).size());
    }
  }
}

// Host calls whose stat of one name fails with EIO.
class FailingStatCalls : public HostCalls {
 public:
  explicit FailingStatCalls(std::string victim) : victim_(std::move(victim)) {}
  int StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out) override {
    if (name == victim_) {
      errno = EIO;
      return -1;
    }
    return HostCalls::StatAt(dir_fd, name, flags, mask, out);
  }

 private:
  std::string victim_;
};

TEST(HostFolderDrive, HeldEntriesAreWhatReadEntryGivesUpToAFailedStat) {
  TempDir dir;
  dir.Folder("sub/inner");
  dir.File("sub/plain", 3);
  dir.File("sub/README.TXT", 70000);
  dir.File("sub/A long name with spaces.text", 1);
  dir.File("sub/huge", 0);
  std::filesystem::resize_file(dir.path() / "sub/huge", uintmax_t{5} << 30);
  dir.File("sub/ro.dat", 2);
  chmod((dir.path() / "sub/ro.dat").c_str(), 0444);
  dir.File("sub/zz broken", 1);  // last in byte order; fails to stat in the second case
  dir.File("sub/zzz after", 1);
  for (bool broken : {false, true}) {
    for (bool read_ahead : {true, false}) {
      SCOPED_TRACE(std::string(broken ? "a failed stat" : "all stat'ed") +
                   (read_ahead ? ", read ahead" : ""));
      auto calls = std::make_shared<FailingStatCalls>(broken ? "zz broken" : "(none)");
      auto drive = Open(dir, {.read_ahead = read_ahead, .calls = calls});
      DirectoryId sub = Enter(*drive, 0, "SUB");
      // Not read yet (nor read ahead): left to ReadEntry, which reads it.
      if (!read_ahead) {
        EXPECT_TRUE(drive->HeldEntries(sub).empty());
      }
      std::vector<DirEntry> entries = ReadAll(*drive, sub);
      std::vector<HeldEntry> held;
      for (const HeldEntry& entry : drive->HeldEntries(sub)) held.push_back(entry);
      // The entries before the one that failed, every one else.
      ASSERT_EQ(broken ? 8u : 10u, held.size());
      ASSERT_EQ(held.size(), entries.size());
      for (size_t i = 0; i < held.size(); ++i) {
        const DirEntry& e = entries[i];
        EXPECT_EQ(i, held[i].slot);
        EXPECT_FALSE(held[i].end_marker());
        EXPECT_EQ(e.name, held[i].name()) << i;
        EXPECT_EQ(e.name_template, held[i].name_template()) << e.name;
        EXPECT_EQ(e.attributes, held[i].attributes()) << e.name;
        EXPECT_EQ(e.time, held[i].time()) << e.name;
        EXPECT_EQ(e.date, held[i].date()) << e.name;
        EXPECT_EQ(e.size, held[i].size()) << e.name;
      }
      // Where they end, ReadEntry gives the failure.
      uint32_t position = static_cast<uint32_t>(held.size());
      DirEntry next;
      DriveStatus status = drive->ReadEntry(sub, position, next);
      EXPECT_EQ(broken ? critical_error::kDataError : -1, status.critical);
      EXPECT_EQ(broken ? dos_error::kNone : dos_error::kNoMoreFiles, status.dos_error);
    }
  }
}

// Host calls under which a file vanishes between the reading of the names and their stats.
class VanishingCalls : public HostCalls {
 public:
  explicit VanishingCalls(std::filesystem::path victim) : victim_(std::move(victim)) {}
  ssize_t ReadEntries(int dir_fd, void* buffer, size_t size) override {
    ssize_t got = HostCalls::ReadEntries(dir_fd, buffer, size);
    std::error_code ignored;
    if (got > 0) std::filesystem::remove(victim_, ignored);
    return got;
  }

 private:
  std::filesystem::path victim_;
};

TEST(HostFolderDrive, SkipsAnEntryThatVanishedSinceTheListing) {
  for (bool read_ahead : {true, false}) {
    TempDir dir;
    for (const char* name : {"a", "b", "c"}) dir.File(name, 1);
    auto calls = std::make_shared<VanishingCalls>(dir.path() / "b");
    auto drive = Open(dir, {.read_ahead = read_ahead, .calls = calls});
    EXPECT_EQ((std::vector<std::string>{"A", "C"}), Names(ReadAll(*drive, 0)));
  }
}

// The walk's pattern: the parent's listing read again after each subdirectory's subtree.
void WalkBelow(Drive& drive, DirectoryId top) {
  std::vector<DirectoryId> pending = {top};
  while (!pending.empty()) {
    DirectoryId id = pending.back();
    pending.pop_back();
    for (const DirEntry& e : ReadAll(drive, id)) {
      if (e.enterable && e.name != "." && e.name != "..") pending.push_back(e.child);
    }
    ReadAll(drive, drive.Root());
  }
}

// Directory `dir` read as the kernel's finds read it: each entry from the drive's held entries
// while they hold it, else from ReadEntry; a directory's id and whether it is entered from
// FindEntry, as a path is walked.
std::vector<DirEntry> ReadAsFinds(Drive& drive, DirectoryId dir) {
  std::vector<DirEntry> entries;
  for (uint32_t position = 0;;) {
    std::span<const HeldEntry> held = drive.HeldEntries(dir);
    DirEntry e;
    if (position < held.size()) {
      const HeldEntry& found = held[position];
      EXPECT_EQ(position, found.slot);
      e.name = found.name();
      e.attributes = found.attributes();
      e.time = found.time();
      e.date = found.date();
      e.size = found.size();
      ++position;
      if ((e.attributes & attr::kDirectory) != 0 && !IsDotsName(e.name)) {
        DirEntry looked_up;
        EXPECT_TRUE(drive.FindEntry(dir, TemplateOfName(e.name), looked_up).ok()) << e.name;
        e.child = looked_up.child;
        e.enterable = looked_up.enterable;
      } else if (IsDotsName(e.name)) {
        e.enterable = true;
      }
    } else if (!drive.ReadEntry(dir, position, e).ok()) {
      break;
    }
    entries.push_back(e);
    if (entries.size() > 80000) break;
  }
  return entries;
}

// Every directory below `dir` as "PATH NAME attributes time date size" lines, in listing order;
// read as finds read them with `finds`.
std::vector<std::string> Everything(Drive& drive, DirectoryId dir, const std::string& path = "",
                                    bool finds = false) {
  std::vector<std::string> lines;
  for (const DirEntry& e : finds ? ReadAsFinds(drive, dir) : ReadAll(drive, dir)) {
    lines.push_back(path + "\\" + e.name + " " + std::to_string(e.attributes) + " " +
                    std::to_string(e.time) + " " + std::to_string(e.date) + " " +
                    std::to_string(e.size) + (e.enterable ? " enterable" : ""));
    if (e.enterable && e.name != "." && e.name != "..") {
      std::vector<std::string> below = Everything(drive, e.child, path + "\\" + e.name, finds);
      lines.insert(lines.end(), below.begin(), below.end());
    }
  }
  return lines;
}

TEST(HostFolderDrive, ReadsEachDirectoryOnceAndStatsEachEntryOnce) {
  TempDir dir;
  for (int i = 0; i < 10; ++i) dir.Folder("p/a/d" + std::to_string(i));
  for (const char* name : {"p/b/z/4", "p/c/6/7/8/9"}) dir.Folder(name);
  for (bool read_ahead : {true, false}) {
    auto drive = Open(dir, {.read_ahead = read_ahead});
    WalkBelow(*drive, drive->Root());
    Everything(*drive, drive->Root());
    // 21 directories, 20 entries (every directory but the root is one).
    EXPECT_EQ(21u, HostReadCountsOf(*drive)->directories) << read_ahead;
    EXPECT_EQ(20u, HostReadCountsOf(*drive)->stats) << read_ahead;
  }
}

TEST(HostFolderDrive, BeyondItsBudgetReadsAgainAndAnswersTheSame) {
  TempDir dir;
  for (int a = 0; a < 4; ++a) {
    for (int b = 0; b < 5; ++b) {
      for (int f = 0; f < 30; ++f) {
        dir.File("top " + std::to_string(a) + "/sub" + std::to_string(b) + "/f" +
                     std::to_string(f) + ".txt",
                 static_cast<size_t>(f));
      }
    }
  }
  std::vector<std::string> expected = Everything(*Open(dir), 0);
  ASSERT_EQ(4u * 5 * 32 + 4 * 7 + 4, expected.size());
  for (bool read_ahead : {true, false}) {
    // A budget of 8 KiB holds a few listings at a time, one of none holds only the way down.
    for (size_t budget : {size_t{8192}, size_t{0}}) {
      SCOPED_TRACE(std::to_string(budget) + (read_ahead ? " read ahead" : ""));
      auto drive = Open(dir, {.read_ahead = read_ahead, .threads = 4, .listing_budget = budget});
      WalkBelow(*drive, drive->Root());
      EXPECT_EQ(expected, Everything(*drive, 0));
      // 25 directories: read once by the walk, at most once more by the second pass.
      EXPECT_GT(HostReadCountsOf(*drive)->directories, 25u);
      EXPECT_LE(HostReadCountsOf(*drive)->directories, 50u);
      EXPECT_EQ(expected, Everything(*drive, 0, "", true));
    }
  }
}

TEST(HostFolderDrive, ListingsHeldAwayGiveEveryEntryAsTheHostHasIt) {
  // More directories than are kept at hand at once, each of long names that share most of
  // their bytes (aliases numbered past ~9 and ~99), in runs of one time, of sizes of every width.
  TempDir dir;
  std::map<std::string, std::vector<std::string>> host_names;  // by directory
  for (int d = 0; d < 12; ++d) {
    std::string folder = "d" + std::to_string(d);
    for (int i = 0; i < 120; ++i) {
      std::string name = i % 3 == 0 ? "A longer file name " + std::to_string(i) + ".text"
                                    : "f" + std::to_string(i) + (i % 2 ? ".txt" : ".dat");
      name = std::string(200 - name.size(), 'n') + name;
      // A short name in half of them; in the others all names begin with 150 bytes alike, and
      // some differ only after those, one in a byte above 7Fh, one as the start of another.
      if (i == 7) name = d % 2 == 0 ? "SHORT" + std::to_string(d) + ".TXT" : std::string(150, 'n');
      if (i == 8 && d % 2 == 1) name = std::string(150, 'n') + "\xE9";
      if (i == 9 && d % 2 == 1) name = std::string(150, 'n') + "x";
      if (i == 10 && d % 2 == 1) name = std::string(150, 'n') + "x.y";
      std::filesystem::path path = dir.File(folder + "/" + name, static_cast<size_t>(i % 5));
      if (i % 10 == 1) std::filesystem::resize_file(path, (uintmax_t{1} << (8 * (i % 5))) + d);
      if (i % 10 == 3) std::filesystem::resize_file(path, uintmax_t{5} << 30);
      if (i % 9 == 4) chmod(path.c_str(), 0444);
      timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + d * 3600 + (i / 4) * 2, 0}};
      ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
      host_names[folder].push_back(name);
    }
  }
  // What each directory shows, from the host's own figures and an independent naming.
  std::map<std::string, std::vector<std::string>> expected;
  DosTimePacker packer;
  for (auto& [folder, names] : host_names) {
    std::sort(names.begin(), names.end());
    std::vector<std::string> dos_names = AssignDosNames(names);
    for (size_t i = 0; i < names.size(); ++i) {
      struct stat st {};
      ASSERT_EQ(0, stat((dir.path() / folder / names[i]).c_str(), &st));
      DosStamp stamp = packer.Pack(st.st_mtime);
      uint8_t attributes = attr::kArchive | ((st.st_mode & S_IWUSR) == 0 ? attr::kReadOnly : 0);
      uint64_t size = std::min<uint64_t>(static_cast<uint64_t>(st.st_size), 0xFFFFFFFF);
      expected[folder].push_back(dos_names[i] + " " + std::to_string(attributes) + " " +
                                 std::to_string(stamp.time) + " " + std::to_string(stamp.date) +
                                 " " + std::to_string(size));
    }
  }
  auto shown = [](const std::vector<DirEntry>& entries) {
    std::vector<std::string> lines;
    for (size_t i = 2; i < entries.size(); ++i) {
      const DirEntry& e = entries[i];
      lines.push_back(e.name + " " + std::to_string(e.attributes) + " " + std::to_string(e.time) +
                      " " + std::to_string(e.date) + " " + std::to_string(e.size));
    }
    return lines;
  };
  for (bool read_ahead : {true, false}) {
    SCOPED_TRACE(read_ahead ? "read ahead" : "read when asked");
    auto drive = Open(dir, {.read_ahead = read_ahead, .threads = 4});
    WalkBelow(*drive, drive->Root());
    // Twice over, as the file scan goes after the walk, and once backwards.
    std::vector<std::string> order;
    for (const auto& [folder, names] : expected) order.push_back(folder);
    std::vector<std::string> passes = order;
    passes.insert(passes.end(), order.begin(), order.end());
    passes.insert(passes.end(), order.rbegin(), order.rend());
    for (const std::string& folder : passes) {
      DirectoryId id = Enter(*drive, drive->Root(), AsciiUpper(folder));
      EXPECT_EQ(expected[folder], shown(ReadAll(*drive, id))) << folder;
      EXPECT_EQ(expected[folder], shown(ReadAsFinds(*drive, id))) << folder;
    }
    EXPECT_EQ(13u, HostReadCountsOf(*drive)->directories);
  }
}

TEST(HostFolderDrive, ListsTheFirstEntriesInByteOrderOfADirectoryTooLargeForDos) {
  // Many times as many names as a listing holds here (a user's holds 65,536), in several
  // batches of records, so that names are let go while the directory is read.
  TempDir dir;
  for (int i = 2999; i >= 0; --i) {
    char name[16];
    std::snprintf(name, sizeof name, "n%04d", i);
    dir.File(name, 0);
  }
  for (bool read_ahead : {true, false}) {
    auto drive = Open(dir, {.read_ahead = read_ahead, .most_entries = 100});
    std::vector<std::string> names = Names(ReadAll(*drive, drive->Root()));
    ASSERT_EQ(100u, names.size());
    EXPECT_EQ("N0000", names.front());
    EXPECT_EQ("N0099", names.back());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    DirEntry entry;
    EXPECT_EQ(dos_error::kFileNotFound,
              drive->FindEntry(0, TemplateOfName("N0100"), entry).dos_error);
  }
}

// Host calls whose stats of entries wait until the test lets them go, those named "sub..."
// aside.
class HeldCalls : public HostCalls {
 public:
  int StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out) override {
    if ((flags & AT_EMPTY_PATH) == 0 && std::string_view(name).substr(0, 3) != "sub") {
      std::unique_lock lock(mutex_);
      released_.wait(lock, [&] { return free_; });
    }
    return HostCalls::StatAt(dir_fd, name, flags, mask, out);
  }
  void Release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

TEST(HostFolderDrive, KeepsTheDisplayAliveWhileItWaitsForAListing) {
  TempDir dir;
  dir.File("sub/a", 1);
  for (bool read_ahead : {true, false}) {
    auto calls = std::make_shared<HeldCalls>();
    auto drive = Open(dir, {.read_ahead = read_ahead, .calls = calls});
    int progress = 0;
    drive->set_progress([&] {
      if (++progress == 3) calls->Release();
    });
    if (!read_ahead) calls->Release();  // the caller's own thread stats: nothing to wait for
    DirectoryId sub = Enter(*drive, 0, "SUB");  // the first read, with no worker yet
    EXPECT_EQ((std::vector<std::string>{".", "..", "A"}), Names(ReadAll(*drive, sub)));
    if (read_ahead) {
      EXPECT_GE(progress, 3);
    }
  }
}

TEST(HostFolderDrive, ARunEndedWhileItWaitsLeavesTheWorkersSound) {
  TempDir dir;
  for (int i = 0; i < 2000; ++i) {
    dir.File("sub" + std::to_string(i % 20) + "/" + std::to_string(i), 1);
  }
  auto calls = std::make_shared<HeldCalls>();
  auto drive = Open(dir, {.threads = 4, .calls = calls});
  DirectoryId sub = Enter(*drive, 0, "SUB0");  // the workers now read the subdirectories
  drive->set_progress([&] {
    calls->Release();
    throw ProgramEnd{130, true};
  });
  uint32_t position = 0;
  DirEntry entry;
  EXPECT_THROW(drive->ReadEntry(sub, position, entry), ProgramEnd);
  drive.reset();  // the workers stop, whatever they were reading
}

// Host calls that hide mount ids, as an older kernel does.
class NoMountIdCalls : public HostCalls {
 public:
  int StatAt(int dir_fd, const char* name, int flags, unsigned mask, struct statx* out) override {
    int result = HostCalls::StatAt(dir_fd, name, flags, mask, out);
    out->stx_mask &= ~STATX_MNT_ID;
    return result;
  }
};

// Runs `check` in a child process with a mount namespace of its own (made with a user namespace
// where the test has no privilege), so that the bind mounts it makes are seen by nobody else.
// Returns false when the check fails, skips the test when no bind mount can be made here.
using Bind = std::function<bool(const std::string& from, const std::string& to)>;
void ExpectWithMounts(const std::function<bool(const Bind& bind)>& check) {
  pid_t child = fork();
  if (child == 0) {
    uid_t uid = geteuid();
    gid_t gid = getegid();
    bool own = unshare(CLONE_NEWNS) == 0;
    if (!own && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
      std::ofstream("/proc/self/setgroups") << "deny";
      std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
      std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
      own = true;
    }
    if (!own || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) _exit(77);
    auto bind = [](const std::string& from, const std::string& to) {
      return mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    _exit(check(bind) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no bind mount can be made here";
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(HostFolderDrive, AMountPointInsideIsASystemEntryNeverEntered) {
  for (bool mount_ids : {true, false}) {
    SCOPED_TRACE(mount_ids ? "by mount id" : "by the mount table");
    TempDir dir, outside;
    dir.File("own/mine", 1);
    dir.File("plain/file", 1);
    dir.Folder("same");
    dir.Folder("other");
    outside.File("secret", 1);
    ExpectWithMounts([&](const Bind& bind) {
      // A bind mount of the folder's own file system, and one of another folder.
      if (!bind((dir.path() / "own").string(), (dir.path() / "same").string()) ||
          !bind(outside.path().string(), (dir.path() / "other").string())) {
        _exit(77);
      }
      HostFolderOptions options;
      if (!mount_ids) options.calls = std::make_shared<NoMountIdCalls>();
      auto drive = OpenHostFolder(dir.path().string(), options, nullptr);
      if (drive == nullptr) return false;
      std::vector<DirEntry> root = ReadAll(*drive, 0);
      auto is = [&](const char* name, uint8_t attributes, bool enterable) {
        const DirEntry* entry = Find(root, name);
        return entry != nullptr && entry->attributes == attributes && entry->enterable == enterable;
      };
      bool shown = is("SAME", attr::kDirectory | attr::kSystem, false) &&
                   is("OTHER", attr::kDirectory | attr::kSystem, false) &&
                   is("OWN", attr::kDirectory, true) && is("PLAIN", attr::kDirectory, true);
      if (!mount_ids) return shown;
      // A directory entered before a mount came over it is read no more.
      auto rereading = OpenHostFolder(dir.path().string(), kRereading, nullptr);
      DirectoryId plain = Enter(*rereading, 0, "PLAIN");
      return shown && bind(outside.path().string(), (dir.path() / "plain").string()) &&
             Names(ReadAll(*rereading, plain)) == std::vector<std::string>{".", ".."};
    });
  }
}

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
  EXPECT_EQ(std::nullopt, drive->RealName(top, "."));
}

}  // namespace
}  // namespace pc
