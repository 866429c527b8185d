// Words of the PC's memory as a program reads them where they lie: little-endian whatever the
// host's byte order, each one load or store.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace pc {

template <typename Word>
Word SwappedToLittle(Word value) {
  if constexpr (std::endian::native == std::endian::little) return value;
  if constexpr (sizeof value == 8) return __builtin_bswap64(value);
  if constexpr (sizeof value == 4) return __builtin_bswap32(value);
  return __builtin_bswap16(value);
}

template <typename Word>
Word LoadLittle(const uint8_t* bytes) {
  Word value;
  std::memcpy(&value, bytes, sizeof value);
  return SwappedToLittle(value);
}

template <typename Word>
void StoreLittle(uint8_t* bytes, Word value) {
  value = SwappedToLittle(value);
  std::memcpy(bytes, &value, sizeof value);
}

}  // namespace pc
