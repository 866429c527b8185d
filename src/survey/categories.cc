// The 37 test strings of the file categories, tried in order.
#include "survey/categories.h"

#include <array>
#include <string_view>

namespace survey {
namespace {

struct CategoryTest {
  std::string_view text;
  FileCategory category;
};

using C = FileCategory;

// The order matters only where two strings could both occur in one name; ".BAS" comes
// before the object-code strings.
constexpr std::array<CategoryTest, 37> kTests = {{
    {".EXE", C::BatchExecutable}, {".COM", C::BatchExecutable}, {".BAT", C::BatchExecutable},
    {".DOC", C::TextDocAscii},    {".TXT", C::TextDocAscii},    {".HLP", C::TextDocAscii},
    {".SEQ", C::TextDocAscii},    {".LOG", C::TextDocAscii},    {".DAT", C::TextDocAscii},
    {"    ", C::TextDocAscii},    {".ARC", C::ArchiveFiles},    {".ZIP", C::ArchiveFiles},
    {".ARJ", C::ArchiveFiles},    {".LZH", C::ArchiveFiles},    {".LBM", C::ArchiveFiles},
    {".WK1", C::Lotus123},        {".WKS", C::Lotus123},        {".PRN", C::Lotus123},
    {".DRV", C::Lotus123},        {".FNT", C::Lotus123},        {".BAS", C::SourceCode},
    {".LIB", C::LibObjCode},      {".OBJ", C::LibObjCode},      {".INC", C::LibObjCode},
    {".BAK", C::BackupFiles},     {".PCX", C::GraphicFiles},    {".MAC", C::GraphicFiles},
    {".WPG", C::GraphicFiles},    {".CGM", C::GraphicFiles},    {".TIF", C::GraphicFiles},
    {".CDR", C::GraphicFiles},    {".BMP", C::GraphicFiles},    {".IMG", C::GraphicFiles},
    {".GIF", C::GraphicFiles},    {".DRW", C::GraphicFiles},    {".DBX", C::GraphicFiles},
    {".PIC", C::GraphicFiles},
}};

// The name part of the 13-character field: what comes before the zero byte, at most 12.
std::string_view NameOf(const std::string& fileName) {
  std::string_view name(fileName);
  name = name.substr(0, name.find('\0'));
  return name.substr(0, 12);
}

}  // namespace

FileCategory CategoryOf(const std::string& fileName) {
  const std::string_view name = NameOf(fileName);
  for (const CategoryTest& test : kTests) {
    if (name.find(test.text) != std::string_view::npos) return test.category;
  }
  return FileCategory::MiscAssorted;
}

}  // namespace survey
