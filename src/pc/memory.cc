// The memory map: conventional RAM below A0000h, the adapter's text memory, open bus elsewhere.
#include "pc/memory.h"

#include <cstring>

namespace pc {
namespace {
constexpr uint32_t kMegabyte = 0x100000;
constexpr uint32_t kMonoStart = 0xB0000;
constexpr uint32_t kColourStart = 0xB8000;
constexpr uint32_t kTextEnd = 0xC0000;

// Whether `size` bytes from segment:offset lie in conventional memory, the offset not wrapping.
bool InConventional(uint16_t segment, uint16_t offset, size_t size) {
  return offset + size <= 0x10000 && Linear(segment, offset) + size <= Memory::kConventionalEnd;
}
}  // namespace

Memory::Memory(const AdapterTraits& traits) : traits_(traits), bytes_(kMegabyte, 0) {}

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
  if (at >= 0) bytes_[static_cast<size_t>(at)] = value;
}

uint8_t* Memory::Plain(uint16_t segment, uint16_t offset, size_t size) {
  return InConventional(segment, offset, size) ? bytes_.data() + Linear(segment, offset) : nullptr;
}

void Memory::ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> out) const {
  if (InConventional(segment, offset, out.size())) {
    std::memcpy(out.data(), bytes_.data() + Linear(segment, offset), out.size());
    return;
  }
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = Read8(segment, static_cast<uint16_t>(offset + i));
  }
}

void Memory::WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> in) {
  if (InConventional(segment, offset, in.size())) {
    std::memcpy(bytes_.data() + Linear(segment, offset), in.data(), in.size());
    return;
  }
  for (size_t i = 0; i < in.size(); ++i) {
    Write8(segment, static_cast<uint16_t>(offset + i), in[i]);
  }
}

}  // namespace pc
