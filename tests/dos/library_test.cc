// The critical-error traps and the string buffers of the DOS library.
#include "dos/library.h"

#include "dos/dos_calls.h"
#include "dos/error_code.h"
#include "support/machine_with_c.h"

namespace dos {
namespace {

class LibraryTest : public testing_support::MemoryDriveTest {
 protected:
  // Raises "drive not ready" on A: through a change of directory.
  DosResult TouchFloppy() { return calls::ChangeDirectory(library_, "A:\\"); }
};

TEST_F(LibraryTest, TrapRecordsTheCodeAndMapsResults) {
  CriticalErrorTrap& trap = library_.shared_trap();
  trap.Install();
  DosResult r = TouchFloppy();
  EXPECT_EQ(0, prompts());
  EXPECT_EQ(error_code::kDriveNotReady, trap.Map(r));
  EXPECT_EQ(0, trap.recorded());  // the shared copy resets its record
  EXPECT_EQ(error_code::kFailOnInt24, trap.Map(r));
  trap.Remove();
  EXPECT_EQ(pc::kDefaultCriticalHandler, machine_.Vector(0x24));

  CriticalErrorTrap& own = library_.dir_op_trap();
  own.Install();
  r = TouchFloppy();
  EXPECT_EQ(error_code::kDriveNotReady, own.Map(r));
  EXPECT_EQ(error_code::kDriveNotReady, own.recorded());  // DirOp's copy keeps it until cleared
  DosResult ok;
  EXPECT_EQ(error_code::kDriveNotReady, own.Map(ok));  // DirOp clears it before each request
  own.Remove();
}

TEST_F(LibraryTest, NestedInstallsRestoreTheOuterVector) {
  CriticalErrorTrap& trap = library_.shared_trap();
  trap.Install();
  pc::FarPointer handler = machine_.Vector(0x24);
  EXPECT_NE(pc::kDefaultCriticalHandler, handler);
  trap.Install();
  trap.Remove();
  EXPECT_EQ(handler, machine_.Vector(0x24));
  trap.Remove();
  EXPECT_EQ(pc::kDefaultCriticalHandler, machine_.Vector(0x24));
  trap.Remove();  // one too many changes nothing
  EXPECT_EQ(pc::kDefaultCriticalHandler, machine_.Vector(0x24));
  // Once removed, the trap installs again for the next service.
  trap.Install();
  EXPECT_EQ(handler, machine_.Vector(0x24));
  trap.Remove();
}

TEST_F(LibraryTest, StringsGoToDosUpToTheirFirstNul) {
  pc::FarPointer at = library_.PutString(std::string("C:\\DOS") + '\0' + "XYZ");
  EXPECT_EQ("C:\\DOS", library_.ReadString(at, 100));
  at = library_.PutString(std::string(400, 'A'), 1);
  EXPECT_EQ(Library::kStringSize - 1u, library_.ReadString(at, 1000).size());
  EXPECT_EQ("C:\\DOS", library_.ReadString(library_.PutString("C:\\DOS"), 100));
}

}  // namespace
}  // namespace dos
