// DriveInfo: the version check and the removable and remote queries.
#include "dos/drive_info.h"

#include "dos/error_code.h"
#include "support/machine_with_c.h"

namespace dos {
namespace {

using pc::kDriveC;

// Runs DriveInfo with a drive letter and checks its removable and remote answers and its error
// code. Both answers start at 77, a value no query gives, so a test can tell an answer of 0 from
// one that was never written.
class DriveInfoTest : public testing_support::MemoryDriveTest {
 protected:
  struct Result {
    int16_t removable = 77;
    int16_t remote = 77;
    int16_t error = -99;
  };
  Result Run(const std::string& letter) {
    Result r;
    DriveInfo(library_, letter, r.removable, r.remote, r.error);
    return r;
  }
};

TEST_F(DriveInfoTest, LocalRemoteAndRemovableDrives) {
  Result local = Run("c:");
  EXPECT_EQ(0, local.error);
  EXPECT_EQ(0, local.removable);
  EXPECT_EQ(0, local.remote);

  c_->set_remote(true);
  Result remote = Run("C");
  EXPECT_EQ(0, remote.error);
  EXPECT_EQ(0, remote.removable);
  // Remote is a single bit left in its place, 4096 = 1 << 12, not turned into -1 as removable is.
  EXPECT_EQ(4096, remote.remote);

  Result floppy = Run("a:");
  EXPECT_EQ(0, floppy.error);
  EXPECT_EQ(-1, floppy.removable);
  EXPECT_EQ(0, floppy.remote);
}

TEST_F(DriveInfoTest, EmptyLetterMeansTheCurrentDrive) {
  machine_.dos().SetCurrentDrive(pc::kDriveA);
  EXPECT_EQ(-1, Run("").removable);
  machine_.dos().SetCurrentDrive(kDriveC);
  EXPECT_EQ(0, Run("").removable);
}

TEST_F(DriveInfoTest, OlderDosAnswersOneAndWritesNothing) {
  // 3.0 is refused and 3.10 accepted, so the check must look at the minor version too.
  machine_.dos().SetVersion(3, 0);
  Result r = Run("c:");
  EXPECT_EQ(error_code::kDosTooOld, r.error);
  EXPECT_EQ(77, r.removable);
  EXPECT_EQ(77, r.remote);
  machine_.dos().SetVersion(3, 10);
  EXPECT_EQ(0, Run("c:").error);
}

TEST_F(DriveInfoTest, RefusedQueryGivesMinusOne) {
  Result r = Run("q:");
  EXPECT_EQ(error_code::kQueryFailed, r.error);
  EXPECT_EQ(77, r.removable);
  EXPECT_EQ(77, r.remote);
}

}  // namespace
}  // namespace dos
