// FindFile on real volumes: what it writes on success, and that a failure changes nothing.
#include "survey/find_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>

#include "dos/error_code.h"
#include "support/fat_image.h"
#include "support/machine_with_c.h"
#include "support/temp_dir.h"

namespace survey {
namespace {

namespace error_code = dos::error_code;

using testing_support::FatDrive;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HostDrive;
using testing_support::MachineWithC;
using testing_support::TempDir;

// Sets a host file's modification time to a local date and time.
void SetTime(const std::string& file, int year, int month, int day, int hour, int minute,
             int second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, file.c_str(), times, 0));
}

// FindFile's arguments, with marks in the cells it must leave alone.
struct Search {
  int16_t attribute = 0;
  std::string time_text = "**-**-**";
  std::string date_text = "**-**-**";
  uint32_t size = 12345;
  std::string pattern;
  std::string file_name = std::string(13, '#');
  int16_t error_code = -7;

  void Run(dos::Library& library, int16_t op) {
    FindFile(library, attribute, time_text, date_text, size, pattern, file_name, op, error_code);
  }
  std::string Name() const { return file_name.substr(0, file_name.find('\0')); }
};

TEST(FindFileTest, WritesTimeDateSizeAndName) {
  TempDir dir;
  SetTime(dir.File("A.TXT", 100).string(), 1990, 7, 4, 23, 59, 58);
  SetTime(dir.File("B.DAT", 2048).string(), 2000, 1, 2, 3, 4, 6);
  // Sparse: its size alone is what counts.
  ASSERT_EQ(0, truncate(dir.File("CDEFGHIJ.KLM", 0).c_str(), 0x7E3A2B1C));
  MachineWithC pc(HostDrive(dir.path().string()));

  Search s;
  s.pattern = std::string("C:\\*.*\0", 7);
  s.Run(pc.library(), find_op::kFindFirst);
  ASSERT_EQ(0, s.error_code);
  EXPECT_EQ("A.TXT", s.Name());
  EXPECT_EQ(std::string("A.TXT\0", 6), s.file_name.substr(0, 6));
  EXPECT_EQ(13u, s.file_name.size());
  EXPECT_EQ("23-59-58", s.time_text);
  EXPECT_EQ("07-04-90", s.date_text);
  EXPECT_EQ(100u, s.size);
  EXPECT_EQ(0x20, s.attribute);

  s.pattern = "ignored by a find next";
  s.Run(pc.library(), find_op::kFindNext);
  ASSERT_EQ(0, s.error_code);
  EXPECT_EQ("B.DAT", s.Name());
  EXPECT_EQ("03-04-06", s.time_text);
  EXPECT_EQ("01-02-00", s.date_text);
  EXPECT_EQ(2048u, s.size);

  // Every byte of the size, and a name that fills the field.
  s.Run(pc.library(), find_op::kFindNext);
  ASSERT_EQ(0, s.error_code);
  EXPECT_EQ("CDEFGHIJ.KLM", s.Name());
  EXPECT_EQ(0x7E3A2B1Cu, s.size);

  // The end of the listing: nothing but the error code changes.
  const Search before = s;
  s.Run(pc.library(), find_op::kFindNext);
  EXPECT_EQ(error_code::kNoMoreFiles, s.error_code);
  EXPECT_EQ(before.file_name, s.file_name);
  EXPECT_EQ(before.time_text, s.time_text);
  EXPECT_EQ(before.size, s.size);
  EXPECT_EQ(before.attribute, s.attribute);
}

TEST(FindFileTest, TheNameBufferTakesWhatFitsAndKeepsWhatLiesBeyondTheField) {
  TempDir dir;
  dir.File("LONGNAME.TXT", 1);
  MachineWithC pc(HostDrive(dir.path().string()));
  const struct {
    std::size_t size;
    std::string expected;
  } cases[] = {
      {0, ""},
      {5, "LONGN"},
      {12, "LONGNAME.TXT"},
      {13, std::string("LONGNAME.TXT\0", 13)},
      {16, std::string("LONGNAME.TXT\0###", 16)},
  };
  for (const auto& c : cases) {
    Search s;
    s.file_name = std::string(c.size, '#');
    s.pattern = std::string("C:\\*.*\0", 7);
    s.Run(pc.library(), find_op::kFindFirst);
    ASSERT_EQ(0, s.error_code) << c.size;
    EXPECT_EQ(c.expected, s.file_name) << c.size;
  }
}

TEST(FindFileTest, FindsPlainFilesOnlyWhateverTheirReadOnlyAndArchiveBits) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  image.Copy("HIDDEN.TXT", 1);
  image.Attrib("HIDDEN.TXT", "+h");
  image.Copy("SYSTEM.SYS", 1);
  image.Attrib("SYSTEM.SYS", "+s");
  image.Mkdir("SUB");
  image.Copy("RO.TXT", 3);
  image.Attrib("RO.TXT", "+r");
  image.Copy("NOARC.TXT", 4);
  image.Attrib("NOARC.TXT", "-a");
  image.Label("VOLUME");
  MachineWithC pc(FatDrive(image.path()));

  // The attribute of one file is the search attribute of the next search, as in the scan.
  Search s;
  s.pattern = std::string("C:\\*.*\0", 7);
  std::string found;
  for (int pass = 0; pass < 2; ++pass) {
    for (s.Run(pc.library(), find_op::kFindFirst); s.error_code == 0;
         s.Run(pc.library(), find_op::kFindNext)) {
      found += s.Name() + ":" + std::to_string(s.attribute) + " ";
    }
  }
  EXPECT_EQ("RO.TXT:33 NOARC.TXT:0 RO.TXT:33 NOARC.TXT:0 ", found);
}

TEST(FindFileTest, FailuresLeaveTheArgumentsAlone) {
  TempDir dir;
  MachineWithC pc(HostDrive(dir.path().string()));
  const pc::FarPointer vector = pc.machine().Vector(0x24);

  struct Case {
    std::string pattern;
    int16_t op;
    int16_t error_code;
  };
  const Case cases[] = {
      {std::string("C:\\*.*\0", 7), 3, error_code::kUnknownOp},
      {std::string("C:\\*.*\0", 7), 0, error_code::kUnknownOp},
      // An empty root, and a find next after that.
      {std::string("C:\\*.*\0", 7), find_op::kFindFirst, error_code::kNoMoreFiles},
      {std::string("C:\\*.*\0", 7), find_op::kFindNext, error_code::kNoMoreFiles},
      {std::string("C:\\NO\\*.*\0", 10), find_op::kFindFirst, error_code::kPathNotFound},
      // The empty floppy.
      {std::string("A:\\*.*\0", 7), find_op::kFindFirst, error_code::kDriveNotReady},
  };
  for (const Case& c : cases) {
    Search s;
    s.pattern = c.pattern;
    s.attribute = 0x20;
    s.Run(pc.library(), c.op);
    EXPECT_EQ(c.error_code, s.error_code) << c.pattern << " op " << c.op;
    EXPECT_EQ(0x20, s.attribute);
    EXPECT_EQ(std::string(13, '#'), s.file_name);
    EXPECT_EQ("**-**-**", s.time_text);
    EXPECT_EQ(12345u, s.size);
  }
  // The trap answered the critical error: no prompt, and the vector is back.
  EXPECT_EQ(0, pc.machine().dos().default_handler_prompts());
  EXPECT_EQ(vector, pc.machine().Vector(0x24));
}

}  // namespace
}  // namespace survey
