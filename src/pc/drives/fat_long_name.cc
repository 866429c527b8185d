// Reading long names.
#include "pc/drives/fat_long_name.h"

#include <algorithm>
#include <vector>

#include "pc/ascii_case.h"

namespace pc {
namespace {

constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLastSlot = 0x40;
constexpr uint8_t kSequenceMask = 0x1F;
constexpr uint8_t kLowerCaseName = 0x08;
constexpr uint8_t kLowerCaseExtension = 0x10;
// Where a slot's thirteen UTF-16 characters lie.
constexpr std::array<uint8_t, 13> kCharacterOffsets = {1,  3,  5,  7,  9,  14, 16,
                                                       18, 20, 22, 24, 28, 30};

// Packs the code point six bits at a time, highest first: U+20AC has extra = 2 and becomes E2 82
// AC. The cast drops the surplus high ones of the shifted 0xFF00.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return;
  }
  const int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  // The lead byte: 110xxxxx, 1110xxxx or 11110xxx.
  out += static_cast<char>((0xFF00 >> (extra + 1)) | (c >> (6 * extra)));
  for (int k = extra - 1; k >= 0; --k) out += static_cast<char>(0x80 | ((c >> (6 * k)) & 0x3F));
}

// UTF-16 as UTF-8, up to the first zero character.
std::string Utf8Of(const std::vector<char16_t>& units) {
  std::string text;
  for (size_t i = 0; i < units.size() && units[i] != 0; ++i) {
    char32_t c = units[i];
    const bool high = c >= 0xD800 && c < 0xDC00;
    if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      // A surrogate pair makes one code point, and the increment consumes its low half: D83D DE00
      // gives 0x10000 + 0xF400 + 0x200 = U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    AppendUtf8(c, text);
  }
  return text;
}

}  // namespace

uint8_t ShortNameChecksum(const uint8_t* short_name) {
  uint8_t sum = 0;
  for (int i = 0; i < 11; ++i) {
    // Rotates the sum right by one bit within eight, then adds the next byte modulo 256, so the
    // order of the characters counts.
    sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + short_name[i]);
  }
  return sum;
}

std::optional<std::string> LongNameOf(const FatSlot& entry, std::span<const FatSlot> before) {
  const uint8_t checksum = ShortNameChecksum(entry.data());
  std::vector<char16_t> units;
  for (size_t n = 0; n < before.size() && n < kMaxLongNameSlots; ++n) {
    const FatSlot& slot = before[n];
    // The nearest slot must be number 1, the next 2 and so on. The deleted test is needed on its
    // own: E5h masks to sequence 5 with the last-slot bit set, so a deleted slot could pass as the
    // fifth and last.
    if (!IsLongNameAttribute(slot[11]) || slot[0] == kDeleted ||
        static_cast<size_t>(slot[0] & kSequenceMask) != n + 1 || slot[13] != checksum) {
      return std::nullopt;
    }
    for (uint8_t offset : kCharacterOffsets) {
      units.push_back(static_cast<char16_t>(slot[offset] | (slot[offset + 1] << 8)));
    }
    // Slots beyond this one belong to something else and are not looked at.
    if (slot[0] & kLastSlot) {
      std::string name = Utf8Of(units);
      if (name.empty()) return std::nullopt;
      return name;
    }
  }
  return std::nullopt;
}

std::optional<std::string> LowerCasedName(const FatSlot& entry, const std::string& dos_name) {
  const uint8_t flags = entry[12];
  if ((flags & (kLowerCaseName | kLowerCaseExtension)) == 0) return std::nullopt;
  std::string name = dos_name;
  // Without a dot the whole name follows the name flag.
  const size_t dot = std::min(name.find('.'), name.size());
  for (size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    // One such byte rejects the whole name, even in a part that no flag lowers.
    if (c >= 0x80) return std::nullopt;
    const bool lower = i < dot ? (flags & kLowerCaseName) : (flags & kLowerCaseExtension);
    if (lower) name[i] = AsciiLower(name[i]);
  }
  return name;
}

}  // namespace pc
