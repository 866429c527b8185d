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
      {"COMMAND.COM", C::BatchExecutable},
      {"AUTOEXEC.BAT", C::BatchExecutable},
      {"PROG.EXE", C::BatchExecutable},
      {"README.TXT", C::TextDocAscii},
      {"ERRORS.LOG", C::TextDocAscii},
      {"BIG    .DAT", C::TextDocAscii},  // four blanks in a row
      {"AB    CD", C::TextDocAscii},
      {"PIC.LBM", C::ArchiveFiles},  // the archive test comes first
      {"BACKUP.ZIP", C::ArchiveFiles},
      {"FONT.FNT", C::Lotus123},
      {"PRINT.PRN", C::Lotus123},
      {"BUDGET.WK1", C::Lotus123},
      {"PROG.BAS", C::SourceCode},
      {"FILE.INC", C::LibObjCode},
      {"MAIN.OBJ", C::LibObjCode},
      {"CONFIG.BAK", C::BackupFiles},
      {"LOGO.PCX", C::GraphicFiles},
      {"PHOTO.PIC", C::GraphicFiles},
      {"README", C::MiscAssorted},
      {"FILE.XYZ", C::MiscAssorted},
      {"FILE.EX", C::MiscAssorted},
      {"prog.exe", C::MiscAssorted},  // case counts
      {"", C::MiscAssorted},
      // The test strings are looked for anywhere in the name, first match wins.
      {"A.EXE.BAS", C::BatchExecutable},
      {"A.BAS.INC", C::SourceCode},
      // Where two occur, the one earlier in the list wins, wherever it stands in the name.
      {"A.BAS.EXE", C::BatchExecutable},
      {"A.ZIP    X", C::TextDocAscii},
      {"X    Y.EXE", C::BatchExecutable},
      {"A.LIB.BAS", C::SourceCode},
      {"..EXE", C::BatchExecutable},
      {"A.", C::MiscAssorted},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.category, CategoryOf(c.name)) << c.name;
  }
}

TEST(CategoryOfTest, ReadsTheNameOnlyUpToItsZeroByte) {
  // README found after AUTOEXEC.BAT: the rest of the 13-character field is left over.
  EXPECT_EQ(C::MiscAssorted, CategoryOf(std::string("README\0.BAT\0\0", 13)));
  EXPECT_EQ(C::BatchExecutable, CategoryOf(std::string("AUTOEXEC.BAT\0", 13)));
  // A field without a zero byte is read for 12 characters, never beyond.
  EXPECT_EQ(C::MiscAssorted, CategoryOf("ABCDEFGHIJ.E.EXE"));
  EXPECT_EQ(C::BatchExecutable, CategoryOf("ABCDEFGH.EXEZZZZ"));
}

}  // namespace
}  // namespace survey
