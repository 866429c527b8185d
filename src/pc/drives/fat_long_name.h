// The names on a FAT volume besides the short names: the slots of attribute 0Fh that stand
// before a short entry and spell its long name in UTF-16, thirteen characters a slot, tied to
// it by a checksum; and the flags of a short entry whose name is to show in lower case.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pc {

/// One 32-byte directory slot.
using FatSlot = std::array<uint8_t, 32>;

/// The most long-name slots a name takes (255 characters).
inline constexpr size_t kMaxLongNameSlots = 20;

/// True for the attribute byte of a long-name slot (0Fh in its low six bits).
inline bool IsLongNameAttribute(uint8_t attribute) {
  return (attribute & 0x3F) == 0x0F;
}

/// The checksum that long-name slots carry of the 11-byte short name at `short_name`.
uint8_t ShortNameChecksum(const uint8_t* short_name);

/// The long name, in UTF-8, that the slots before the short entry `entry` spell; `before`
/// holds those slots nearest first. Nothing when they spell none for it: no long-name slot
/// next to it, a slot out of sequence, deleted or with another short name's checksum, a run
/// without its last slot, or an empty name. A lone surrogate reads as U+FFFD.
std::optional<std::string> LongNameOf(const FatSlot& entry, std::span<const FatSlot> before);

/// The short name `dos_name` ("NAME.EXT") of the entry `entry` as the lower-case flags of its
/// byte 0Ch show it: 08h the name, 10h the extension. Nothing when the flags lower nothing or
/// the name is not ASCII.
std::optional<std::string> LowerCasedName(const FatSlot& entry, const std::string& dos_name);

}  // namespace pc
