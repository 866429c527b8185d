// Tests of entries packed as their differences from the entry before.
#include "pc/host/packed_entries.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "pc/host/listing_budget.h"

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

// A subdirectory's listing: names had in every way, a mount point (a directory not to enter),
// a hidden file, sizes of every width, and `extra` after them.
std::unique_ptr<HostListing> Listing(const std::vector<HostEntry>& extra) {
  auto listing = std::make_unique<HostListing>();
  listing->dir = 7;
  listing->parent = 3;
  listing->has_dots = true;
  listing->dot_stamp = {0x1111, 0x2222};
  listing->dot_dot_stamp = {0x3333, 0x4444};
  listing->entries = {
      Entry("README  TXT", attr::kArchive | HostEntry::kNameAsDos, {0x6000, 0x5A21}, 0),
      Entry("ALONGE~1TEX", attr::kArchive | HostEntry::kNameNotHeld, {0x6001, 0x5A21}, 300),
      Entry("MOUNT      ", attr::kDirectory | attr::kSystem | HostEntry::kNameHeld, {1, 2}, 0),
      Entry("NOTES   ~1 ", attr::kHidden | attr::kArchive | HostEntry::kNameNotHeld, {3, 4}, 70000),
      Entry("X          ", attr::kArchive | attr::kReadOnly | HostEntry::kNameAsLowerDos, {5, 6},
            0xFFFFFFFF),
  };
  listing->entries.insert(listing->entries.end(), extra.begin(), extra.end());
  listing->names = std::string("mount\0", 6);
  listing->held_names = {{2, 0}};
  return listing;
}

void ExpectEntries(const std::vector<HostEntry>& want, const HostListing& listing) {
  ASSERT_EQ(want.size(), listing.entries.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(Same(want[i], listing.entries[i])) << i;
}

TEST(ChargedListing, ParksALeafWithItsHeldEntriesAloneAndMakesItsEntriesAgain) {
  ListingBudget budget(size_t{1} << 20);
  ChargedListing charged(Listing({}), budget);
  const std::vector<HostEntry> entries = charged.listing->entries;
  charged.HoldIfRoom();
  ASSERT_TRUE(charged.listing->held_whole());
  const size_t at_hand = charged.charge.bytes();
  charged.ParkLeaf();
  EXPECT_TRUE(charged.parked());
  EXPECT_TRUE(charged.listing->entries.empty());
  EXPECT_LT(charged.charge.bytes(), at_hand);
  EXPECT_EQ(budget.used(), charged.charge.bytes());
  charged.Unpark();
  ExpectEntries(entries, *charged.listing);

  // Parked again, then its held entries let go: the entries are packed from them first.
  charged.Park(true);
  charged.DropHeld();
  EXPECT_FALSE(charged.listing->held_made());
  EXPECT_TRUE(charged.parked());
  charged.Unpark();
  ExpectEntries(entries, *charged.listing);
  EXPECT_EQ(budget.used(), charged.charge.bytes());
}

TEST(ChargedListing, PacksWhatItsHeldEntriesDoNotGive) {
  // A directory to enter (its value is its id), an entry the host failed to stat (no held entry
  // from it on), a name with a dot in its template; and a listing without held entries.
  const std::vector<std::vector<HostEntry>> cases = {
      {Entry("SUB        ", attr::kDirectory | HostEntry::kNameAsLowerDos, {7, 8}, 12)},
      {Entry("BAD     TXT", HostEntry::kStatFailed | HostEntry::kNameAsDos, {}, 5)},
      {Entry("A.B     TXT", attr::kArchive | HostEntry::kNameHeld, {7, 8}, 1)},
      {},
  };
  for (size_t c = 0; c < cases.size(); ++c) {
    ListingBudget budget(size_t{1} << 20);
    ChargedListing charged(Listing(cases[c]), budget);
    const std::vector<HostEntry> entries = charged.listing->entries;
    if (c + 1 < cases.size()) charged.HoldIfRoom();
    charged.Park(true);
    ASSERT_TRUE(charged.parked()) << c;
    charged.DropHeld();
    charged.Unpark();
    ExpectEntries(entries, *charged.listing);
  }
}

}  // namespace
}  // namespace pc
