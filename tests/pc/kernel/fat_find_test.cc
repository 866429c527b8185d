// Find first and find next over a FAT image, which the kernel serves from the entries the
// drive holds decoded, answer call for call as they do when the drive is read entry by entry:
// the same registers, the same bytes in and around the DTA, the same critical errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/machine.h"
#include "pc/platform_constants.h"
#include "support/fat_image.h"
#include "support/faulty_disk.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::TempDir;

constexpr uint16_t kSegment = 0x3000;
constexpr uint16_t kPathOffset = 0x0000;
constexpr uint16_t kDtaOffset = 0x0400;
// The DTA and the bytes after it, where a find must write nothing.
constexpr size_t kWatched = dta::kSize + 16;

/// A drive that hides the entries the one it wraps holds, so that every find reads it entry
/// by entry.
class EntryByEntry : public Drive {
 public:
  explicit EntryByEntry(std::unique_ptr<Drive> inner) : inner_(std::move(inner)) {}

  DirectoryId Root() const override { return inner_->Root(); }
  DriveStatus ReadEntry(DirectoryId dir, uint32_t& position, DirEntry& entry) override {
    return inner_->ReadEntry(dir, position, entry);
  }
  DriveStatus FindEntry(DirectoryId dir, const NameTemplate& name_template,
                        DirEntry& entry) override {
    return inner_->FindEntry(dir, name_template, entry);
  }
  DriveStatus MakeDirectory(DirectoryId parent, const std::string& name) override {
    return inner_->MakeDirectory(parent, name);
  }
  DriveStatus RemoveDirectory(DirectoryId parent, const std::string& name) override {
    return inner_->RemoveDirectory(parent, name);
  }
  DriveStatus FreeSpace(DiskSpace& space) override { return inner_->FreeSpace(space); }

 private:
  std::unique_ptr<Drive> inner_;
};

/// One PC with the drive in C:, its DTA at kSegment:kDtaOffset filled with a marker byte, and
/// a critical-error handler that answers `answer` and records what it was asked.
class Pc {
 public:
  Pc(std::unique_ptr<Drive> drive, uint8_t answer) {
    EXPECT_NE(nullptr, drive);
    machine_.dos().Mount(kDriveC, std::move(drive));
    machine_.dos().SetCurrentDrive(kDriveC);
    std::vector<uint8_t> fill(kWatched, 'Z');
    machine_.memory().WriteBlock(kSegment, kDtaOffset, fill);
    Registers r;
    r.set_ah(0x1A);
    r.ds = kSegment;
    r.dx = kDtaOffset;
    machine_.Int21(r);
    machine_.SetVector(0x24, machine_.InstallCallback([this, answer](Registers& call) {
      asked_.push_back(call.ax << 8 | call.di);
      call.set_al(answer);
    }));
  }

  Registers FindFirst(const std::string& pattern, uint16_t attributes) {
    std::string text = pattern + '\0';
    machine_.memory().WriteBlock(kSegment, kPathOffset,
                                 {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    Registers r;
    r.set_ah(0x4E);
    r.cx = attributes;
    r.ds = kSegment;
    r.dx = kPathOffset;
    machine_.Int21(r);
    return r;
  }
  Registers FindNext() {
    Registers r;
    r.set_ah(0x4F);
    machine_.Int21(r);
    return r;
  }
  // Any other call: function 19h, the current drive.
  void OtherCall() {
    Registers r;
    r.set_ah(0x19);
    machine_.Int21(r);
  }

  std::vector<uint8_t> Watched() const {
    std::vector<uint8_t> bytes(kWatched);
    machine_.memory().ReadBlock(kSegment, kDtaOffset, bytes);
    return bytes;
  }
  void Restore(const std::vector<uint8_t>& bytes) {
    machine_.memory().WriteBlock(kSegment, kDtaOffset, bytes);
  }
  const std::vector<uint32_t>& asked() const { return asked_; }

 private:
  Machine machine_;
  std::vector<uint32_t> asked_;
};

/// The same image served both ways.
struct Pair {
  Pc held;
  Pc read;

  // Both answered the same way; `what` says which call.
  void Same(const Registers& a, const Registers& b, const std::string& what) const {
    EXPECT_EQ(b.carry, a.carry) << what;
    EXPECT_EQ(b.ax, a.ax) << what;
    EXPECT_EQ(read.Watched(), held.Watched()) << what;
    EXPECT_EQ(read.asked(), held.asked()) << what;
  }

  // A whole search, and two find nexts past its end; the number of entries found.
  int Search(const std::string& pattern, uint16_t attributes) {
    const std::string what = pattern + " attribute " + std::to_string(attributes);
    Registers a = held.FindFirst(pattern, attributes), b = read.FindFirst(pattern, attributes);
    Same(a, b, what + " first");
    int found = 0, past = 0;
    while (past < 2 && found < 1000) {
      if (a.carry) ++past;
      if (!a.carry) ++found;
      a = held.FindNext();
      b = read.FindNext();
      Same(a, b, what + " next " + std::to_string(found));
    }
    return found;
  }
};

std::unique_ptr<Drive> Open(const std::string& path) {
  std::string error;
  std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(path, &error), {}, &error);
  EXPECT_NE(nullptr, drive) << error;
  return drive;
}

// A volume with a label, directories, long names, deleted entries, every attribute, and a
// stray entry in the root after its end marker.
FatImage Filled(const std::string& dir, FatKind kind) {
  FatImage image = FatImage::Make(dir, kind);
  image.Label("VOLUME");
  image.Mkdir("SUB");
  image.Mkdir("SUB/DEEP");
  image.Copy("README.TXT", 12);
  image.Copy("GONE.TXT", 1);
  image.Copy("A long file name.text", 3);
  image.Copy("RO.DAT", 4);
  image.Copy("HIDDEN.SYS", 5);
  image.Copy("SYSTEM.BIN", 6);
  image.Copy("NOEXT", 7);
  image.Copy("SUB/INNER.TXT", 8);
  image.Copy("SUB/Mixed Case Name.doc", 9);
  image.Copy("SUB/LATER.TXT", 10);
  image.Delete("GONE.TXT");
  image.Delete("SUB/INNER.TXT");
  image.Attrib("RO.DAT", "+r");
  image.Attrib("HIDDEN.SYS", "+h");
  image.Attrib("SYSTEM.BIN", "+s -a");
  image.Attrib("SUB/DEEP", "+h");
  return image;
}

TEST(FatFind, SearchesAnswerAsEntryByEntry) {
  for (FatKind kind : {FatKind::kFloppy12, FatKind::kFat16, FatKind::kFat32}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempDir dir;
    FatImage image = Filled(dir.path().string(), kind);
    if (kind == FatKind::kFat16) {
      // A stray entry well after the root's end marker, which only a position past the
      // marker reads.
      std::string boot = image.Read(0, 512);
      auto u16 = [&](size_t at) -> uint32_t {
        return static_cast<uint8_t>(boot[at]) | static_cast<uint8_t>(boot[at + 1]) << 8;
      };
      uint64_t root =
          (u16(0x0E) + uint64_t{static_cast<uint8_t>(boot[0x10])} * u16(0x16)) * u16(0x0B);
      image.Patch(root + 40 * 32, std::string("STRAY   BIN\x20", 12) + std::string(20, '\0'));
    }
    Pair pcs{Pc(Open(image.path()), critical_answer::kFail),
             Pc(std::make_unique<EntryByEntry>(Open(image.path())), critical_answer::kFail)};
    struct Case {
      const char* pattern;
      uint16_t attributes;
    };
    for (const Case& c :
         {Case{"C:\\*.*", 0x00}, Case{"C:\\*.*", attr::kHidden},
          Case{"C:\\*.*", attr::kSystem | attr::kHidden}, Case{"C:\\*.*", attr::kDirectory},
          Case{"C:\\*.*", attr::kVolumeLabel}, Case{"C:\\*.*", 0x3F},
          Case{"C:\\SUB\\*.*", attr::kDirectory}, Case{"C:\\SUB\\*.*", 0x16},
          Case{"C:\\*.TXT", 0x00}, Case{"C:\\?E*.*", 0x06}, Case{"C:\\*", 0x00},
          Case{"C:\\ALONGF~1.TEX", 0x00}, Case{"C:\\SUB\\MIXEDC~1.DOC", 0x00},
          Case{"C:\\SUB\\.", attr::kDirectory}, Case{"C:\\SUB\\DEEP\\*.*", attr::kDirectory},
          Case{"C:\\NONE.*", 0}}) {
      pcs.Search(c.pattern, c.attributes);
    }
    EXPECT_EQ(7, pcs.Search("C:\\*.*", 0x3F));  // the root's files and SUB
    // The drive does hold what the kernel read.
    std::unique_ptr<Drive> drive = Open(image.path());
    EXPECT_FALSE(drive->HeldEntries(drive->Root()).empty());
  }
}

// Searches put aside and taken up again, in another order than they were made, go on where
// each stood.
TEST(FatFind, SavedSearchesGoOnWhereTheyStood) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  image.Mkdir("SUB");
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) names.push_back("FILE" + std::to_string(i) + ".TXT");
  image.CopyMany("SUB", names, 1);
  image.CopyMany("", names, 1);
  Pair pcs{Pc(Open(image.path()), critical_answer::kFail),
           Pc(std::make_unique<EntryByEntry>(Open(image.path())), critical_answer::kFail)};
  std::vector<std::vector<uint8_t>> saved[2];
  for (const char* pattern : {"C:\\*.*", "C:\\SUB\\*.*", "C:\\SUB\\FILE1*.*"}) {
    pcs.Same(pcs.held.FindFirst(pattern, 0x10), pcs.read.FindFirst(pattern, 0x10), pattern);
    saved[0].push_back(pcs.held.Watched());
    saved[1].push_back(pcs.read.Watched());
  }
  for (int step = 0; step < 60; ++step) {
    size_t which = (step * 7) % 3;
    pcs.held.Restore(saved[0][which]);
    pcs.read.Restore(saved[1][which]);
    pcs.Same(pcs.held.FindNext(), pcs.read.FindNext(), "step " + std::to_string(step));
    saved[0][which] = pcs.held.Watched();
    saved[1][which] = pcs.read.Watched();
  }
}

// A find next whose DTA names no drive (its drive byte 0) fails as it does entry by entry, also
// right after a search of the same directory and position was let go by another call.
TEST(FatFind, ADtaOfNoDriveFindsNothing) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  image.CopyMany("", {"ONE.TXT", "TWO.TXT", "THREE.TXT"}, 1);
  Pair pcs{Pc(Open(image.path()), critical_answer::kFail),
           Pc(std::make_unique<EntryByEntry>(Open(image.path())), critical_answer::kFail)};
  pcs.Same(pcs.held.FindFirst("C:\\*.*", 0), pcs.read.FindFirst("C:\\*.*", 0), "first");
  pcs.held.OtherCall();
  pcs.read.OtherCall();
  std::vector<uint8_t> no_drive = pcs.held.Watched();
  no_drive[dta::kDrive] = 0;
  pcs.held.Restore(no_drive);
  pcs.read.Restore(no_drive);
  const Registers held = pcs.held.FindNext();
  pcs.Same(held, pcs.read.FindNext(), "next");
  EXPECT_TRUE(held.carry);
}

// A found entry of each length is written with its NUL and nothing after them: the rest of
// the DTA and the bytes past it keep what they held.
TEST(FatFind, AFoundNameOfAnyLengthWritesNothingAfterItsNul) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  const std::vector<std::string> names = {
      "A",          "AB.C",        "ABCD",         "ABCDEF.GH",   "ABCDEFG", "ABCDEFGH",
      "ABCDEFGH.I", "ABCDEFGH.IJ", "ABCDEFGH.IJK", "ABCDEFG.IJK", "ABC.IJK", "AB.IJ"};
  image.CopyMany("", names, 7);
  Pair pcs{Pc(Open(image.path()), critical_answer::kFail),
           Pc(std::make_unique<EntryByEntry>(Open(image.path())), critical_answer::kFail)};
  std::vector<std::string> found;
  for (bool first = true;; first = false) {
    // Everything from the attribute byte on is a marker before each call.
    for (Pc* pc : {&pcs.held, &pcs.read}) {
      std::vector<uint8_t> bytes = pc->Watched();
      std::fill(bytes.begin() + dta::kAttribute, bytes.end(), 0xA5);
      pc->Restore(bytes);
    }
    Registers a = first ? pcs.held.FindFirst("C:\\*.*", 0) : pcs.held.FindNext();
    Registers b = first ? pcs.read.FindFirst("C:\\*.*", 0) : pcs.read.FindNext();
    pcs.Same(a, b, "entry " + std::to_string(found.size()));
    if (a.carry) break;
    std::vector<uint8_t> bytes = pcs.held.Watched();
    auto name = bytes.begin() + dta::kName;
    auto nul = std::find(name, bytes.end(), 0);
    ASSERT_NE(bytes.end(), nul);
    found.emplace_back(name, nul);
    EXPECT_EQ(7, bytes[dta::kFileSize]) << found.back();
    EXPECT_TRUE(std::all_of(nul + 1, bytes.end(), [](uint8_t byte) { return byte == 0xA5; }))
        << found.back();
  }
  std::vector<std::string> sorted = found;
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> wanted = names;
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(wanted, sorted);
}

// A directory whose second cluster cannot be read: the entries before it, then the critical
// error, answered each way the handler can.
TEST(FatFind, AReadErrorAfterTheHeldEntriesIsACriticalError) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  image.Mkdir("SUB");
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) names.push_back("F" + std::to_string(i));
  image.CopyMany("SUB", names, 1);
  uint64_t second = 0;
  {
    // SUB's second cluster: where the mdir listing's 65th slot lies, found by reading SUB's
    // chain from the image.
    std::string boot = image.Read(0, 512);
    auto u16 = [](const std::string& b, size_t at) -> uint32_t {
      return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
    };
    uint64_t sector = u16(boot, 0x0B), cluster_bytes = sector * static_cast<uint8_t>(boot[0x0D]);
    uint64_t fat = u16(boot, 0x0E) * sector;
    uint64_t root = fat + uint64_t{static_cast<uint8_t>(boot[0x10])} * u16(boot, 0x16) * sector;
    uint64_t data = root + uint64_t{u16(boot, 0x11)} * 32;
    std::string root_slots = image.Read(root, 512 * 32);
    uint32_t sub = 0;
    for (size_t at = 0; at < root_slots.size(); at += 32) {
      if (root_slots.compare(at, 11, "SUB        ") == 0) sub = u16(root_slots, at + 0x1A);
    }
    ASSERT_NE(0u, sub);
    uint32_t next = u16(image.Read(fat + sub * 2, 2), 0);
    second = data + (next - 2) * cluster_bytes;
  }
  for (uint8_t answer :
       {critical_answer::kFail, critical_answer::kRetry, critical_answer::kIgnore}) {
    SCOPED_TRACE(answer);
    auto faulty = [&] {
      std::string error;
      std::unique_ptr<Drive> drive = OpenFatImage(
          testing_support::FaultyDisk::Over(image.path(), second, second + 512, 5), {}, &error);
      EXPECT_NE(nullptr, drive) << error;
      return drive;
    };
    Pair pcs{Pc(faulty(), answer), Pc(std::make_unique<EntryByEntry>(faulty()), answer)};
    EXPECT_GT(pcs.Search("C:\\SUB\\*.*", 0x10), 2);
    EXPECT_FALSE(pcs.held.asked().empty());
  }
}

}  // namespace
}  // namespace pc
