// Which category a file's name falls into.
#include "survey/categories.h"

#include <gtest/gtest.h>

namespace survey {
namespace {

using C = FileCategory;

TEST(CategoryOfTest, NamesFallIntoTheirCategories) {
  struct Case {
    std::string name;
    FileCategory category;
  };
  const Case cases[] = {
      {"COMMAND.COM", C::kBatchExecutable},
      {"AUTOEXEC.BAT", C::kBatchExecutable},
      {"PROG.EXE", C::kBatchExecutable},
      {"README.TXT", C::kTextDocAscii},
      {"ERRORS.LOG", C::kTextDocAscii},
      {"BIG    .DAT", C::kTextDocAscii},  // four blanks in a row
      {"AB    CD", C::kTextDocAscii},
      {"PIC.LBM", C::kArchiveFiles},  // the archive test comes first
      {"BACKUP.ZIP", C::kArchiveFiles},
      {"FONT.FNT", C::kLotus123},
      {"PRINT.PRN", C::kLotus123},
      {"BUDGET.WK1", C::kLotus123},
      {"PROG.BAS", C::kSourceCode},
      {"FILE.INC", C::kLibObjCode},
      {"MAIN.OBJ", C::kLibObjCode},
      {"CONFIG.BAK", C::kBackupFiles},
      {"LOGO.PCX", C::kGraphicFiles},
      {"PHOTO.PIC", C::kGraphicFiles},
      {"README", C::kMiscAssorted},
      {"FILE.XYZ", C::kMiscAssorted},
      {"FILE.EX", C::kMiscAssorted},
      {"prog.exe", C::kMiscAssorted},  // case counts
      {"", C::kMiscAssorted},
      // The test strings are looked for anywhere in the name, first match wins.
      {"A.EXE.BAS", C::kBatchExecutable},
      {"A.BAS.INC", C::kSourceCode},
      // Where two occur, the one earlier in the list wins, wherever it stands in the name.
      {"A.BAS.EXE", C::kBatchExecutable},
      {"A.ZIP    X", C::kTextDocAscii},
      {"X    Y.EXE", C::kBatchExecutable},
      {"A.LIB.BAS", C::kSourceCode},
      {"..EXE", C::kBatchExecutable},
      {"A.", C::kMiscAssorted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.category, CategoryOf(c.name)) << c.name;
  }
}

TEST(CategoryOfTest, ReadsTheNameOnlyUpToItsZeroByte) {
  // README found after AUTOEXEC.BAT: the rest of the 13-character field is left over.
  EXPECT_EQ(C::kMiscAssorted, CategoryOf(std::string("README\0.BAT\0\0", 13)));
  EXPECT_EQ(C::kBatchExecutable, CategoryOf(std::string("AUTOEXEC.BAT\0", 13)));
  // A field without a zero byte is read for 12 characters, never beyond.
  EXPECT_EQ(C::kMiscAssorted, CategoryOf("ABCDEFGHIJ.E.EXE"));
  EXPECT_EQ(C::kBatchExecutable, CategoryOf("ABCDEFGH.EXEZZZZ"));
}

TEST(CategoryOfTest, FindsAnExtensionAtEveryPlaceInTheField) {
  // A dot at each of bytes 0 to 8, its three characters after it; one place further on, the
  // twelve characters read hold only two of them.
  for (std::size_t dot = 0; dot <= 8; ++dot) {
    const std::string name = std::string(dot, 'X') + ".PCX";
    EXPECT_EQ(C::kGraphicFiles, CategoryOf(name)) << name;
    EXPECT_EQ(C::kGraphicFiles, CategoryOf(name + std::string(13 - name.size(), '\0'))) << name;
  }
  EXPECT_EQ(C::kMiscAssorted, CategoryOf(std::string(9, 'X') + ".PCX"));
}

}  // namespace
}  // namespace survey
