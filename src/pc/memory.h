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
  /// `count_cells`: whether to keep each text cell's write count (CellWriteCount), which only
  /// a display that follows the program's writes needs.
  explicit Memory(const AdapterTraits& traits, bool count_cells = true);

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
    uint32_t address = (uint32_t{segment} << 4) + offset;
    if (address + 1 < kConventionalEnd && offset != 0xFFFF) {
      bytes_[address] = value & 0xFF;
      bytes_[address + 1] = value >> 8;
    } else {
      WriteWordMapped(segment, offset, value);
    }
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
  void SetHerculesConfig(uint8_t value);

  /// How many bytes have been written to text memory (B0000h-BFFFFh, where memory answers),
  /// and the count at which a byte of the text cell at segment:offset (and its pair) was last
  /// written: 0 for a cell never written, or outside text memory, and for every cell of a
  /// memory that keeps no cell counts. A display learns from them where a program wrote last,
  /// written again with the same bytes included.
  uint64_t text_writes() const { return text_writes_; }
  uint64_t CellWriteCount(uint16_t segment, uint16_t offset) const;

 private:
  // The grain of the memory map: no region and no mirror of one starts inside such a page.
  static constexpr uint32_t kPageBytes = 0x1000;
  // Text memory (B0000h-BFFFFh) in pages of that grain.
  static constexpr uint32_t kTextStart = 0xB0000;
  static constexpr int kTextPages = 16;
  static constexpr uint32_t kCellsPerTextPage = kPageBytes / 2;
  static constexpr uint32_t kTextCells = kTextPages * kCellsPerTextPage;

  // Where a linear address lands in `bytes_`, or -1 where no memory answers: conventional
  // memory as it is, text memory through `text_map_`.
  int64_t Resolve(uint32_t address) const;
  // Write16 through the memory map: out of line, so that the writes to conventional memory
  // stay short.
  void WriteWordMapped(uint16_t segment, uint16_t offset, uint16_t value);
  void WriteBytesOfWord(uint16_t segment, uint16_t offset, uint16_t value);  // one at a time
  // Sets `text_map_` from the adapter and the Hercules configuration.
  void MapText();
  static int TextPage(int64_t at) { return static_cast<int>((at - kTextStart) / kPageBytes); }

  AdapterTraits traits_;
  uint8_t hercules_config_ = 0;
  // For each page of text addresses, where its bytes lie in `bytes_` (a mirror lands on the
  // page it repeats), or -1 where no memory answers.
  int32_t text_map_[kTextPages] = {};
  struct FreeBytes {
    void operator()(uint8_t* bytes) const { std::free(bytes); }
  };
  std::unique_ptr<uint8_t[], FreeBytes> block_;  // `bytes_` and up to a page before them
  uint8_t* bytes_ = nullptr;                     // the megabyte, from a page boundary of the block

  // A text page filled whole (as a mode set or a clear does) is not written at once: its
  // bytes are the fill's two bytes over and over until something else is written into it,
  // and its cells' write counts follow from the count the fill began at. So the pages that no
  // program looks at again cost nothing, neither time nor memory.
  uint16_t pending_fills_ = 0;              // a bit a text page whose bytes are still its fill's
  uint8_t fill_bytes_[kTextPages][2] = {};  // the fill's bytes at even and odd addresses
  // For each text page, the write count of its first cell after its last whole fill (those
  // of the next cells two more each), or 0 for a page never filled whole.
  uint64_t fill_counts_[kTextPages] = {};
  // Writes out the pending fill of text page `page`, before a part of it is written.
  void WritePendingFill(int page);
  void WritePendingFillAt(int64_t at) {
    if (at >= kTextStart && (pending_fills_ >> TextPage(at) & 1)) WritePendingFill(TextPage(at));
  }

  // Notes a write at `at` in `bytes_`, when that is text memory.
  void CountTextWrite(int64_t at);
  // CountTextWrite for `run` bytes from `at`, all in text memory.
  void CountTextRun(int64_t at, uint32_t run);
  uint64_t text_writes_ = 0;
  struct FreeCounts {
    void operator()(uint64_t* counts) const { std::free(counts); }
  };
  // One a two-byte cell of B0000h-BFFFFh: the count of its last write but for whole fills
  // (a cell's count is the larger of this and its page's fill's, as counts only grow); null
  // where no cell counts are kept.
  std::unique_ptr<uint64_t[], FreeCounts> cell_writes_;
};

inline uint32_t Linear(uint16_t segment, uint16_t offset) {
  return ((uint32_t{segment} << 4) + offset) & 0xFFFFF;
}

}  // namespace pc
