// Entries packed as their differences from the entry before.
#include "pc/host/packed_entries.h"

#include <bit>
#include <cassert>
#include <cstdint>

namespace pc {
namespace {

// The header's bits: one per character of the DOS name that differs, then these.
constexpr unsigned kTemplateBits = 11;
constexpr unsigned kTemplateMask = (1u << kTemplateBits) - 1;
constexpr uint16_t kAttributesDiffer = 1u << 11;
constexpr uint16_t kStampDiffers = 1u << 12;
constexpr unsigned kValueBytesShift = 13;  // the value's bytes, 0 to 4, in the top three bits

unsigned BytesOf(uint32_t value) {
  unsigned bytes = 0;
  while (bytes < 4 && value >> (8 * bytes) != 0) ++bytes;
  return bytes;
}

}  // namespace

std::string PackEntries(std::span<const HostEntry> entries) {
  // The most an entry takes: its header, every character, its attributes, stamp and value.
  constexpr size_t kMostBytes = 2 + kTemplateBits + 1 + 4 + 4;
  std::string packed(entries.size() * kMostBytes, '\0');
  char* at = packed.data();
  HostEntry before{};  // all zero, so the first entry is given whole
  for (const HostEntry& entry : entries) {
    uint16_t header = 0;
    for (unsigned i = 0; i < kTemplateBits; ++i) {
      header |= static_cast<uint16_t>((entry.name_template[i] != before.name_template[i]) << i);
    }
    if (entry.attributes != before.attributes) header |= kAttributesDiffer;
    bool stamp_differs =
        entry.stamp.time != before.stamp.time || entry.stamp.date != before.stamp.date;
    if (stamp_differs) header |= kStampDiffers;
    unsigned value_bytes = BytesOf(entry.value);
    header |= static_cast<uint16_t>(value_bytes << kValueBytesShift);
    *at++ = static_cast<char>(header & 0xFF);
    *at++ = static_cast<char>(header >> 8);
    for (unsigned differ = header & kTemplateMask; differ != 0; differ &= differ - 1) {
      *at++ = entry.name_template[static_cast<size_t>(std::countr_zero(differ))];
    }
    if ((header & kAttributesDiffer) != 0) *at++ = static_cast<char>(entry.attributes);
    if (stamp_differs) {
      *at++ = static_cast<char>(entry.stamp.time & 0xFF);
      *at++ = static_cast<char>(entry.stamp.time >> 8);
      *at++ = static_cast<char>(entry.stamp.date & 0xFF);
      *at++ = static_cast<char>(entry.stamp.date >> 8);
    }
    for (unsigned i = 0; i < value_bytes; ++i) *at++ = static_cast<char>(entry.value >> (8 * i));
    before = entry;
  }
  packed.resize(static_cast<size_t>(at - packed.data()));
  packed.shrink_to_fit();
  return packed;
}

void UnpackEntries(std::string_view packed, size_t count, std::vector<HostEntry>& out) {
  std::vector<HostEntry> entries(count);
  const auto* at = reinterpret_cast<const uint8_t*>(packed.data());
  [[maybe_unused]] const uint8_t* end = at + packed.size();
  HostEntry entry{};
  for (HostEntry& unpacked : entries) {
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
    unpacked = entry;
  }
  assert(at == end);
  out.swap(entries);
}

}  // namespace pc
