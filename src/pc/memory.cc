// The memory map: conventional RAM below A0000h, the adapter's text memory, open bus elsewhere.
#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {
namespace {
constexpr uint32_t kMegabyte = 0x100000;
constexpr uint32_t kColourStart = 0xB8000;

// Whether `size` bytes from segment:offset lie in conventional memory, the offset not wrapping.
bool InConventional(uint16_t segment, uint16_t offset, size_t size) {
  return offset + size <= 0x10000 && Linear(segment, offset) + size <= Memory::kConventionalEnd;
}

// Fills `size` bytes with the two bytes `even` and `odd` in turn, from `even`.
void FillPattern(uint8_t* bytes, uint32_t size, uint8_t even, uint8_t odd) {
  const uint8_t pattern[8] = {even, odd, even, odd, even, odd, even, odd};
  uint32_t i = 0;
  for (; i + 8 <= size; i += 8) std::memcpy(bytes + i, pattern, sizeof pattern);
  for (; i < size; ++i) bytes[i] = i % 2 ? odd : even;
}
}  // namespace

// calloc takes a block this large as fresh zero pages from the system, so that only the pages
// a run touches cost anything, where a filled vector would touch all 256 of them at start. The
// megabyte starts on a page boundary, so that a page of the map is one page of the system.
Memory::Memory(const AdapterTraits& traits, bool count_cells)
    : traits_(traits), block_(static_cast<uint8_t*>(std::calloc(kMegabyte + kPageBytes, 1))) {
  if (count_cells) {
    cell_writes_.reset(static_cast<uint64_t*>(std::calloc(kTextCells, sizeof(uint64_t))));
  }
  if (block_ == nullptr || (count_cells && cell_writes_ == nullptr)) throw std::bad_alloc();
  const auto start = reinterpret_cast<uintptr_t>(block_.get());
  bytes_ = block_.get() + ((kPageBytes - start % kPageBytes) % kPageBytes);
  MapText();
}

void Memory::SetHerculesConfig(uint8_t value) {
  hercules_config_ = value;
  MapText();
}

void Memory::MapText() {
  for (int page = 0; page < kTextPages; ++page) {
    const uint32_t address = kTextStart + page * kPageBytes;
    int32_t at = -1;
    if (address < kColourStart) {
      if (traits_.mono_memory) {
        at = static_cast<int32_t>(traits_.mono_memory_4k ? kTextStart : address);
      }
    } else if (traits_.colour_memory) {
      at = static_cast<int32_t>(
          traits_.colour_memory_16k ? kColourStart + ((address - kColourStart) & 0x3FFF) : address);
    } else if (traits_.hercules && (hercules_config_ & 0x02)) {
      at = static_cast<int32_t>(address);
    }
    text_map_[page] = at;
  }
}

// Out of line, so that the writes that find no fill pending stay short.
[[gnu::noinline]] void Memory::WritePendingFill(int page) {
  pending_fills_ &= static_cast<uint16_t>(~(1u << page));
  FillPattern(bytes_ + kTextStart + page * kPageBytes, kPageBytes, fill_bytes_[page][0],
              fill_bytes_[page][1]);
}

void Memory::CountTextWrite(int64_t at) {
  if (at < kTextStart) return;
  ++text_writes_;
  if (cell_writes_) cell_writes_[(at - kTextStart) / 2] = text_writes_;
}

void Memory::CountTextRun(int64_t at, uint32_t run) {
  if (!cell_writes_) {
    text_writes_ += run;
    return;
  }
  // As CountTextWrite for each byte in turn: a cell keeps the count of the last of its bytes.
  // A page of text memory never runs past its end.
  const uint64_t first = text_writes_ + 1;  // the count of byte i is first + i
  uint64_t* cells = cell_writes_.get() + (at - kTextStart) / 2;
  uint32_t i = 0;
  if ((at - kTextStart) % 2 == 1) *cells++ = first + i++;
  const uint32_t pairs = (run - i) / 2;
  for (uint32_t k = 0; k < pairs; ++k) cells[k] = first + i + 1 + 2 * uint64_t{k};
  cells += pairs;
  i += 2 * pairs;
  if (i < run) *cells = first + i;
  text_writes_ += run;
}

uint64_t Memory::CellWriteCount(uint16_t segment, uint16_t offset) const {
  const int64_t at = Resolve(Linear(segment, offset));
  if (at < kTextStart || !cell_writes_) return 0;
  const uint32_t cell = static_cast<uint32_t>(at - kTextStart) / 2;
  const uint64_t filled = fill_counts_[TextPage(at)];
  const uint64_t by_fill = filled == 0 ? 0 : filled + 2 * uint64_t{cell % kCellsPerTextPage};
  return std::max(cell_writes_[cell], by_fill);
}

int64_t Memory::Resolve(uint32_t address) const {
  address &= kMegabyte - 1;
  if (address < kConventionalEnd) return address;
  // Below B0000h the difference wraps round to a page far past the text pages.
  const uint32_t page = (address - kTextStart) / kPageBytes;
  if (page >= kTextPages || text_map_[page] < 0) return -1;
  return text_map_[page] + (address & (kPageBytes - 1));
}

uint8_t Memory::ReadLinear(uint32_t address) const {
  const int64_t at = Resolve(address);
  if (at < 0) return 0xFF;
  if (at >= kTextStart && (pending_fills_ >> TextPage(at) & 1)) {
    return fill_bytes_[TextPage(at)][at % 2];
  }
  return bytes_[static_cast<size_t>(at)];
}

void Memory::WriteLinear(uint32_t address, uint8_t value) {
  const int64_t at = Resolve(address);
  if (at < 0) return;
  WritePendingFillAt(at);
  bytes_[static_cast<size_t>(at)] = value;
  CountTextWrite(at);
}

[[gnu::noinline]] void Memory::WriteBytesOfWord(uint16_t segment, uint16_t offset, uint16_t value) {
  Write8(segment, offset, static_cast<uint8_t>(value));
  Write8(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(value >> 8));
}

void Memory::WriteWordMapped(uint16_t segment, uint16_t offset, uint16_t value) {
  const uint32_t address = (uint32_t{segment} << 4) + offset;
  if (offset == 0xFFFF || (address & (kPageBytes - 1)) == kPageBytes - 1) [[unlikely]] {
    // The second byte wraps to the segment's start or lies on the next page of the map.
    return WriteBytesOfWord(segment, offset, value);
  }
  const int64_t at = Resolve(address);
  if (at < 0) return;
  if (at >= kTextStart) {
    const uint32_t in_text = static_cast<uint32_t>(at) - kTextStart;
    if (pending_fills_ >> (in_text / kPageBytes) & 1) [[unlikely]] {
      WritePendingFill(static_cast<int>(in_text / kPageBytes));
    }
    // The second byte's count last: a word at an even address is one cell.
    if (cell_writes_) {
      cell_writes_[in_text / 2] = text_writes_ + 1;
      cell_writes_[(in_text + 1) / 2] = text_writes_ + 2;
    }
    text_writes_ += 2;
  }
  bytes_[at] = static_cast<uint8_t>(value);
  bytes_[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Memory::ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const {
  if (InConventional(segment, offset, out.size())) {
    std::memcpy(out.data(), bytes_ + Linear(segment, offset), out.size());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = Read8(segment, static_cast<uint16_t>(offset + i));
  }
}

void Memory::WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> in) {
  if (InConventional(segment, offset, in.size())) {
    std::memcpy(bytes_ + Linear(segment, offset), in.data(), in.size());
    return;
  }
  // As one Write8 a byte, a page of the map at a time (see FillWords).
  for (size_t done = 0; done < in.size();) {
    const uint16_t at_offset = static_cast<uint16_t>(offset + done);
    const uint32_t address = Linear(segment, at_offset);
    const size_t run = std::min<size_t>(
        {in.size() - done, kPageBytes - (address & (kPageBytes - 1)), 0x10000u - at_offset});
    const int64_t at = Resolve(address);
    if (at >= 0) {
      WritePendingFillAt(at);
      std::memcpy(bytes_ + at, in.data() + done, run);
      if (at >= kTextStart) CountTextRun(at, static_cast<uint32_t>(run));
    }
    done += run;
  }
}

void Memory::FillWords(uint16_t segment, uint16_t offset, uint32_t count, uint16_t value) {
  const uint8_t halves[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  const uint32_t total = count * 2;
  for (uint32_t done = 0; done < total;) {
    const uint16_t at_offset = static_cast<uint16_t>(offset + done);
    const uint32_t address = Linear(segment, at_offset);
    // Every 4 KiB page of the address space lands in one piece of `bytes_` (or nowhere): one
    // Resolve a page rather than one a byte. A run also stops where the offset wraps.
    const uint32_t run =
        std::min({total - done, kPageBytes - (address & (kPageBytes - 1)), 0x10000u - at_offset});
    const int64_t at = Resolve(address);
    // The pattern starts with the half that byte `done` takes.
    const uint8_t even = halves[done % 2], odd = halves[(done + 1) % 2];
    if (at >= kTextStart && run == kPageBytes) {
      // A whole text page: its fill is kept, to be written out if a part of it is written.
      const int page = TextPage(at);
      pending_fills_ |= static_cast<uint16_t>(1u << page);
      fill_bytes_[page][0] = even;
      fill_bytes_[page][1] = odd;
      fill_counts_[page] = text_writes_ + 2;  // the count of the page's second byte
      text_writes_ += run;
    } else if (at >= 0) {
      WritePendingFillAt(at);
      FillPattern(bytes_ + at, run, even, odd);
      if (at >= kTextStart) CountTextRun(at, run);
    }
    done += run;
  }
}

}  // namespace pc
