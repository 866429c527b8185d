// Interrupt 21h of the emulated PC on an in-memory drive: paths and current directories,
// find first and find next, directory writes, disk space, IOCTL, vectors and critical errors.
#include "pc/kernel/dos_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pc/allocation_count.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/host/host_folder_drive.h"
#include "pc/machine.h"
#include "pc/platform_constants.h"
#include "support/fat_image.h"
#include "support/memory_drive.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::MemoryDrive;

// The tests share one segment: paths go in at offset 0000h, the DTA lies at 0400h and function 47h
// writes its answer at 0800h. The gaps of 1024 bytes keep a long path from running into the DTA,
// and a search result from running into the directory text.
constexpr uint16_t kSegment = 0x3000;
constexpr uint16_t kPathOffset = 0x0000;
constexpr uint16_t kDtaOffset = 0x0400;

// Each test gets a fresh machine with a small tree mounted and selected as C:. Several tests
// compare search results without sorting them, so the order in which entries are added here and in
// derived fixtures is part of what they expect.
class DosKernelTest : public ::testing::Test {
 protected:
  DosKernelTest() {
    auto drive = std::make_unique<MemoryDrive>();
    // The raw pointer is taken before ownership moves to the kernel in Mount, so tests can still
    // add entries and inject failures. It must not be used once that drive is no longer mounted.
    c_ = drive.get();
    c_->AddDirectory("UTIL");
    c_->AddDirectory("UTIL\\BIN");
    c_->AddDirectory("UTIL\\BIN\\OLD");
    c_->AddFile("UTIL\\BIN\\TOOL.EXE", 1234);
    c_->AddDirectory("DOS");
    c_->AddFile("README", 10);
    c_->AddFile("AUTOEXEC.BAT", 20);
    dos().Mount(kDriveC, std::move(drive));
    dos().SetCurrentDrive(kDriveC);
    // Function 1Ah sets the DTA to DS:DX. Find first and find next take no buffer address of their
    // own, so this one call decides where DtaName has to look.
    Registers r;
    r.set_ah(0x1A);
    r.ds = kSegment;
    r.dx = kDtaOffset;
    machine_.Int21(r);
  }

  DosKernel& dos() { return machine_.dos(); }

  // Calls function `ah` with `path` at DS:DX.
  Registers PathCall(uint8_t ah, const std::string& path, uint16_t cx = 0) {
    // The appended NUL counts in size(), so it is copied along with the text. Without it, a short
    // path written over a longer one would run on into the rest of the old path.
    std::string text = path + '\0';
    machine_.memory().WriteBlock(kSegment, kPathOffset,
                                 {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    Registers r;
    r.set_ah(ah);
    r.cx = cx;
    r.ds = kSegment;
    r.dx = kPathOffset;
    machine_.Int21(r);
    return r;
  }

  // The DOS error of a call, 0 for success.
  static int Error(const Registers& r) { return r.carry ? r.ax : 0; }

  // Stops at the NUL because the bytes after it may be left over from something else; the field
  // size bounds the loop if no NUL is there.
  std::string DtaName() {
    std::string name;
    for (uint16_t i = 0; i < dta::kNameSize; ++i) {
      uint8_t c = machine_.memory().Read8(kSegment, kDtaOffset + dta::kName + i);
      if (c == 0) break;
      name += static_cast<char>(c);
    }
    return name;
  }

  // Every name that find first and find next return for `pattern` and `attributes`, and the
  // error that ends the search.
  std::vector<std::string> FindAll(const std::string& pattern, uint16_t attributes,
                                   int* end_error = nullptr) {
    std::vector<std::string> names;
    Registers r = PathCall(0x4E, pattern, attributes);
    while (!r.carry) {
      names.push_back(DtaName());
      // The registers are cleared before each find next, so nothing but the DTA can carry the
      // search from one call to the next.
      r = Registers{};
      r.set_ah(0x4F);
      machine_.Int21(r);
    }
    // The loop ends only with carry set, so AX holds an error code here, even when no name was
    // found.
    if (end_error != nullptr) *end_error = r.ax;
    return names;
  }

  // Asks function 47h, whose DL counts from 1: 0 is the current drive, 1 is A:, 4 is D:. The text
  // comes back without drive letter or leading backslash, so the root reads as an empty string.
  std::string CurrentDirectory(uint8_t dl = 0) {
    Registers r;
    r.set_ah(0x47);
    r.set_dl(dl);
    r.ds = kSegment;
    r.si = 0x0800;
    machine_.Int21(r);
    EXPECT_FALSE(r.carry);
    std::string text;
    for (uint16_t i = 0; i < 64; ++i) {
      uint8_t c = machine_.memory().Read8(kSegment, 0x0800 + i);
      if (c == 0) break;
      text += static_cast<char>(c);
    }
    return text;
  }

  // Points vector 24h at a handler that answers `answer` and records each call.
  void InstallHandler(uint8_t answer) {
    // The registers are recorded before AL is overwritten with the answer, so a test sees the
    // drive number the kernel passed in AL. Installing a second handler does not clear the calls
    // recorded so far.
    FarPointer handler = machine_.InstallCallback([this, answer](Registers& r) {
      handler_calls_.push_back(r);
      r.set_al(answer);
    });
    machine_.SetVector(0x24, handler);
  }

  Machine machine_;
  MemoryDrive* c_ = nullptr;
  std::vector<Registers> handler_calls_;
};

TEST_F(DosKernelTest, ChangesDirectoryByAbsoluteRelativeAndDottedPaths) {
  struct Case {
    std::string path;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"\\UTIL\\BIN", "UTIL\\BIN"}, {"OLD", "UTIL\\BIN\\OLD"}, {"..", "UTIL\\BIN"},
      {"..\\..\\DOS", "DOS"},       {".\\..\\util", "UTIL"},   {"c:bin\\", "UTIL\\BIN"},
      {"C:/util/./bin/..", "UTIL"}, {"\\..\\..", ""},          {"C:", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(0, Error(PathCall(0x3B, c.path))) << c.path;
    EXPECT_EQ(c.expected, CurrentDirectory()) << c.path;
  }
}

TEST_F(DosKernelTest, RefusedDirectoryChangesLeaveTheDirectoryAlone) {
  // Starting in UTIL rather than the root makes a wrong reset to the root visible, and lets the
  // relative entries below get as far as BIN before they fail.
  ASSERT_EQ(0, Error(PathCall(0x3B, "\\UTIL")));
  const std::vector<std::string> refused = {
      std::string(65, ' '),  // blanks name no directory
      "",
      "MISSING",
      "BIN\\TOOL.EXE",  // a file
      "BIN\\\\OLD",
      "B*N",
      "BIN\\OLD\\" + std::string(130, 'X'),  // longer than a DOS path
      "Q:\\",                                // no such drive
      "\\A.B.C",
  };
  for (const std::string& path : refused) {
    EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x3B, path))) << path;
    EXPECT_EQ("UTIL", CurrentDirectory()) << path;
  }
}

TEST_F(DosKernelTest, DirectoryPathsStopAtDosLimit) {
  // 63 characters below the root fit "C:\" and a NUL into 67 bytes; one more does not.
  std::string path;
  // Builds AAAAAAA\BBBBBBB and so on up to GGGGGGG: seven names of seven letters and six
  // separators, 55 characters. One more separator and name make 63.
  for (int i = 0; i < 7; ++i) {
    std::string name = std::string(7, static_cast<char>('A' + i));
    c_->AddDirectory(path.empty() ? name : path + "\\" + name);
    path = path.empty() ? name : path + "\\" + name;
  }
  c_->AddDirectory(path + "\\ABCDEFG");  // 7 * 8 + 7 = 63 characters
  // X really exists on the drive, so the refusal below comes from the length of the path, 63 + 2 =
  // 65 characters, and not from a missing directory.
  c_->AddDirectory(path + "\\ABCDEFG\\X");
  EXPECT_EQ(0, Error(PathCall(0x3B, "\\" + path + "\\ABCDEFG")));
  EXPECT_EQ(63u, CurrentDirectory().size());
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x3B, "X")));
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x39, "Y")));
}

// The host's way from a DOS path to the directory: the ids along it, whatever is current, and
// no critical error put to a handler.
TEST_F(DosKernelTest, ResolvesADirectoryToTheIdsAlongItsPath) {
  // With DOS current, resolving "util\BIN" shows that the path is taken from the root and that the
  // current directory plays no part.
  ASSERT_EQ(0, Error(PathCall(0x3B, "\\DOS")));
  EXPECT_EQ((std::vector<DirectoryId>{c_->Root(), c_->IdOf("UTIL"), c_->IdOf("UTIL\\BIN")}),
            dos().ResolveDirectory(kDriveC, "util\\BIN"));
  EXPECT_EQ(std::vector<DirectoryId>{c_->Root()}, dos().ResolveDirectory(kDriveC, ""));
  // An empty list means failure; success has at least the root's id in it. Dotted parts are
  // refused here, although function 3Bh accepts them.
  for (const char* missing : {"MISSING", "UTIL\\BIN\\TOOL.EXE", "UTIL\\..", "B*N"}) {
    EXPECT_TRUE(dos().ResolveDirectory(kDriveC, missing).empty()) << missing;
  }
  EXPECT_TRUE(dos().ResolveDirectory(kDriveA + 5, "UTIL").empty());
  InstallHandler(critical_answer::kFail);
  // The failing directory lies on the way to BIN, so resolving has to read it. The result is just
  // an empty list, and the installed handler must not hear of it.
  c_->FailDirectory("UTIL", DriveStatus::Critical(critical_error::kDataError));
  EXPECT_TRUE(dos().ResolveDirectory(kDriveC, "UTIL\\BIN").empty());
  EXPECT_TRUE(handler_calls_.empty());
  EXPECT_EQ("DOS", CurrentDirectory());
}

TEST_F(DosKernelTest, EachDriveKeepsItsOwnCurrentDirectory) {
  auto d = std::make_unique<MemoryDrive>();
  d->AddDirectory("GAMES");
  dos().Mount(kDriveD, std::move(d));
  // A drive letter without a backslash is relative to that drive's own directory. The call moves
  // D: to GAMES but leaves C: selected, so the next path, "DOS", applies to C:.
  EXPECT_EQ(0, Error(PathCall(0x3B, "D:GAMES")));
  EXPECT_EQ(0, Error(PathCall(0x3B, "DOS")));
  EXPECT_EQ("DOS", CurrentDirectory());
  EXPECT_EQ("GAMES", CurrentDirectory(4));
  EXPECT_EQ("", CurrentDirectory(1));
  EXPECT_EQ(kDriveC, dos().current_drive());

  Registers r;
  r.set_ah(0x47);
  r.set_dl(5);  // E: has no drive
  r.ds = kSegment;
  r.si = 0x0800;
  machine_.Int21(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(dos_error::kInvalidDrive, r.ax);
}

TEST_F(DosKernelTest, SelectDriveChangesOnlyToDrivesThatExist) {
  // Function 0Eh counts drives from 0, unlike 47h. It returns 26 in AL with carry clear even for a
  // drive that isn't there, so only asking 19h afterwards shows whether the selection took effect.
  auto select = [&](uint8_t drive) {
    Registers r;
    r.set_ah(0x0E);
    r.set_dl(drive);
    machine_.Int21(r);
    EXPECT_EQ(26, r.al());
    EXPECT_FALSE(r.carry);
    r = Registers{};
    r.set_ah(0x19);
    machine_.Int21(r);
    return r.al();
  };
  EXPECT_EQ(kDriveC, select(1));   // B: has no drive
  EXPECT_EQ(kDriveC, select(30));  // past Z:
  EXPECT_EQ(kDriveA, select(0));   // the empty floppy is there
  // Selecting the empty floppy must not touch the disk, so neither an installed handler nor the
  // default one may have been called.
  EXPECT_EQ(0, handler_calls_.size() + dos().default_handler_prompts());
}

// Adds one root entry for each attribute case to the base tree. SECRET is both a directory and
// hidden, so a search has to ask for both bits to see it.
class FindTest : public DosKernelTest {
 protected:
  FindTest() {
    c_->AddFile("RO.TXT", 1, attr::kReadOnly);
    c_->AddFile("HIDDEN.SYS", 2, attr::kHidden);
    c_->AddFile("SYSTEM.SYS", 3, attr::kSystem);
    c_->AddFile("NOARCH.TXT", 4, 0);
    c_->AddDirectory("SECRET", attr::kHidden);
    c_->AddLabel("VOLUME");
  }
};

TEST_F(FindTest, SearchAttributeDecidesWhichEntriesAreReturned) {
  struct Case {
    uint16_t attributes;
    std::vector<std::string> names;
  };
  const std::vector<std::string> plain = {"README", "AUTOEXEC.BAT", "RO.TXT", "NOARCH.TXT"};
  // Both the expected and the found names are sorted, so this test checks only which entries come
  // back. Hidden, system and directory bits add entries to the plain files; read-only and archive
  // bits neither add nor remove any.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> names = plain;
    names.insert(names.end(), extra.begin(), extra.end());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<Case> cases = {
      {0x00, with({})},
      {attr::kReadOnly | attr::kArchive, with({})},
      {attr::kHidden, with({"HIDDEN.SYS"})},
      {attr::kSystem, with({"SYSTEM.SYS"})},
      {attr::kDirectory, with({"UTIL", "DOS"})},
      {attr::kDirectory | attr::kHidden, with({"UTIL", "DOS", "HIDDEN.SYS", "SECRET"})},
      {attr::kVolumeLabel, {"VOLUME"}},
      {attr::kVolumeLabel | attr::kArchive, with({})},  // labels only for exactly 08h
  };
  for (const Case& c : cases) {
    std::vector<std::string> found = FindAll("C:\\*.*", c.attributes);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(c.names, found) << "attribute " << c.attributes;
  }
}

TEST_F(FindTest, ReportsTheEntryInTheDta) {
  // The size has four different bytes, so swapped halves would show: the DTA keeps the low word
  // 5678h first and the high word 1234h two bytes later. The search attribute is 0, yet the
  // read-only file is found.
  c_->AddFile("UTIL\\STAMP.DAT", 0x12345678, attr::kArchive | attr::kReadOnly, 0xBF7D, 0x14E4);
  ASSERT_EQ(0, Error(PathCall(0x4E, "c:\\util\\stamp.dat", 0)));
  Memory& m = machine_.memory();
  EXPECT_EQ(attr::kArchive | attr::kReadOnly, m.Read8(kSegment, kDtaOffset + dta::kAttribute));
  EXPECT_EQ(0xBF7D, m.Read16(kSegment, kDtaOffset + dta::kTime));
  EXPECT_EQ(0x14E4, m.Read16(kSegment, kDtaOffset + dta::kDate));
  EXPECT_EQ(0x5678, m.Read16(kSegment, kDtaOffset + dta::kFileSize));
  EXPECT_EQ(0x1234, m.Read16(kSegment, kDtaOffset + dta::kFileSize + 2));
  EXPECT_EQ("STAMP.DAT", DtaName());
  EXPECT_EQ(3, m.Read8(kSegment, kDtaOffset + dta::kDrive));  // C:
}

TEST_F(FindTest, NameFieldKeepsWhatFollowsItsNul) {
  // Filling the field first makes stray writes visible. "DOS" takes bytes 0 to 2 and its NUL byte
  // 3, so byte 4 must still be 'Z'; clearing or padding the whole field would fail here.
  for (uint16_t i = 0; i < dta::kNameSize; ++i) {
    machine_.memory().Write8(kSegment, kDtaOffset + dta::kName + i, 'Z');
  }
  ASSERT_EQ(0, Error(PathCall(0x4E, "DOS", attr::kDirectory)));
  EXPECT_EQ("DOS", DtaName());
  EXPECT_EQ('Z', machine_.memory().Read8(kSegment, kDtaOffset + dta::kName + 4));
}

TEST_F(FindTest, WildcardsMatchOnTheNameTemplate) {
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {"*.TXT", {"RO.TXT", "NOARCH.TXT"}},
      {"*", {"README"}},  // no extension only
      {"*.", {"README"}},
      {"?O.*", {"RO.TXT"}},
      {"R?????", {"README"}},
      {"RE*.*", {"README"}},
      {"????????.???", {"README", "AUTOEXEC.BAT", "RO.TXT", "NOARCH.TXT"}},
      {"autoexec.bat", {"AUTOEXEC.BAT"}},
      {"AUTOEXECUTE.BATCH", {"AUTOEXEC.BAT"}},  // DOS cuts long names to 8.3
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.names, FindAll(c.pattern, 0)) << c.pattern;
  }
}

TEST_F(FindTest, DotEntriesAppearOnlyInSubdirectories) {
  // The list isn't sorted, so the dot entries also have to come before the real ones.
  EXPECT_EQ((std::vector<std::string>{".", "..", "BIN"}),
            FindAll("C:\\UTIL\\*.*", attr::kDirectory));
  std::vector<std::string> root = FindAll("C:\\*.*", attr::kDirectory);
  EXPECT_EQ(0, std::count(root.begin(), root.end(), "."));
  EXPECT_EQ(0, std::count(root.begin(), root.end(), ".."));
}

TEST_F(FindTest, EndsWithNoMoreFilesAndFailsOnMissingPaths) {
  int end = 0;
  EXPECT_TRUE(FindAll("C:\\*.XYZ", 0, &end).empty());
  EXPECT_EQ(dos_error::kNoMoreFiles, end);
  FindAll("C:\\*.TXT", 0, &end);
  EXPECT_EQ(dos_error::kNoMoreFiles, end);
  // A bad directory or drive gives path not found, while an invalid character in the last part, as
  // in "A+B", gives file not found. Both differ from the no more files of a valid pattern without
  // a match.
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x4E, "C:\\NOWHERE\\*.*")));
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x4E, "Q:\\*.*")));
  EXPECT_EQ(dos_error::kFileNotFound, Error(PathCall(0x4E, "C:\\A+B")));

  // After a failed find first, find next fails too, even where a search stood before.
  ASSERT_EQ(0, Error(PathCall(0x4E, "C:\\*.*")));
  ASSERT_NE(0, Error(PathCall(0x4E, "C:\\*.XYZ")));
  Registers next;
  next.set_ah(0x4F);
  machine_.Int21(next);
  EXPECT_EQ(dos_error::kNoMoreFiles, Error(next));
}

TEST_F(FindTest, RelativePatternsFollowTheCurrentDirectory) {
  ASSERT_EQ(0, Error(PathCall(0x3B, "UTIL\\BIN")));
  EXPECT_EQ((std::vector<std::string>{"TOOL.EXE"}), FindAll("*.*", 0));
  EXPECT_EQ((std::vector<std::string>{"RO.TXT", "NOARCH.TXT"}), FindAll("..\\..\\*.TXT", 0));
  // "C:." names the current directory itself, so the search returns its own entry, BIN, rather
  // than the contents of UTIL\BIN.
  EXPECT_EQ((std::vector<std::string>{"BIN"}), FindAll("C:.", attr::kDirectory));
}

TEST_F(FindTest, FindNextResumesFromTheDtaBytesAlone) {
  // This finds RO.TXT and leaves the position after it in the DTA. The search in between
  // overwrites those bytes, so NOARCH.TXT can only follow if the restored bytes hold the whole
  // state of the search.
  ASSERT_EQ(0, Error(PathCall(0x4E, "C:\\*.TXT")));
  std::vector<uint8_t> saved(dta::kSize);
  machine_.memory().ReadBlock(kSegment, kDtaOffset, saved);
  // Another search in between, then the saved bytes put back.
  ASSERT_EQ(0, Error(PathCall(0x4E, "C:\\UTIL\\BIN\\*.*")));
  machine_.memory().WriteBlock(kSegment, kDtaOffset, saved);
  Registers next;
  next.set_ah(0x4F);
  machine_.Int21(next);
  ASSERT_EQ(0, Error(next));
  EXPECT_EQ("NOARCH.TXT", DtaName());
}

TEST_F(FindTest, TheDtaServesWhereverItLies) {
  const std::vector<std::string> expected = FindAll("C:\\*.*", attr::kDirectory);
  // Four plain files plus UTIL and DOS. Fixing the count keeps the comparisons below from passing
  // on two empty lists.
  ASSERT_EQ(6u, expected.size());
  // Where the DTA lies: its offset wrapping within its segment, or in text video memory.
  for (FarPointer dta : {FarPointer{0x2FFF, 0xFFE8}, FarPointer{0xB800, 0x0100}}) {
    Registers r;
    r.set_ah(0x1A);
    r.ds = dta.segment;
    r.dx = dta.offset;
    machine_.Int21(r);
    std::vector<std::string> names;
    // The loop has no step expression; its body replaces the call with the next find next, and the
    // carry flag of that one ends it.
    for (Registers call = PathCall(0x4E, "C:\\*.*", attr::kDirectory); !call.carry;) {
      std::string name;
      for (uint16_t i = 0; i < dta::kNameSize; ++i) {
        uint8_t c = machine_.memory().Read8(dta.segment,
                                            static_cast<uint16_t>(dta.offset + dta::kName + i));
        if (c == 0) break;
        name += static_cast<char>(c);
      }
      names.push_back(name);
      call = Registers{};
      call.set_ah(0x4F);
      machine_.Int21(call);
    }
    EXPECT_EQ(expected, names) << dta.segment << ":" << dta.offset;
  }
}

// Find next over a directory the drive has read already allocates nothing, on either drive.
TEST(FindNext, AllocatesNothing) {
  testing_support::TempDir dir;
  std::vector<std::string> names;
  // Every third file gets a long name with spaces, 100 of the 300, so the drives must also supply
  // short names for the search without allocating.
  for (int i = 0; i < 300; ++i) {
    names.push_back(i % 3 == 0 ? "A long file name " + std::to_string(i) + ".text"
                               : "FILE" + std::to_string(i) + ".TXT");
    dir.File("folder/sub/" + names.back(), static_cast<size_t>(i));
  }
  testing_support::FatImage image =
      testing_support::FatImage::Make(dir.path().string(), testing_support::FatKind::kFat16);
  image.Mkdir("SUB");
  image.CopyMany("SUB", names, 1);
  std::string error;
  std::unique_ptr<Drive> drives[] = {OpenHostFolder((dir.path() / "folder").string(), {}, &error),
                                     OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error)};
  for (std::unique_ptr<Drive>& drive : drives) {
    ASSERT_NE(nullptr, drive) << error;
    Machine machine;
    machine.dos().Mount(kDriveC, std::move(drive));
    machine.dos().SetCurrentDrive(kDriveC);
    const std::string pattern = std::string("C:\\SUB\\*.*") + '\0';
    // The 12 bytes are the 10 characters of the pattern, the NUL appended to it and the string's
    // own terminator.
    machine.memory().WriteBlock(kSegment, kPathOffset,
                                {reinterpret_cast<const uint8_t*>(pattern.data()), 12});
    Registers first;
    first.set_ah(0x4E);
    first.ds = kSegment;
    first.dx = kPathOffset;
    machine.Int21(first);
    ASSERT_FALSE(first.carry);
    int found = 1;
    // Counting starts after find first, which may allocate while the drive reads the directory.
    // The final find next, which reports the end, is still counted.
    testing_support::AllocationCount count;
    for (;;) {
      Registers next;
      next.set_ah(0x4F);
      machine.Int21(next);
      if (next.carry) break;
      ++found;
    }
    EXPECT_EQ(300, found);
    EXPECT_EQ(0u, count.allocations());
  }
}

// A drive whose positions use the high half of the 32-bit position: entry n lies at
// n * 10000h + 7.
class FarPositionDrive : public MemoryDrive {
 public:
  // Unpacks the entry number from the high half, lets the base class advance it, and packs it
  // again with 7 below. If the number goes from 0 to 1, the position becomes 10007h. A kernel that
  // saved only the low 16 bits would come back with 7, which unpacks to 0, and find the first
  // entry again and again.
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override {
    uint32_t inner = position == 0 ? 0 : (position >> 16);
    DriveStatus status = MemoryDrive::ReadEntry(dir, inner, entry);
    position = (inner << 16) | 7;
    return status;
  }
};

TEST_F(DosKernelTest, FindNextKeepsTheHighHalfOfThePosition) {
  auto drive = std::make_unique<FarPositionDrive>();
  for (const char* name : {"ONE", "TWO", "THREE"}) drive->AddFile(name);
  dos().Mount(kDriveD, std::move(drive));
  EXPECT_EQ((std::vector<std::string>{"ONE", "TWO", "THREE"}), FindAll("D:\\*.*", 0));
}

TEST_F(DosKernelTest, MakesAndRemovesDirectories) {
  EXPECT_EQ(0, Error(PathCall(0x39, "\\UTIL\\new")));
  EXPECT_TRUE(c_->Exists("UTIL\\NEW"));
  EXPECT_EQ(dos_error::kAccessDenied, Error(PathCall(0x39, "UTIL\\NEW")));  // exists
  EXPECT_EQ(dos_error::kAccessDenied, Error(PathCall(0x39, "README")));     // a file there
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x39, "NOWHERE\\NEW")));
  // An invalid character counts as a bad path, not as a refused write, so the code differs from
  // the two access denied cases above.
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x39, "BAD|NAME")));

  EXPECT_EQ(dos_error::kAccessDenied, Error(PathCall(0x3A, "UTIL\\BIN")));  // not empty
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x3A, "UTIL\\GONE")));
  EXPECT_EQ(0, Error(PathCall(0x3A, "UTIL\\NEW")));
  EXPECT_FALSE(c_->Exists("UTIL\\NEW"));
}

TEST_F(DosKernelTest, RemovingTheCurrentDirectoryIsRefused) {
  ASSERT_EQ(0, Error(PathCall(0x3B, "\\UTIL\\BIN\\OLD")));
  EXPECT_EQ(dos_error::kCurrentDirectory, Error(PathCall(0x3A, "\\UTIL\\BIN\\OLD")));
  EXPECT_EQ(dos_error::kCurrentDirectory, Error(PathCall(0x3A, ".")));
  EXPECT_TRUE(c_->Exists("UTIL\\BIN\\OLD"));
  // Another drive's current directory is not in the way.
  ASSERT_EQ(0, Error(PathCall(0x3B, "\\")));
  // The change to the root has freed OLD: the same directory that was refused while current can
  // now be removed.
  EXPECT_EQ(0, Error(PathCall(0x3A, "UTIL\\BIN\\OLD")));
}

TEST_F(DosKernelTest, WritesTheDriveRefusesFailWithItsError) {
  // A plain error status goes to the caller as it is, while a critical one would go through vector
  // 24h. DOS is empty and not current, so only this status can stop its removal.
  c_->set_write_status(DriveStatus::Error(dos_error::kAccessDenied));
  EXPECT_EQ(dos_error::kAccessDenied, Error(PathCall(0x39, "NEW")));
  EXPECT_EQ(dos_error::kAccessDenied, Error(PathCall(0x3A, "DOS")));
  EXPECT_FALSE(c_->Exists("NEW"));
}

TEST_F(DosKernelTest, FreeSpaceReportsTheDriveFigures) {
  // The figures are sectors per cluster, bytes per sector, free clusters and total clusters, which
  // function 36h returns in AX, CX, BX and DX. All four differ, so mixed-up registers would show.
  c_->set_space({4, 512, 10000, 40000});
  Registers r;
  r.set_ah(0x36);
  r.set_dl(0);
  machine_.Int21(r);
  EXPECT_EQ(4, r.ax);
  EXPECT_EQ(10000, r.bx);
  EXPECT_EQ(512, r.cx);
  EXPECT_EQ(40000, r.dx);
  for (uint8_t invalid : {2, 4, 27}) {  // B:, D:, past Z:
    r = Registers{};
    r.set_ah(0x36);
    r.set_dl(invalid);
    machine_.Int21(r);
    // Function 36h reports an invalid drive only through FFFFh in AX and leaves carry clear, so a
    // caller that tests carry alone would miss it.
    EXPECT_EQ(0xFFFF, r.ax);
    EXPECT_FALSE(r.carry);
  }
}

TEST_F(DosKernelTest, IoctlReportsRemovableAndRemote) {
  // BL counts from 1, with 0 for the current drive. Function 4408h answers in AX, 0 for removable
  // and 1 for fixed; 4409h sets bit 12 of DX, 1000h, for a remote drive.
  auto query = [&](uint16_t ax, uint8_t drive) {
    Registers r;
    r.ax = ax;
    r.set_bl(drive);
    machine_.Int21(r);
    return r;
  };
  EXPECT_EQ(1, query(0x4408, 0).ax);  // C: fixed
  EXPECT_EQ(0, query(0x4408, 1).ax);  // A: removable
  EXPECT_EQ(0, query(0x4409, 3).dx & 0x1000);
  c_->set_remote(true);
  EXPECT_EQ(0x1000, query(0x4409, 0).dx & 0x1000);
  Registers invalid = query(0x4408, 2);
  EXPECT_TRUE(invalid.carry);
  EXPECT_EQ(dos_error::kInvalidDrive, invalid.ax);
  EXPECT_TRUE(query(0x4409, 26 + 1).carry);
}

TEST(DosKernelVersionTest, ReportsTheConfiguredVersion) {
  MachineConfig config;
  config.dos_major = 3;
  config.dos_minor = 0;
  Machine machine(config);
  Registers r;
  r.set_ah(0x30);
  machine.Int21(r);
  EXPECT_EQ(3, r.al());
  EXPECT_EQ(0, r.ah());
  // The remote query came with 3.10; the removable query is there.
  r = Registers{};
  r.ax = 0x4409;
  machine.Int21(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(dos_error::kInvalidFunction, r.ax);
  r = Registers{};
  r.ax = 0x4408;
  r.set_bl(1);
  machine.Int21(r);
  EXPECT_FALSE(r.carry);
  // The version can change on a running machine, and function 30h reports the new one at its next
  // call, major in AL and minor in AH.
  machine.dos().SetVersion(6, 22);
  r = Registers{};
  r.set_ah(0x30);
  machine.Int21(r);
  EXPECT_EQ(6, r.al());
  EXPECT_EQ(22, r.ah());
}

TEST_F(DosKernelTest, VectorsAreReadAndSetThroughTheTable) {
  Registers r;
  // AH holds the function and AL the vector number, so 3524h reads vector 24h into ES:BX and 2524h
  // sets it from DS:DX.
  r.ax = 0x3524;
  machine_.Int21(r);
  EXPECT_EQ(kDefaultCriticalHandler, (FarPointer{r.es, r.bx}));
  r = Registers{};
  r.ax = 0x2524;
  r.ds = 0x1234;
  r.dx = 0x5678;
  machine_.Int21(r);
  EXPECT_EQ((FarPointer{0x1234, 0x5678}), machine_.Vector(0x24));
}

TEST_F(DosKernelTest, EmptyFloppyFailsThroughTheDefaultHandler) {
  // The default handler lets the call fail, so the caller sees the Int 24h failure code instead of
  // path not found. Each failed call adds exactly one prompt.
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x3B, "A:\\")));
  EXPECT_EQ(1, dos().default_handler_prompts());
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x4E, "A:\\*.*")));
  EXPECT_EQ(2, dos().default_handler_prompts());
  // The current directory of A: is known without the disk.
  EXPECT_EQ("", CurrentDirectory(1));
  EXPECT_EQ(2, dos().default_handler_prompts());
}

TEST_F(DosKernelTest, CriticalErrorReachesTheHandlerWithDriveAndCode) {
  InstallHandler(critical_answer::kFail);
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x39, "A:\\NEW")));
  ASSERT_EQ(1u, handler_calls_.size());
  EXPECT_EQ(0, handler_calls_[0].ah() & 0x80);  // a disk error
  // AL carries the drive counted from 0, and the low byte of DI the error code; only that byte is
  // compared.
  EXPECT_EQ(kDriveA, handler_calls_[0].al());
  EXPECT_EQ(critical_error::kDriveNotReady, handler_calls_[0].di & 0xFF);
  EXPECT_EQ(0, dos().default_handler_prompts());

  Registers space;
  space.set_ah(0x36);
  space.set_dl(1);
  machine_.Int21(space);
  // Function 36h has no error code to return, so a failed critical error looks like an invalid
  // drive, FFFFh in AX. The second recorded call shows that the handler was asked.
  EXPECT_EQ(0xFFFF, space.ax);
  EXPECT_EQ(2u, handler_calls_.size());
}

TEST_F(DosKernelTest, WriteProtectIsRaisedAsAWrite) {
  c_->set_write_status(DriveStatus::Critical(critical_error::kWriteProtect));
  InstallHandler(critical_answer::kFail);
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x39, "NEW")));
  ASSERT_EQ(1u, handler_calls_.size());
  // Bit 0 of AH tells the handler that a write failed, not a read.
  EXPECT_EQ(1, handler_calls_[0].ah() & 0x01);
  EXPECT_EQ(kDriveC, handler_calls_[0].al());
  EXPECT_EQ(critical_error::kWriteProtect, handler_calls_[0].di & 0xFF);
}

TEST_F(DosKernelTest, RetryIsBoundedAndIgnoreCarriesOn) {
  InstallHandler(critical_answer::kRetry);
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x3B, "A:\\")));
  // The handler answers retry every time, so only a limit in the kernel can end the call. The test
  // accepts 2 to 9 calls, after which the error counts as failed.
  EXPECT_GT(handler_calls_.size(), 1u);
  EXPECT_LT(handler_calls_.size(), 10u);

  c_->set_write_status(DriveStatus::Critical(critical_error::kWriteProtect));
  InstallHandler(critical_answer::kIgnore);
  EXPECT_EQ(0, Error(PathCall(0x39, "NEW")));  // as if written
  EXPECT_EQ(0, Error(PathCall(0x3B, "A:\\")));
}

TEST_F(DosKernelTest, AbortEndsTheProgram) {
  InstallHandler(critical_answer::kAbort);
  // The call has to be made inside Run, because abort ends the running program and Run then
  // returns the exit code.
  int exit_code = machine_.Run([&](Machine&) { PathCall(0x3B, "A:\\"); });
  EXPECT_EQ(kCriticalAbortExitCode, exit_code);
}

TEST_F(DosKernelTest, ReadErrorsOfADriveAreCriticalErrors) {
  ASSERT_EQ(0, Error(PathCall(0x3B, "\\UTIL")));
  // Set only after the change to UTIL, which has to read the drive itself. The current directory
  // can still be queried below while reads fail, so function 47h answers without the drive.
  c_->set_read_status(DriveStatus::Critical(critical_error::kDataError));
  InstallHandler(critical_answer::kFail);
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x4E, "*.*")));
  EXPECT_EQ(dos_error::kFailOnInt24, Error(PathCall(0x3B, "BIN")));
  EXPECT_EQ("UTIL", CurrentDirectory());
  ASSERT_FALSE(handler_calls_.empty());
  EXPECT_EQ(critical_error::kDataError, handler_calls_.back().di & 0xFF);
}

TEST_F(DosKernelTest, ForeignDirectoriesAreListedButNotEntered) {
  c_->AddForeignDirectory("MOUNT");
  // The search asks for the directory and system bits together and gets the entry, but function
  // 3Bh treats the same name as a path that doesn't exist.
  EXPECT_EQ((std::vector<std::string>{"MOUNT"}),
            FindAll("MOUNT", attr::kDirectory | attr::kSystem));
  EXPECT_EQ(dos_error::kPathNotFound, Error(PathCall(0x3B, "MOUNT")));
}

TEST_F(DosKernelTest, UnknownFunctionsFail) {
  Registers r;
  r.set_ah(0x99);
  machine_.Int21(r);
  EXPECT_TRUE(r.carry);
  EXPECT_EQ(dos_error::kInvalidFunction, r.ax);
}

}  // namespace
}  // namespace pc
