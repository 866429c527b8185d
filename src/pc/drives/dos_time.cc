// Packing host times into DOS stamps, with the zone's offset kept per quarter of an hour.
#include "pc/drives/dos_time.h"

#include <algorithm>
#include <ctime>

namespace pc {
namespace {

constexpr int64_t kQuarterSeconds = 900;
constexpr int64_t kDaySeconds = 86400;
// Two days beyond the DOS range in UTC are beyond it in every zone.
constexpr int64_t kSurelyBefore1980 = 315532800 - 2 * kDaySeconds;
constexpr int64_t kSurelyAfter2107 = 4354819200 + 2 * kDaySeconds;

int64_t FloorDiv(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  return quotient * divisor > value ? quotient - 1 : quotient;
}

/// A moment as the calendar and the clock show it.
struct Fields {
  int64_t year = 0;
  int month = 0;  // 1-12
  int day = 0;
  int hour = 0, minute = 0, second = 0;
  friend bool operator==(const Fields&, const Fields&) = default;
};

// The calendar fields of `seconds` counted from 1970-01-01 00:00 in the same zone (the
// proleptic Gregorian calendar, days counted in 400-year eras).
Fields FieldsOf(int64_t seconds) {
  int64_t days = FloorDiv(seconds, kDaySeconds);
  int64_t in_day = seconds - days * kDaySeconds;
  days += 719468;  // from 0000-03-01
  int64_t era = FloorDiv(days, 146097);
  int64_t day_of_era = days - era * 146097;
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t month_from_march = (5 * day_of_year + 2) / 153;
  Fields out;
  out.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  out.month = static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  out.year = year_of_era + era * 400 + (out.month <= 2 ? 1 : 0);
  out.hour = static_cast<int>(in_day / 3600);
  out.minute = static_cast<int>(in_day / 60 % 60);
  out.second = static_cast<int>(in_day % 60);
  return out;
}

Fields FieldsOf(const struct tm& local) {
  return {local.tm_year + 1900L, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,         local.tm_min,     local.tm_sec};
}

DosStamp Packed(const Fields& at) {
  if (at.year < 1980) return kFirstDosStamp;
  if (at.year > 2107) return kLastDosStamp;
  int second = std::min(at.second, 59);  // a leap second shows as :58
  return {static_cast<uint16_t>((at.hour << 11) | (at.minute << 5) | (second / 2)),
          static_cast<uint16_t>(((at.year - 1980) << 9) | (at.month << 5) | at.day)};
}

// The C library's answer, for a quarter whose offset changes or that holds a leap second.
DosStamp PackedByLibrary(int64_t seconds) {
  time_t moment = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr) {
    return seconds < 0 ? kFirstDosStamp : kLastDosStamp;
  }
  return Packed(FieldsOf(local));
}

}  // namespace

const DosTimePacker::Quarter& DosTimePacker::QuarterOf(int64_t seconds) {
  int64_t number = FloorDiv(seconds, kQuarterSeconds);
  Quarter& quarter = quarters_[static_cast<uint64_t>(number) % quarters_.size()];
  if (quarter.number == number) return quarter;
  quarter.number = number;
  quarter.steady = false;
  // Steady when the library gives its first and its last second the fields that one offset
  // gives them: no change of offset and no leap second in between.
  time_t first = static_cast<time_t>(number * kQuarterSeconds);
  time_t last = first + kQuarterSeconds - 1;
  struct tm at_first {
  }, at_last{};
  if (localtime_r(&first, &at_first) != nullptr && localtime_r(&last, &at_last) != nullptr &&
      at_first.tm_gmtoff == at_last.tm_gmtoff &&
      FieldsOf(at_first) == FieldsOf(first + at_first.tm_gmtoff) &&
      FieldsOf(at_last) == FieldsOf(last + at_first.tm_gmtoff)) {
    quarter.steady = true;
    quarter.offset = at_first.tm_gmtoff;
  }
  return quarter;
}

DosStamp DosTimePacker::Pack(int64_t seconds) {
  if (seconds < kSurelyBefore1980) return kFirstDosStamp;
  if (seconds > kSurelyAfter2107) return kLastDosStamp;
  const Quarter& quarter = QuarterOf(seconds);
  if (!quarter.steady) return PackedByLibrary(seconds);
  const int64_t local = seconds + quarter.offset;
  // Files of one directory are often of one day: its date is worked out once.
  const int64_t day = FloorDiv(local, kDaySeconds);
  if (day == day_) {
    const int64_t in_day = local - day * kDaySeconds;
    const int hour = static_cast<int>(in_day / 3600);
    const int minute = static_cast<int>(in_day / 60 % 60);
    const int second = static_cast<int>(in_day % 60);
    return {static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)), date_};
  }
  const Fields fields = FieldsOf(local);
  const DosStamp stamp = Packed(fields);
  if (fields.year >= 1980 && fields.year <= 2107) {
    day_ = day;
    date_ = stamp.date;
  }
  return stamp;
}

}  // namespace pc
