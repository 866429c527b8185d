// The memory map: conventional RAM below A0000h, the adapter's text memory, open bus elsewhere.
#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace pc {
namespace {
constexpr uint32_t kMegabyte = 0x100000;
constexpr uint32_t kMonoStart = 0xB0000;
constexpr uint32_t kColourStart = 0xB8000;
constexpr uint32_t kTextEnd = 0xC0000;
// The grain of the memory map: no region and no mirror of one starts inside such a page.
constexpr uint32_t kPageBytes = 0x1000;
constexpr uint32_t kTextCells = (kTextEnd - kMonoStart) / 2;

// Whether `size` bytes from segment:offset lie in conventional memory, the offset not wrapping.
bool InConventional(uint16_t segment, uint16_t offset, size_t size) {
  return offset + size <= 0x10000 && Linear(segment, offset) + size <= Memory::kConventionalEnd;
}
}  // namespace

// calloc takes a block this large as fresh zero pages from the system, so that only the pages
// a run touches cost anything, where a filled vector would touch all 256 of them at start.
Memory::Memory(const AdapterTraits& traits)
    : traits_(traits),
      bytes_(static_cast<uint8_t*>(std::calloc(kMegabyte, 1))),
      cell_writes_(static_cast<uint64_t*>(std::calloc(kTextCells, sizeof(uint64_t)))) {
  if (bytes_ == nullptr || cell_writes_ == nullptr) throw std::bad_alloc();
}

void Memory::CountTextWrite(int64_t at) {
  if (at >= kMonoStart && at < kTextEnd) cell_writes_[(at - kMonoStart) / 2] = ++text_writes_;
}

void Memory::CountTextRun(int64_t at, uint32_t run) {
  // As CountTextWrite for each byte in turn: a cell keeps the count of the last of its bytes.
  // A page of text memory never runs past its end.
  const uint64_t first = text_writes_ + 1;  // the count of byte i is first + i
  uint64_t* cells = cell_writes_.get() + (at - kMonoStart) / 2;
  uint32_t i = 0;
  if ((at - kMonoStart) % 2 == 1) *cells++ = first + i++;
  const uint32_t pairs = (run - i) / 2;
  for (uint32_t k = 0; k < pairs; ++k) cells[k] = first + i + 1 + 2 * uint64_t{k};
  cells += pairs;
  i += 2 * pairs;
  if (i < run) *cells = first + i;
  text_writes_ += run;
}

uint64_t Memory::CellWriteCount(uint16_t segment, uint16_t offset) const {
  int64_t at = Resolve(Linear(segment, offset));
  return at >= kMonoStart && at < kTextEnd ? cell_writes_[(at - kMonoStart) / 2] : 0;
}

int64_t Memory::Resolve(uint32_t address) const {
  address &= kMegabyte - 1;
  if (address < kConventionalEnd) return address;
  if (address >= kMonoStart && address < kColourStart) {
    if (!traits_.mono_memory) return -1;
    if (traits_.mono_memory_4k) return kMonoStart + ((address - kMonoStart) & 0xFFF);
    return address;
  }
  if (address >= kColourStart && address < kTextEnd) {
    if (traits_.colour_memory) {
      if (traits_.colour_memory_16k) return kColourStart + ((address - kColourStart) & 0x3FFF);
      return address;
    }
    if (traits_.hercules && (hercules_config_ & 0x02)) return address;
    return -1;
  }
  return -1;
}

uint8_t Memory::ReadLinear(uint32_t address) const {
  int64_t at = Resolve(address);
  return at < 0 ? 0xFF : bytes_[static_cast<size_t>(at)];
}

void Memory::WriteLinear(uint32_t address, uint8_t value) {
  int64_t at = Resolve(address);
  if (at < 0) return;
  bytes_[static_cast<size_t>(at)] = value;
  CountTextWrite(at);
}

void Memory::ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const {
  if (InConventional(segment, offset, out.size())) {
    std::memcpy(out.data(), bytes_.get() + Linear(segment, offset), out.size());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = Read8(segment, static_cast<uint16_t>(offset + i));
  }
}

void Memory::WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> in) {
  if (InConventional(segment, offset, in.size())) {
    std::memcpy(bytes_.get() + Linear(segment, offset), in.data(), in.size());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    Write8(segment, static_cast<uint16_t>(offset + i), in[i]);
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
    if (at >= 0) {
      uint8_t* bytes = bytes_.get() + at;
      // Eight bytes at a time, the pattern starting with the half that byte `done` takes.
      const uint8_t even = halves[done % 2], odd = halves[(done + 1) % 2];
      const uint8_t pattern[8] = {even, odd, even, odd, even, odd, even, odd};
      uint32_t i = 0;
      for (; i + 8 <= run; i += 8) std::memcpy(bytes + i, pattern, sizeof pattern);
      for (; i < run; ++i) bytes[i] = halves[(done + i) % 2];
      if (at >= kMonoStart && at < kTextEnd) CountTextRun(at, run);
    }
    done += run;
  }
}

}  // namespace pc
