// DirOp on an in-memory drive C: and the empty floppy A:.
#include "dos/dir_op.h"

#include "dos/error_code.h"
#include "support/machine_with_c.h"

namespace dos {
namespace {

using pc::kDriveC;

// Calls DirOp on a memory drive and checks the drive number, path string and error code it leaves
// behind. Run hands DirOp its own copies of the drive and path and returns them as DirOp left
// them, so a test can compare what went in with what came out. Drive 0 means the current drive, 1
// is A: and 3 is C:. Calls within one test share the machine, so a directory set by one Run is
// where the next one starts.
class DirOpTest : public testing_support::MemoryDriveTest {
 protected:
  struct Result {
    int16_t drive;
    int16_t error;
    std::string path;
  };
  Result Run(int16_t op, int16_t drive, std::string path) {
    // No test expects -99, so a DirOp that returned without setting the error would fail the
    // comparison and not pass for 0.
    int16_t error = -99;
    DirOp(library_, op, drive, path, error);
    // Holds only while the default handler was in the vector before the call; a test that installs
    // its own handler has to call DirOp directly.
    EXPECT_EQ(pc::kDefaultCriticalHandler, machine_.Vector(0x24)) << "trap left in place";
    return {drive, error, path};
  }
  std::string Current() { return machine_.dos().current_directory(kDriveC); }
};

TEST_F(DirOpTest, BlankPathKeepsDriveAndDirectory) {
  ASSERT_EQ(0, Run(dir_op::kChangeDirectory, 0, "\\UTIL\\BIN").error);
  Result r = Run(dir_op::kChangeDirectory, 0, std::string(65, ' '));
  EXPECT_EQ(3, r.drive);
  EXPECT_EQ(error_code::kPathNotFound, r.error);
  EXPECT_EQ("UTIL\\BIN", Current());
  EXPECT_EQ(0, prompts());
}

TEST_F(DirOpTest, GetDirectoryWritesIntoTheStringWithoutChangingItsLength) {
  Result root = Run(dir_op::kGetDirectory, 0, std::string(65, 'x'));
  EXPECT_EQ(0, root.error);
  EXPECT_EQ(3, root.drive);
  // The root has an empty path, so only the closing NUL is written and the other 64 characters
  // keep their x.
  EXPECT_EQ('\0' + std::string(64, 'x'), root.path);

  ASSERT_EQ(0, Run(dir_op::kChangeDirectory, 0, "UTIL\\BIN").error);
  Result sub = Run(dir_op::kGetDirectory, 3, std::string(65, ' '));
  // Eight characters, the NUL and 56 untouched blanks make up the 65 passed in.
  EXPECT_EQ(std::string("UTIL\\BIN") + '\0' + std::string(56, ' '), sub.path);

  // A string too short for the directory receives what fits, and no more.
  Result shorter = Run(dir_op::kGetDirectory, 0, "abcd");
  // UTIL\BIN is still current; its first four characters fill the string and leave no room for a
  // NUL.
  EXPECT_EQ("UTIL", shorter.path);
}

TEST_F(DirOpTest, GetDirectoryOfAMissingDriveFails) {
  Result r = Run(dir_op::kGetDirectory, 5, std::string(65, ' '));
  EXPECT_EQ(error_code::kInvalidDrive, r.error);
  // The drive comes back as the current one, not the 5 that was asked for, and the path is
  // untouched.
  EXPECT_EQ(3, r.drive);
  EXPECT_EQ(std::string(65, ' '), r.path);
}

TEST_F(DirOpTest, UnknownOpReadsTheDirectory) {
  ASSERT_EQ(0, Run(dir_op::kChangeDirectory, 0, "DOS").error);
  Result r = Run(7, 0, std::string(10, ' '));
  EXPECT_EQ(0, r.error);
  EXPECT_EQ(std::string("DOS") + '\0' + std::string(6, ' '), r.path);
}

TEST_F(DirOpTest, EmptyFloppyGivesDriveNotReadyWithoutAPrompt) {
  Result r = Run(dir_op::kChangeDirectory, 1, std::string("A:\\") + '\0');
  EXPECT_EQ(error_code::kDriveNotReady, r.error);
  // A: stays selected although the directory change on it failed.
  EXPECT_EQ(1, r.drive);
  EXPECT_EQ(0, prompts());
}

TEST_F(DirOpTest, PutsBackTheHandlerThatWasThereAndKeepsItFromTheError) {
  int calls = 0;
  pc::FarPointer own = machine_.InstallCallback([&](pc::Registers& r) {
    ++calls;
    // AL = 3 is the INT 24h answer for failing the call. The count must stay 0, because DirOp's
    // own trap takes the error first.
    r.set_al(3);
  });
  machine_.SetVector(0x24, own);
  int16_t op = 2, drive = 1, error = -99;
  std::string path = "\\";
  DirOp(library_, op, drive, path, error);
  EXPECT_EQ(error_code::kDriveNotReady, error);
  EXPECT_EQ(1, drive);
  EXPECT_EQ(0, calls);
  EXPECT_EQ(own, machine_.Vector(0x24));
}

TEST_F(DirOpTest, SelectingAMissingDriveChangesTheCurrentDrivesDirectory) {
  Result r = Run(dir_op::kChangeDirectory, 2, "\\DOS");  // B: does not exist
  EXPECT_EQ(0, r.error);
  EXPECT_EQ(3, r.drive);
  EXPECT_EQ("DOS", Current());

  auto d = std::make_unique<testing_support::MemoryDrive>();
  d->AddDirectory("GAMES");
  machine_.dos().Mount(pc::kDriveD, std::move(d));
  r = Run(dir_op::kChangeDirectory, 4, "GAMES");
  EXPECT_EQ(0, r.error);
  EXPECT_EQ(4, r.drive);
  // The kernel counts drives from 0 and DirOp from 1, so D: is 3 here and 4 in the result.
  EXPECT_EQ("GAMES", machine_.dos().current_directory(3));
}

TEST_F(DirOpTest, PathEndsAtItsFirstNul) {
  EXPECT_EQ(0, Run(dir_op::kChangeDirectory, 0, std::string("UTIL") + '\0' + "garbage").error);
  EXPECT_EQ("UTIL", Current());
}

TEST_F(DirOpTest, MakesAndRemovesDirectories) {
  EXPECT_EQ(0, Run(dir_op::kMakeDirectory, 0, "NEW").error);
  EXPECT_TRUE(c_->Exists("NEW"));
  EXPECT_EQ(error_code::kAccessDenied, Run(dir_op::kMakeDirectory, 0, "NEW").error);
  EXPECT_EQ(error_code::kPathNotFound, Run(dir_op::kMakeDirectory, 0, "NOWHERE\\NEW").error);
  EXPECT_EQ(0, Run(dir_op::kRemoveDirectory, 0, "NEW").error);
  EXPECT_FALSE(c_->Exists("NEW"));
  EXPECT_EQ(error_code::kPathNotFound, Run(dir_op::kRemoveDirectory, 0, "NEW").error);
}

TEST_F(DirOpTest, RemovingTheCurrentDirectoryIsRefused) {
  ASSERT_EQ(0, Run(dir_op::kChangeDirectory, 0, "UTIL\\BIN").error);
  Result r = Run(dir_op::kRemoveDirectory, 0, "\\UTIL\\BIN");
  EXPECT_EQ(error_code::kCurrentDirectory, r.error);
  EXPECT_EQ(3, r.drive);
  EXPECT_TRUE(c_->Exists("UTIL\\BIN"));
}

TEST_F(DirOpTest, RefusedWritesGiveTheDosError) {
  // An Error status reaches the caller under its own code, while a Critical one goes through INT
  // 24h and, for this write, ends as kFailOnInt24.
  c_->set_write_status(pc::DriveStatus::Error(pc::dos_error::kAccessDenied));
  EXPECT_EQ(error_code::kAccessDenied, Run(dir_op::kMakeDirectory, 0, "NEW").error);
  c_->set_write_status(pc::DriveStatus::Critical(pc::critical_error::kWriteProtect));
  Result r = Run(dir_op::kMakeDirectory, 0, "NEW");
  EXPECT_EQ(error_code::kFailOnInt24, r.error);
  EXPECT_EQ(3, r.drive);
  EXPECT_EQ(0, prompts());
  EXPECT_FALSE(c_->Exists("NEW"));
}

TEST_F(DirOpTest, CriticalErrorsGiveTheirCode) {
  c_->set_read_status(pc::DriveStatus::Critical(pc::critical_error::kDataError));
  EXPECT_EQ(error_code::kDataError, Run(dir_op::kChangeDirectory, 0, "UTIL").error);
  // Only reads fail here, so removing a directory meets the error while reading the drive.
  EXPECT_EQ(error_code::kDataError, Run(dir_op::kRemoveDirectory, 0, "UTIL").error);
  EXPECT_EQ(0, prompts());
}

}  // namespace
}  // namespace dos
