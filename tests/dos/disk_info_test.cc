// DiskInfo on an in-memory drive C: and the empty floppy A:.
#include "dos/disk_info.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"
#include "support/machine_with_c.h"

namespace dos {
namespace {

// Runs DiskInfo on memory drives and checks the byte counts, the current directory and the error
// code. Run starts each call from a fresh Result whose marker values show which outputs DiskInfo
// wrote, and checks that the critical-error vector was restored.
class DiskInfoTest : public testing_support::MemoryDriveTest {
 protected:
  struct Result {
    int16_t error = -99;
    int32_t free = -7;
    int32_t total = -7;
    std::string directory = std::string(65, ' ');
  };
  Result Run(int16_t drive) {
    Result r;
    DiskInfo(library_, drive, r.directory, r.free, r.total, r.error);
    EXPECT_EQ(pc::kDefaultCriticalHandler, machine_.Vector(0x24)) << "trap left in place";
    return r;
  }
};

TEST_F(DiskInfoTest, MultipliesClustersByTheClusterSize) {
  struct Case {
    pc::DiskSpace space;
    int32_t free;
    int32_t total;
  };
  // The first two numbers multiply to the bytes per cluster, then the third gives the free and the
  // fourth the total bytes: 4 * 512 = 2048, times 10000 is 20480000. In the last row 0xFFFE *
  // 0xFFFF leaves 2 in 16 bits, hence 6 and 10.
  const Case cases[] = {
      {{4, 512, 10000, 40000}, 20480000, 81920000},
      {{64, 512, 65535, 65535}, 2147450880, 2147450880},  // the largest 16-bit volume
      {{1, 512, 0, 2847}, 0, 1457664},
      // The bytes per cluster are a 16-bit product: 65,536 and beyond wrap.
      {{128, 512, 10, 20}, 0, 0},
      {{0xFFFE, 0xFFFF, 3, 5}, 6, 10},
  };
  for (const Case& c : cases) {
    c_->set_space(c.space);
    Result r = Run(3);
    EXPECT_EQ(0, r.error);
    EXPECT_EQ(c.free, r.free);
    EXPECT_EQ(c.total, r.total);
  }
}

TEST_F(DiskInfoTest, ReadsTheCurrentDirectoryOfTheCurrentDrive) {
  // A second drive at its own root would give an empty directory if drive 0 did not resolve to C:.
  machine_.dos().Mount(pc::kDriveD, std::make_unique<testing_support::MemoryDrive>());
  ASSERT_FALSE(calls::ChangeDirectory(library_, "\\UTIL\\BIN").failed);
  Result result = Run(0);
  EXPECT_EQ(0, result.error);
  EXPECT_EQ(std::string("UTIL\\BIN") + '\0' + std::string(56, ' '), result.directory);
  EXPECT_EQ(2000 * 4 * 512, result.total);  // the memory drive's figures
}

TEST_F(DiskInfoTest, InvalidDriveLeavesTheCountsAlone) {
  Result r = Run(5);
  EXPECT_EQ(error_code::kInvalidDrive, r.error);
  EXPECT_EQ(-7, r.free);
  EXPECT_EQ(-7, r.total);
  EXPECT_EQ(std::string(65, ' '), r.directory);
}

TEST_F(DiskInfoTest, FailedFreeSpaceQueryGivesFifteen) {
  c_->set_read_status(pc::DriveStatus::Critical(pc::critical_error::kGeneralFailure));
  Result r = Run(3);
  // The cause is not passed on: a general failure here and the empty floppy below give the same
  // code.
  EXPECT_EQ(error_code::kFreeSpaceInvalidDrive, r.error);
  EXPECT_EQ(-7, r.free);
  EXPECT_EQ(-7, r.total);
  EXPECT_EQ('\0', r.directory[0]);  // the directory query had succeeded

  Result floppy = Run(1);
  EXPECT_EQ(error_code::kFreeSpaceInvalidDrive, floppy.error);
  EXPECT_EQ(0, prompts());
}

}  // namespace
}  // namespace dos
