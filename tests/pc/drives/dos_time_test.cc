// Tests of the DOS packing of host times against the C library's local time, in zones with
// daylight saving, half-hour offsets and leap seconds.
#include "pc/drives/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace pc {
namespace {

// The packing as the C library alone gives it.
DosStamp Expected(int64_t seconds) {
  time_t moment = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr) return seconds < 0 ? kFirstDosStamp : kLastDosStamp;
  long year = local.tm_year + 1900L;
  if (year < 1980) return kFirstDosStamp;
  if (year > 2107) return kLastDosStamp;
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2)),
          static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

// Sets the process's zone for the life of the object.
class Zone {
 public:
  explicit Zone(const char* name) {
    const char* before = std::getenv("TZ");
    if (before != nullptr) before_ = before;
    had_ = before != nullptr;
    setenv("TZ", name, 1);
    tzset();
  }
  ~Zone() {
    if (had_) {
      setenv("TZ", before_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::string before_;
  bool had_ = false;
};

TEST(DosTimePacker, PacksAsTheCLibraryDoesInEveryZone) {
  for (const char* zone : {"UTC", "Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe",
                           "Asia/Kathmandu", "right/Europe/London"}) {
    if (!std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) continue;
    SCOPED_TRACE(zone);
    Zone in(zone);
    DosTimePacker packer;
    // From before 1980 to after 2107, in steps that visit every time of day and year, and
    // every second about each change of offset found on the way.
    auto offset_at = [](int64_t t) {
      time_t moment = static_cast<time_t>(t);
      struct tm local {};
      localtime_r(&moment, &local);
      return local.tm_gmtoff;
    };
    const int64_t step = 86400 + 3600 + 7 * 60 + 11;
    for (int64_t t = 250000000; t < 4500000000; t += step) {
      if (offset_at(t) != offset_at(t - step)) {
        // The first second of the new offset, and the seconds about it.
        int64_t low = t - step, high = t;
        while (high - low > 1) {
          int64_t middle = low + (high - low) / 2;
          (offset_at(middle) == offset_at(t) ? high : low) = middle;
        }
        for (int64_t near = high - 90; near < high + 90; ++near) {
          DosStamp got = packer.Pack(near), want = Expected(near);
          ASSERT_EQ(want.time, got.time) << near;
          ASSERT_EQ(want.date, got.date) << near;
        }
      }
      DosStamp got = packer.Pack(t), want = Expected(t);
      ASSERT_EQ(want.time, got.time) << t;
      ASSERT_EQ(want.date, got.date) << t;
    }
  }
}

TEST(DosTimePacker, ClampsToTheDosRange) {
  Zone in("UTC");
  DosTimePacker packer;
  for (int64_t t : {int64_t{-1} << 40, int64_t{-1}, int64_t{0}, int64_t{315532799}}) {
    EXPECT_EQ(kFirstDosStamp.date, packer.Pack(t).date) << t;
    EXPECT_EQ(kFirstDosStamp.time, packer.Pack(t).time) << t;
  }
  for (int64_t t : {int64_t{4354819200}, int64_t{1} << 40, INT64_MAX}) {
    EXPECT_EQ(kLastDosStamp.date, packer.Pack(t).date) << t;
    EXPECT_EQ(kLastDosStamp.time, packer.Pack(t).time) << t;
  }
  EXPECT_EQ((0 << 9) | (1 << 5) | 1, packer.Pack(315532800).date);       // 1980-01-01 00:00:00
  EXPECT_EQ((23 << 11) | (59 << 5) | 29, packer.Pack(4354819199).time);  // 2107-12-31 23:59:59
}

}  // namespace
}  // namespace pc
