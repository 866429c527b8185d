// Entries packed as their differences from the entry before.
#include "pc/host/packed_entries.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace pc {
namespace {

// The header's bits: one per character of the DOS name that differs, then these.
constexpr unsigned kTemplateBits = 11;
constexpr unsigned kTemplateMask = (1u << kTemplateBits) - 1;
constexpr uint16_t kAttributesDiffer = 1u << 11;
constexpr uint16_t kStampDiffers = 1u << 12;
constexpr unsigned kValueBytesShift = 13;  // the value's bytes, 0 to 4, in the top three bits

unsigned BytesOf(uint32_t value) {
  return static_cast<unsigned>(std::bit_width(value) + 7) / 8;
}

// The first sixteen bytes of an entry: its template, attributes and stamp, as two words.
static_assert(offsetof(HostEntry, name_template) == 0 && offsetof(HostEntry, attributes) == 11 &&
              offsetof(HostEntry, stamp) == 12 && offsetof(HostEntry, value) == 16);
static_assert(std::endian::native == std::endian::little);
struct Words {
  uint64_t low = 0;   // the template's first eight characters
  uint64_t high = 0;  // its last three, the attributes, the time and the date
  explicit Words(const HostEntry& entry) {
    std::memcpy(&low, &entry, sizeof low);
    std::memcpy(&high, reinterpret_cast<const char*>(&entry) + sizeof low, sizeof high);
  }
};

// One bit for each byte of `x` that is not 0, byte i giving bit i.
unsigned NonZeroBytes(uint64_t x) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t tops = (((x & kLow7) + kLow7) | x) & ~kLow7;
  return static_cast<unsigned>(((tops >> 7) * 0x0102040810204080u) >> 56);
}

}  // namespace

PackedEntries PackEntries(std::span<const HostEntry> entries) {
  PackedEntries packed;
  if (entries.empty()) return packed;
  // Written into a block of the most the entries can take, which then gives back what they
  // did not (in place), so that only the bytes written are ever touched. The most an entry
  // takes: its header, every character, its attributes, stamp and value.
  constexpr size_t kMostBytes = 2 + kTemplateBits + 1 + 4 + 4;
  auto* start = static_cast<char*>(std::malloc(entries.size() * kMostBytes));
  if (start == nullptr) throw std::bad_alloc();
  packed.data_ = start;
  char* at = start;
  Words before(HostEntry{});  // all zero, so the first entry is given whole
  for (const HostEntry& entry : entries) {
    // Which of the first sixteen bytes differ: the template's eleven characters and the
    // attributes in the header's own bits, then the stamp's four in one.
    const Words words(entry);
    const unsigned differ =
        NonZeroBytes(words.low ^ before.low) | NonZeroBytes(words.high ^ before.high) << 8;
    const unsigned value_bytes = BytesOf(entry.value);
    const bool stamp_differs = (differ >> 12) != 0;
    const auto header = static_cast<uint16_t>((differ & (kTemplateMask | kAttributesDiffer)) |
                                              (stamp_differs ? kStampDiffers : 0) |
                                              value_bytes << kValueBytesShift);
    *at++ = static_cast<char>(header & 0xFF);
    *at++ = static_cast<char>(header >> 8);
    for (unsigned left = header & kTemplateMask; left != 0; left &= left - 1) {
      *at++ = entry.name_template[static_cast<size_t>(std::countr_zero(left))];
    }
    if ((header & kAttributesDiffer) != 0) *at++ = static_cast<char>(entry.attributes);
    if (stamp_differs) {
      *at++ = static_cast<char>(entry.stamp.time & 0xFF);
      *at++ = static_cast<char>(entry.stamp.time >> 8);
      *at++ = static_cast<char>(entry.stamp.date & 0xFF);
      *at++ = static_cast<char>(entry.stamp.date >> 8);
    }
    // The value's four bytes are written whole and as many kept as it takes: an entry's room
    // counts all four.
    std::memcpy(at, &entry.value, sizeof entry.value);
    at += value_bytes;
    before = words;
  }
  packed.size_ = static_cast<size_t>(at - start);
  if (void* fitted = std::realloc(start, packed.size_)) packed.data_ = static_cast<char*>(fitted);
  return packed;
}

void UnpackEntries(std::string_view packed, size_t count, std::vector<HostEntry>& out) {
  std::vector<HostEntry> entries;
  entries.reserve(count);
  const auto* at = reinterpret_cast<const uint8_t*>(packed.data());
  [[maybe_unused]] const uint8_t* end = at + packed.size();
  HostEntry entry{};
  for (size_t n = 0; n < count; ++n) {
    auto header = static_cast<uint16_t>(at[0] | at[1] << 8);
    at += 2;
    for (unsigned differ = header & kTemplateMask; differ != 0; differ &= differ - 1) {
      entry.name_template[static_cast<size_t>(std::countr_zero(differ))] = static_cast<char>(*at++);
    }
    if ((header & kAttributesDiffer) != 0) entry.attributes = *at++;
    if ((header & kStampDiffers) != 0) {
      entry.stamp.time = static_cast<uint16_t>(at[0] | at[1] << 8);
      entry.stamp.date = static_cast<uint16_t>(at[2] | at[3] << 8);
      at += 4;
    }
    entry.value = 0;
    for (unsigned i = 0; i < (header >> kValueBytesShift); ++i) {
      entry.value |= uint32_t{*at++} << (8 * i);
    }
    entries.push_back(entry);
  }
  assert(at == end);
  out.swap(entries);
}

}  // namespace pc
