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
  DosStamp Pack(int64_t seconds) {
    // The files of a directory were often written in the same second.
    if (seconds == last_seconds_) return last_stamp_;
    // Two days beyond the DOS range in UTC are beyond it in every zone.
    if (seconds < kSurelyBefore1980) return kFirstDosStamp;
    if (seconds > kSurelyAfter2107) return kLastDosStamp;
    // From here on `seconds` is positive, so that dividing it rounds down.
    const uint64_t number = static_cast<uint64_t>(seconds) / kQuarterSeconds;
    const Quarter& quarter = quarters_[number % quarters_.size()];
    if (quarter.number != static_cast<int64_t>(number) || !quarter.steady) {
      return PackAnew(seconds);
    }
    return PackWithin(quarter, seconds);
  }

 private:
  static constexpr int64_t kQuarterSeconds = 900;
  static constexpr int64_t kDaySeconds = 86400;
  static constexpr int64_t kSurelyBefore1980 = 315532800 - 2 * kDaySeconds;
  static constexpr int64_t kSurelyAfter2107 = 4354819200 + 2 * kDaySeconds;

  // One quarter of an hour of time, and the local offset that holds all through it.
  struct Quarter {
    int64_t number = INT64_MIN;
    bool steady = false;  // one offset holds from its first to its last second
    int64_t offset = 0;
    // When steady: the moment the local day of its first second begins, and that day's DOS
    // date, or the whole stamp a day before 1980 or after 2107 packs as.
    int64_t day_start = 0;
    uint16_t date = 0;
    bool clamped = false;
    DosStamp clamp;
  };
  const Quarter& QuarterOf(int64_t seconds);
  // Pack for a time in the steady `quarter`: within the local day of the quarter's first
  // second only the clock differs.
  DosStamp PackWithin(const Quarter& quarter, int64_t seconds) {
    const uint64_t in_day = static_cast<uint64_t>(seconds - quarter.day_start);
    if (in_day >= kDaySeconds) return PackedOnAnotherDay(quarter, seconds);
    if (quarter.clamped) return quarter.clamp;
    const uint32_t within = static_cast<uint32_t>(in_day);
    const uint32_t hour = within / 3600, minute = within / 60 % 60, second = within % 60;
    last_seconds_ = seconds;
    last_stamp_ = {static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)),
                   quarter.date};
    return last_stamp_;
  }
  static DosStamp PackedOnAnotherDay(const Quarter& quarter, int64_t seconds);
  // Pack for a time whose quarter is not remembered or is not steady.
  DosStamp PackAnew(int64_t seconds);

  std::array<Quarter, 64> quarters_{};
  // The last time packed within a remembered quarter, and its stamp; the first value is right
  // for the time it holds.
  int64_t last_seconds_ = INT64_MIN;
  DosStamp last_stamp_ = kFirstDosStamp;
};

}  // namespace pc
