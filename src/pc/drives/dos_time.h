// DOS packed time and date of a host modification time, in local time.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

/// A DOS time and date stamp.
struct DosStamp {
  uint16_t time = 0;  // hours in bits 15-11, minutes 10-5, seconds / 2 in 4-0
  uint16_t date = 0;  // year - 1980 in bits 15-9, month 8-5, day 4-0
};

/// The first and the last moment the packed fields hold: 1 January 1980 and the last
/// two-second step of 2107.
inline constexpr DosStamp kFirstDosStamp{0, (0 << 9) | (1 << 5) | 1};
inline constexpr DosStamp kLastDosStamp{(23 << 11) | (59 << 5) | 29, (127 << 9) | (12 << 5) | 31};

/// Packs modification times the DOS way, in the local time zone: years before 1980 as its first
/// moment, after 2107 as its last, a leap second as :58. One packer serves one thread; it keeps
/// the zone's offsets it has looked up, so that most times cost no call into the C library
/// (whose local-time conversion takes a process-wide lock).
class DosTimePacker {
 public:
  DosStamp Pack(int64_t seconds);

 private:
  // One quarter of an hour of time, and the local offset that holds all through it.
  struct Quarter {
    int64_t number = INT64_MIN;
    bool steady = false;  // one offset holds from its first to its last second
    int64_t offset = 0;
  };
  const Quarter& QuarterOf(int64_t seconds);

  std::array<Quarter, 64> quarters_{};
  // The local day last packed (days from 1970-01-01) and its date, when within the DOS range.
  int64_t day_ = INT64_MIN;
  uint16_t date_ = 0;
};

}  // namespace pc
