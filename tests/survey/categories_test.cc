// Which category a file's name falls into.
#include "survey/categories.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <string_view>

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

// The lookup against the plain reading of the rule, on names made to hit its corners: every
// test string at every place, dots and blanks in runs, zero bytes inside the field.
TEST(CategoryOfTest, AgreesWithTryingEachTestStringInTurn) {
  struct Probe {
    std::string_view text;
    FileCategory category;
  };
  const Probe tests[] = {
      {".EXE", C::kBatchExecutable}, {".COM", C::kBatchExecutable}, {".BAT", C::kBatchExecutable},
      {".DOC", C::kTextDocAscii},    {".TXT", C::kTextDocAscii},    {".HLP", C::kTextDocAscii},
      {".SEQ", C::kTextDocAscii},    {".LOG", C::kTextDocAscii},    {".DAT", C::kTextDocAscii},
      {"    ", C::kTextDocAscii},    {".ARC", C::kArchiveFiles},    {".ZIP", C::kArchiveFiles},
      {".ARJ", C::kArchiveFiles},    {".LZH", C::kArchiveFiles},    {".LBM", C::kArchiveFiles},
      {".WK1", C::kLotus123},        {".WKS", C::kLotus123},        {".PRN", C::kLotus123},
      {".DRV", C::kLotus123},        {".FNT", C::kLotus123},        {".BAS", C::kSourceCode},
      {".LIB", C::kLibObjCode},      {".OBJ", C::kLibObjCode},      {".INC", C::kLibObjCode},
      {".BAK", C::kBackupFiles},     {".PCX", C::kGraphicFiles},    {".MAC", C::kGraphicFiles},
      {".WPG", C::kGraphicFiles},    {".CGM", C::kGraphicFiles},    {".TIF", C::kGraphicFiles},
      {".CDR", C::kGraphicFiles},    {".BMP", C::kGraphicFiles},    {".IMG", C::kGraphicFiles},
      {".GIF", C::kGraphicFiles},    {".DRW", C::kGraphicFiles},    {".DBX", C::kGraphicFiles},
      {".PIC", C::kGraphicFiles},
  };
  auto expected = [&](const std::string& field) {
    std::string_view name(field);
    name = name.substr(0, std::min<std::size_t>(12, name.find('\0')));
    for (const Probe& test : tests) {
      if (name.find(test.text) != std::string_view::npos) return test.category;
    }
    return C::kMiscAssorted;
  };
  auto check = [&](const std::string& field) {
    ASSERT_EQ(13u, field.size());
    const C want = expected(field);
    ASSERT_EQ(want, CategoryOf(field)) << field;
    uint64_t low = 0;
    uint32_t tail = 0;
    for (int i = 0; i < 8; ++i) low |= uint64_t{static_cast<unsigned char>(field[i])} << 8 * i;
    for (int i = 0; i < 4; ++i) tail |= uint32_t{static_cast<unsigned char>(field[8 + i])} << 8 * i;
    ASSERT_EQ(want, CategoryOfField(low, tail)) << field;
  };
  for (const Probe& test : tests) {
    for (std::size_t at = 0; at + test.text.size() <= 13; ++at) {
      for (const char fill : {'X', '\0', '.', ' '}) {
        std::string field(13, fill);
        field.replace(at, test.text.size(), test.text);
        check(field);
        // The same with its last character changed: no longer the string, or a near miss.
        field[at + test.text.size() - 1] ^= 0x20;
        check(field);
      }
    }
  }
  // Random fields from the characters of the test strings and the bytes that end or split
  // a name, the keys' neighbours among them.
  const std::string alphabet = std::string(". .  .\0\0", 8) + "EXCOMBATDGLHPSQRZIJKNFW1YV\xAE";
  std::mt19937 random(19);
  for (int n = 0; n < 200000; ++n) {
    std::string field(13, '\0');
    const std::size_t length = random() % 14;
    for (std::size_t i = 0; i < length; ++i) field[i] = alphabet[random() % alphabet.size()];
    check(field);
  }
}

}  // namespace
}  // namespace survey
