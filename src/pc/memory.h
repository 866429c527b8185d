// The first megabyte of the emulated PC: conventional memory, the BIOS data area and the
// text video memory of the fitted adapter. Where no memory answers, reads give FFh and
// writes are lost, as on an open bus.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "pc/adapter.h"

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

inline constexpr uint16_t kMonoTextSegment = 0xB000;
inline constexpr uint16_t kColourTextSegment = 0xB800;
/// Bytes of address space of each text buffer (B000h:0000-7FFFh, B800h:0000-7FFFh).
inline constexpr uint32_t kTextWindowBytes = 0x8000;

/// Byte-addressed memory of one machine.
class Memory {
 public:
  explicit Memory(const AdapterTraits& traits);

  // Conventional memory, the most used, is reached without the map.
  uint8_t Read8(uint16_t segment, uint16_t offset) const {
    uint32_t address = (uint32_t{segment} << 4) + offset;
    return address < kConventionalEnd ? bytes_[address] : ReadLinear(address);
  }
  uint16_t Read16(uint16_t segment, uint16_t offset) const {
    return Read8(segment, offset) | (Read8(segment, static_cast<uint16_t>(offset + 1)) << 8);
  }
  void Write8(uint16_t segment, uint16_t offset, uint8_t value) {
    uint32_t address = (uint32_t{segment} << 4) + offset;
    if (address < kConventionalEnd) {
      bytes_[address] = value;
    } else {
      WriteLinear(address, value);
    }
  }
  void Write16(uint16_t segment, uint16_t offset, uint16_t value) {
    Write8(segment, offset, value & 0xFF);
    Write8(segment, static_cast<uint16_t>(offset + 1), value >> 8);
  }

  /// The bytes of a block wholly in conventional memory, its offset not wrapping within the
  /// segment, for reading or writing in place; nullptr for any other block.
  uint8_t* Plain(uint16_t segment, uint16_t offset, size_t size);

  /// Copies bytes out of or into memory through the memory map, the offset wrapping within
  /// the segment; a block wholly in conventional memory is copied at once.
  void ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const;
  void WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> in);

  /// Writes `count` words of `value` from segment:offset on, as that many Write16 calls would,
  /// the offset wrapping within the segment.
  void FillWords(uint16_t segment, uint16_t offset, uint32_t count, uint16_t value);

  /// Linear-address forms (0 to FFFFFh; higher addresses wrap as on an 8086).
  uint8_t ReadLinear(uint32_t address) const;
  void WriteLinear(uint32_t address, uint8_t value);

  /// End of conventional memory (linear A0000h).
  static constexpr uint32_t kConventionalEnd = 0xA0000;

  /// Hercules configuration (port 3BFh): bit 1 maps the second 32 KiB page at B800h.
  void SetHerculesConfig(uint8_t value) { hercules_config_ = value; }

  /// How many bytes have been written to text memory (B0000h-BFFFFh, where memory answers),
  /// and the count at which a byte of the text cell at segment:offset (and its pair) was last
  /// written: 0 for a cell never written, or outside text memory. A display learns from them
  /// where a program wrote last, written again with the same bytes included.
  uint64_t text_writes() const { return text_writes_; }
  uint64_t CellWriteCount(uint16_t segment, uint16_t offset) const;

 private:
  // Where a linear address lands in `bytes_`, or -1 where no memory answers.
  int64_t Resolve(uint32_t address) const;

  AdapterTraits traits_;
  uint8_t hercules_config_ = 0;
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> bytes_;
  // Notes a write at `at` in `bytes_`, when that is text memory.
  void CountTextWrite(int64_t at);
  uint64_t text_writes_ = 0;
  struct FreeCounts {
    void operator()(uint64_t* counts) const { std::free(counts); }
  };
  std::unique_ptr<uint64_t[], FreeCounts> cell_writes_;  // one a two-byte cell of B0000h-BFFFFh
};

inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}

}  // namespace pc
