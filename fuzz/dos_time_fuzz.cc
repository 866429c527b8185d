// libFuzzer target: DOS stamps of arbitrary times in one of several zones, each compared with
// the C library's local time packed the plain way; the packer is kept from one input to the
// next, as a reader thread keeps it from one directory to the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "pc/drives/dos_time.h"

namespace {

pc::DosStamp Expected(int64_t seconds) {
  time_t moment = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr) {
    return seconds < 0 ? pc::kFirstDosStamp : pc::kLastDosStamp;
  }
  long year = local.tm_year + 1900L;
  if (year < 1980) return pc::kFirstDosStamp;
  if (year > 2107) return pc::kLastDosStamp;
  int second = local.tm_sec > 59 ? 59 : local.tm_sec;
  return {static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (second / 2)),
          static_cast<uint16_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday)};
}

}  // namespace

// Input: a byte choosing the zone, then times as eight-byte numbers; each time is taken as it
// stands and, to keep most inside the DOS range, folded into 1979 to 2108 too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kZones[] = {"UTC0",
                                       "Europe/Berlin",
                                       "America/St_Johns",
                                       "Australia/Lord_Howe",
                                       "right/Europe/London",
                                       "XYZ-1:23:45",
                                       "ABC+3:07:13DEF,M3.5.0/1:11:11,M10.5.0/2:22:22"};
  static int zone = -1;
  static pc::DosTimePacker packer;
  if (size == 0) return 0;
  int wanted = data[0] % static_cast<int>(sizeof kZones / sizeof kZones[0]);
  if (wanted != zone) {
    setenv("TZ", kZones[wanted], 1);
    tzset();
    zone = wanted;
    packer = pc::DosTimePacker();  // its quarters are the old zone's
  }
  for (size_t at = 1; at + 8 <= size; at += 8) {
    int64_t raw = 0;
    std::memcpy(&raw, data + at, sizeof raw);
    constexpr int64_t kFrom = 315532800 - 400 * 86400, kSpan = 130 * 366 * 86400LL;
    for (int64_t t : {raw, kFrom + static_cast<int64_t>(static_cast<uint64_t>(raw) % kSpan)}) {
      pc::DosStamp got = packer.Pack(t), want = Expected(t);
      if (got.time != want.time || got.date != want.date) __builtin_trap();
    }
  }
  return 0;
}
