// The 43-byte disk transfer area that find first fills and find next resumes from: the
// search state in its first 21 bytes, the entry found after them.
#pragma once

#include <cstdint>

namespace pc::dta {

inline constexpr uint16_t kSize = 43;

// Search state, kept between find first and find next.
inline constexpr uint16_t kDrive = 0x00;            // byte: 1 = A:, 0 = no search in progress
inline constexpr uint16_t kTemplate = 0x01;         // 11 bytes: the name template searched for
inline constexpr uint16_t kSearchAttribute = 0x0C;  // byte
inline constexpr uint16_t kPositionLow = 0x0D;      // word: low half of the drive's position
inline constexpr uint16_t kDirectory = 0x0F;        // dword: the directory's identity
inline constexpr uint16_t kPositionHigh = 0x13;     // word: high half of the position

// The entry found.
inline constexpr uint16_t kAttribute = 0x15;  // byte
inline constexpr uint16_t kTime = 0x16;       // word
inline constexpr uint16_t kDate = 0x18;       // word
inline constexpr uint16_t kFileSize = 0x1A;   // dword
inline constexpr uint16_t kName = 0x1E;       // 13 bytes: "NAME.EXT" and a NUL
inline constexpr uint16_t kNameSize = 13;

}  // namespace pc::dta
