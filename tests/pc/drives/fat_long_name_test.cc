// Names behind FAT short names: long-name slots made by hand for every rule, and the long
// names and lower-case flags that mtools writes, as the FAT image drive gives them.
#include "pc/drives/fat_long_name.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "support/fat_image.h"
#include "support/temp_dir.h"

namespace pc {
namespace {

using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::TempDir;

// Builds a 32-byte directory slot whose bytes are zero except for the name, attribute and case
// flags. Exactly 11 bytes are copied, so `name11` must be blank-padded and without a dot; a
// shorter literal would be read past its end.
FatSlot ShortEntry(const char* name11, uint8_t flags = 0) {
  FatSlot slot{};
  std::memcpy(slot.data(), name11, 11);
  slot[11] = attr::kDirectory;
  slot[12] = flags;
  return slot;
}

// The long-name slots of `name` for `entry`, nearest first, as a writer lays them out: a zero
// character after the name unless it fills its last slot, then FFFFh.
std::vector<FatSlot> LongSlots(const std::u16string& name, const FatSlot& entry) {
  // Rounds up to whole slots of 13 characters: 22 characters give 34 / 13 = 2, 13 give 1, and an
  // empty name gives 0, so no slots at all.
  const size_t count = (name.size() + 12) / 13;
  std::u16string units = name;
  // The terminator must come before the padding. A 22-character name grows to 23 with it, then to
  // 26 with three FFFFh units; a 13-character name gets neither.
  if (units.size() % 13 != 0) units += u'\0';
  units.resize(count * 13, u'\xFFFF');
  // Byte positions of the 13 characters, two bytes each. They step over the sequence number at 0,
  // the bytes at 11 to 13 and those at 26 and 27.
  static constexpr uint8_t kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
  std::vector<FatSlot> slots(count);
  for (size_t n = 0; n < count; ++n) {
    FatSlot& slot = slots[n];
    // Numbers start at 1 at the slot nearest the entry, and 40h marks the one holding the end of
    // the name: two slots get 01h and 42h, a single one 41h.
    slot[0] = static_cast<uint8_t>((n + 1) | (n + 1 == count ? 0x40 : 0));
    slot[11] = 0x0F;
    // The checksum of the 11 name bytes ties a slot to its short entry, so every slot of the run
    // carries the same value.
    slot[13] = ShortNameChecksum(entry.data());
    for (size_t k = 0; k < 13; ++k) {
      // Characters are stored low byte first, whatever the byte order of the host.
      slot[kOffsets[k]] = static_cast<uint8_t>(units[n * 13 + k] & 0xFF);
      slot[kOffsets[k] + 1] = static_cast<uint8_t>(units[n * 13 + k] >> 8);
    }
  }
  return slots;
}

// Each case lays out good slots and then may break one rule. `s[0]` is the slot nearest the entry,
// so zeroing its byte 1 turns "x" into a terminator at the start, and `pop_back` removes the slot
// marked 40h. Any broken rule must give no name at all, not a partial one.
TEST(FatLongName, TheSlotsBeforeAnEntrySpellItsName) {
  const FatSlot entry = ShortEntry("PROGRA~1   ");
  const std::u16string program = u"Program Files and more";  // two slots
  struct Case {
    const char* what;
    std::u16string name;
    std::function<void(std::vector<FatSlot>&)> damage;
    std::optional<std::string> expected;
  } cases[] = {
      {"two slots", program, nullptr, "Program Files and more"},
      {"a name that fills its slot", u"ABCDEFGHIJKLM", nullptr, "ABCDEFGHIJKLM"},
      {"accents and a pair", u"\u00DCber \U0001F600", nullptr, "\u00DCber \U0001F600"},
      {"a lone surrogate", {u'a', char16_t{0xD800}, u'b'}, nullptr, "a\uFFFDb"},
      {"an empty name", u"x", [](auto& s) { s[0][1] = 0; }, std::nullopt},
      {"no slots at all", u"", nullptr, std::nullopt},
      {"another entry's checksum", program, [](auto& s) { s[1][13] ^= 1; }, std::nullopt},
      {"out of sequence", program, [](auto& s) { std::swap(s[0], s[1]); }, std::nullopt},
      {"a deleted slot", program, [](auto& s) { s[0][0] = 0xE5; }, std::nullopt},
      {"a run without its last slot", program, [](auto& s) { s.pop_back(); }, std::nullopt},
      {"no long-name slot", program, [](auto& s) { s[0][11] = attr::kArchive; }, std::nullopt},
  };
  for (const Case& c : cases) {
    std::vector<FatSlot> slots = LongSlots(c.name, entry);
    // A case with `nullptr` has an empty function, and calling that would throw.
    if (c.damage) c.damage(slots);
    EXPECT_EQ(c.expected, LongNameOf(entry, slots)) << c.what;
  }
  // Slots beyond the name's last one are not read.
  std::vector<FatSlot> slots = LongSlots(u"short", entry);
  // The one slot of "short" is numbered 41h, so reading has to end there and this ordinary entry
  // must not spoil the result.
  slots.push_back(ShortEntry("OTHER      "));
  EXPECT_EQ("short", LongNameOf(entry, slots));
}

// Flag 08h lowers the base and 10h the extension, so 18h lowers both. No flag gives no name, and
// neither does a base with a byte above 7Fh.
TEST(FatLongName, LowerCaseFlagsOfAShortEntry) {
  struct Case {
    uint8_t flags;
    const char* dos_name;
    std::optional<std::string> expected;
  } cases[] = {
      {0x00, "README.TXT", std::nullopt},
      {0x08, "README.TXT", "readme.TXT"},
      {0x10, "README.TXT", "README.txt"},
      {0x18, "README.TXT", "readme.txt"},
      {0x08, "UTIL", "util"},
      {0x18, "A1_$.X~Y", "a1_$.x~y"},
      {0x08,
       "\x9A"
       "BER",
       std::nullopt},
  };
  for (const Case& c : cases) {
    // The entry is called IGNORED so that the expected text can only come from the second
    // argument. The flags are widened to int to print as a number, not a character.
    EXPECT_EQ(c.expected, LowerCasedName(ShortEntry("IGNORED    ", c.flags), c.dos_name))
        << c.dos_name << " " << int{c.flags};
  }
}

// The id of subdirectory `name` of `dir`.
DirectoryId Enter(Drive& drive, DirectoryId dir, const std::string& name) {
  // The loop never changes `position` itself; it relies on `ReadEntry` to move it to the next
  // entry.
  uint32_t position = 0;
  DirEntry entry;
  while (drive.ReadEntry(dir, position, entry).ok()) {
    if (entry.name == name && entry.enterable) return entry.child;
  }
  // This marks the test failed without stopping it, so the caller goes on with the parent
  // directory.
  ADD_FAILURE() << "no directory " << name;
  return dir;
}

TEST(FatLongName, TheDriveGivesTheNamesMtoolsWrote) {
  for (FatKind kind : {FatKind::Floppy12, FatKind::Fat32}) {
    TempDir dir;
    FatImage image = FatImage::Make(dir.path().string(), kind);
    image.Mkdir("Program Files");
    image.Mkdir("Program Files/Sub Dir");
    image.Mkdir("util");
    // An upper-case 8.3 name needs neither slots nor flags, so `RealName` is expected to give
    // nothing for it.
    image.Mkdir("UPPER");
    // Enough long names that the subdirectory's entries cross a cluster.
    for (int i = 0; i < 20; ++i)
      image.Copy("Program Files/a long file name " + std::to_string(i), 1);
    image.Copy("Program Files/Sub Dir/read me.txt", 1);
    image.Copy("Program Files/Sub Dir/gone for good.txt", 1);
    // Deleting leaves a directory with a removed entry behind a live one, and the removed name
    // must not be found again below.
    image.Delete("Program Files/Sub Dir/gone for good.txt");

    std::string error;
    std::unique_ptr<Drive> drive = OpenFatImage(OpenDiskFile(image.path(), &error), {}, &error);
    ASSERT_TRUE(drive) << error;
    const DirectoryId root = drive->Root();
    EXPECT_EQ("Program Files", drive->RealName(root, "PROGRA~1"));
    EXPECT_EQ("util", drive->RealName(root, "UTIL"));
    EXPECT_EQ(std::nullopt, drive->RealName(root, "UPPER"));
    EXPECT_EQ(std::nullopt, drive->RealName(root, "MISSING"));
    const DirectoryId program = Enter(*drive, root, "PROGRA~1");
    EXPECT_EQ("Sub Dir", drive->RealName(program, "SUBDIR~1"));
    // Every long file name, whatever short name mtools made for it.
    std::set<std::string> names, expected;
    uint32_t position = 0;
    DirEntry entry;
    while (drive->ReadEntry(program, position, entry).ok()) {
      if ((entry.attributes & attr::kDirectory) == 0) {
        // A file without a long name goes in under its short one, so a lost name shows up as a
        // difference between the sets.
        names.insert(drive->RealName(program, entry.name).value_or(entry.name));
      }
    }
    for (int i = 0; i < 20; ++i) expected.insert("a long file name " + std::to_string(i));
    EXPECT_EQ(expected, names);
    const DirectoryId sub = Enter(*drive, program, "SUBDIR~1");
    EXPECT_EQ("read me.txt", drive->RealName(sub, "README~1.TXT"));
    EXPECT_EQ(std::nullopt, drive->RealName(sub, "GONEFO~1.TXT"));
  }
}

}  // namespace
}  // namespace pc
