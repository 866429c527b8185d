// Tests of entries packed as their differences from the entry before.
#include "pc/host/packed_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace pc {
namespace {

HostEntry Entry(const char* name, uint8_t attributes, DosStamp stamp, uint32_t value) {
  HostEntry entry{};
  std::memcpy(entry.name_template.data(), name, entry.name_template.size());
  entry.attributes = attributes;
  entry.stamp = stamp;
  entry.value = value;
  return entry;
}

bool Same(const HostEntry& a, const HostEntry& b) {
  return a.name_template == b.name_template && a.attributes == b.attributes &&
         a.stamp.time == b.stamp.time && a.stamp.date == b.stamp.date && a.value == b.value;
}

TEST(PackedEntries, GiveBackEveryFieldOfEveryEntry) {
  // Each entry differs from the one before in one field or in all of them, with values of every
  // width, the name bits of the attributes set, and fields back to zero.
  const std::vector<HostEntry> entries = {
      Entry("\0\0\0\0\0\0\0\0\0\0\0", 0, {0, 0}, 0),
      Entry("NNNNNN~1TXT", attr::kArchive, {0x1234, 0x5678}, 1),
      Entry("NNNNNN~2TXT", attr::kArchive, {0x1234, 0x5678}, 0xFF),
      Entry("NNNNNN~3TXT", attr::kArchive, {0x1234, 0x5679}, 0x100),
      Entry("NNNNNN~3TXT", attr::kArchive, {0x1235, 0x5679}, 0x10000),
      Entry("NNNNN~10EXE", attr::kArchive | HostEntry::kNameNotHeld, {0, 0}, 0x1000000),
      Entry("NNNNN~10EXE", attr::kDirectory | HostEntry::kNameAsDos, {0, 0}, 0xFFFFFFFF),
      Entry("ZZZZZZZZZZZ", 0xFF, {0xFFFF, 0xFFFF}, 0),
      Entry("\0\0\0\0\0\0\0\0\0\0\0", 0, {0, 0}, 0x80000000),
  };
  PackedEntries packed = PackEntries(entries);
  std::vector<HostEntry> unpacked = {Entry("LEFT OVER  ", 1, {1, 1}, 1)};
  UnpackEntries(packed.bytes(), entries.size(), unpacked);
  ASSERT_EQ(entries.size(), unpacked.size());
  EXPECT_EQ(entries.size(), unpacked.capacity());
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_TRUE(Same(entries[i], unpacked[i])) << i;

  UnpackEntries(PackEntries({}).bytes(), 0, unpacked);
  EXPECT_TRUE(unpacked.empty());
}

TEST(PackedEntries, TakeAFractionOfTheRoomOfNamesInListingOrder) {
  // Aliases numbered in turn, most files empty and of one time: what a large directory of long
  // names holds.
  std::vector<HostEntry> entries;
  for (int i = 1; i <= 1000; ++i) {
    std::string tail = "~" + std::to_string(i);
    std::string name = std::string(8 - tail.size(), 'N') + tail + "TXT";
    entries.push_back(Entry(name.c_str(), attr::kArchive, {0x6000, 0x5A21},
                            i % 8 == 0 ? static_cast<uint32_t>(i * 37) : 0));
  }
  PackedEntries packed = PackEntries(entries);
  EXPECT_LT(packed.size(), entries.size() * sizeof(HostEntry) / 4);
  std::vector<HostEntry> unpacked;
  UnpackEntries(packed.bytes(), entries.size(), unpacked);
  for (size_t i = 0; i < entries.size(); ++i) ASSERT_TRUE(Same(entries[i], unpacked[i])) << i;
}

}  // namespace
}  // namespace pc
