// The addresses a program on the PC works with: the fields of the BIOS data area, the
// segments of the text buffers, the video ports and the layout of the disk transfer area.
// Constants only, shared by the machine that keeps them and the program that reads them.
#pragma once

#include <cstdint>

namespace pc {

/// Segment of the BIOS data area, and the offsets of the fields the video BIOS keeps there.
inline constexpr uint16_t kBiosDataSegment = 0x0040;
namespace bda {
inline constexpr uint16_t kEquipment = 0x10;        // word
inline constexpr uint16_t kVideoMode = 0x49;        // byte
inline constexpr uint16_t kColumns = 0x4A;          // word
inline constexpr uint16_t kPageLength = 0x4C;       // word
inline constexpr uint16_t kPageStart = 0x4E;        // word, byte offset of the active page
inline constexpr uint16_t kCursorPositions = 0x50;  // 8 words: column low, row high
inline constexpr uint16_t kCursorShape = 0x60;      // word: end line low, start line high
inline constexpr uint16_t kActivePage = 0x62;       // byte
inline constexpr uint16_t kCrtcBase = 0x63;         // word: 3B4h or 3D4h
inline constexpr uint16_t kModeControl = 0x65;      // byte: last value of the CRT mode register
inline constexpr uint16_t kPalette = 0x66;          // byte: last value of the CGA palette register
inline constexpr uint16_t kRowsMinusOne = 0x84;     // byte (EGA/VGA)
inline constexpr uint16_t kCharHeight = 0x85;       // word (EGA/VGA)
inline constexpr uint16_t kEgaControl = 0x87;       // byte
inline constexpr uint16_t kEgaSwitches = 0x88;      // byte
}  // namespace bda

/// The text buffers: B000h:0000-7FFFh (monochrome) and B800h:0000-7FFFh (colour).
inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kColourTextSegment = 0xB800;
/// Bytes of address space of each text buffer.
inline constexpr uint32_t kTextWindowBytes = 0x8000;

/// The CRT status ports of the monochrome and the colour adapters, and the Hercules
/// configuration port.
inline constexpr uint16_t kMonoStatusPort = 0x3BA;
inline constexpr uint16_t kColourStatusPort = 0x3DA;
inline constexpr uint16_t kHerculesConfigPort = 0x3BF;

/// The 43-byte disk transfer area that find first fills and find next resumes from: the
/// search state in its first 21 bytes, the entry found after them.
namespace dta {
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
}  // namespace dta

}  // namespace pc
