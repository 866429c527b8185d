// The first megabyte of the emulated PC: conventional memory, the BIOS data area and the
// text video memory of the fitted adapter. Where no memory answers, reads give FFh and
// writes are lost, as on an open bus.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "pc/adapter.h"
#include "pc/platform_constants.h"

namespace pc {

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
  uint8_t* Plain(uint16_t segment, uint16_t offset, size_t size) {
    // The linear address, wrapping at 1 MiB as on an 8086.
    const uint32_t address = ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
    return offset + size <= 0x10000 && address + size <= kConventionalEnd ? &bytes_[address]
                                                                          : nullptr;
  }
  const uint8_t* Plain(uint16_t segment, uint16_t offset, size_t size) const {
    return const_cast<Memory*>(this)->Plain(segment, offset, size);
  }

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
  // CountTextWrite for `run` bytes from `at`, all in text memory.
  void CountTextRun(int64_t at, uint32_t run);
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
