// Tests of the DOS packing of host times against the C library's local time, in zones with
// daylight saving, half-hour offsets and leap seconds.
#include "pc/drives/dos_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

// Times drawn from all over the range and gathered about the moments the packing turns on:
// local midnights (a quarter of an hour that an odd offset splits between two days), the ends
// of the DOS range in zones far from UTC, and changes of offset, in zone files and in zones
// given as rules, in an order that keeps the packer's remembered quarters changing, and the
// same second packed twice in a row.
TEST(DosTimePacker, PacksGeneratedTimesAsTheCLibraryDoes) {
  const char* zones[] = {"UTC",
                         "XYZ-1:23:45",
                         "ABC+3:07:13DEF,M3.5.0/1:11:11,M10.5.0/2:22:22",
                         "Pacific/Kiritimati",
                         "Etc/GMT+12",
                         "America/Sao_Paulo",
                         "Africa/Casablanca",
                         "right/America/New_York"};
  std::mt19937_64 random(1980);
  for (const char* zone : zones) {
    if (zone[0] != 'X' && zone[0] != 'A' && zone[0] != 'U' &&
        !std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone)) {
      continue;
    }
    SCOPED_TRACE(zone);
    Zone in(zone);
    std::vector<int64_t> times;
    for (int i = 0; i < 20000; ++i) times.push_back(static_cast<int64_t>(random() % 4600000000));
    for (int64_t edge : {int64_t{315532800}, int64_t{4354819200}}) {
      for (int64_t t = edge - 2 * 86400 - 60; t < edge + 2 * 86400 + 60; t += 599) {
        times.insert(times.end(), {t, t, t + 1});  // a second again, and the next
      }
    }
    for (int i = 0; i < 3000; ++i) {
      int64_t midnight = static_cast<int64_t>(random() % 4400000000) / 86400 * 86400;
      for (int64_t near = -6000; near <= 6000; near += 1 + static_cast<int64_t>(random() % 700)) {
        times.push_back(midnight + near);
      }
    }
    times.insert(times.end(), {INT64_MIN, int64_t{-1} << 40, -1, 0, INT64_MAX});
    std::shuffle(times.begin() + times.size() / 2, times.end(), random);
    DosTimePacker packer;
    for (int64_t t : times) {
      DosStamp got = packer.Pack(t), want = Expected(t);
      ASSERT_EQ(want.time, got.time) << t;
      ASSERT_EQ(want.date, got.date) << t;
    }
  }
}

}  // namespace
}  // namespace pc
