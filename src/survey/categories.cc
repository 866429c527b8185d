// The 37 test strings of the file categories, tried in order, and the lookup that finds the
// first of them in a name by one pass over it.
#include "survey/categories.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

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

// The names of the categories, in the order of FileCategory.
constexpr std::array<std::string_view, kCategoryCount> kNames = {
    "BATCH/EXECUTABLE FILES", "TEXT/DOC/ASCII FILES", "ZIP/ARC/ARJ/etc FILES",
    "LOTUS 123 WK* FILES",    "LIB/OBJ CODE FILES",   "SOURCE CODE FILES",
    "BACKUP (.bak) FILES",    "GRAPHIC FILES",        "MISC/ASSORTED FILES",
};

// The one test string that is not a dot and three characters.
constexpr std::string_view kBlanks = "    ";

// The three characters after a dot as one number, the first in the high byte.
constexpr uint32_t ExtensionKey(char a, char b, char c) {
  return uint32_t{static_cast<unsigned char>(a)} << 16 |
         uint32_t{static_cast<unsigned char>(b)} << 8 | uint32_t{static_cast<unsigned char>(c)};
}

// A dot-and-three test string by its key, and where it stands in kTests.
struct ExtensionTest {
  uint32_t key = 0;
  std::size_t rank = 0;
  constexpr bool operator<(const ExtensionTest& other) const { return key < other.key; }
};

// Where the blanks stand in kTests.
constexpr std::size_t kBlanksRank = [] {
  std::size_t rank = 0;
  while (rank < kTests.size() && kTests[rank].text != kBlanks) ++rank;
  return rank;
}();
static_assert(kBlanksRank < kTests.size());

// The 36 dot-and-three test strings sorted by key, for a binary search.
constexpr std::array<ExtensionTest, kTests.size() - 1> SortedExtensionTests() {
  std::array<ExtensionTest, kTests.size() - 1> sorted{};
  std::size_t count = 0;
  for (std::size_t rank = 0; rank < kTests.size(); ++rank) {
    if (rank == kBlanksRank) continue;
    const std::string_view text = kTests[rank].text;
    sorted[count++] = {ExtensionKey(text[1], text[2], text[3]), rank};
  }
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}
constexpr auto kExtensionTests = SortedExtensionTests();

// Checks the tables above once, at compile time: every string but the blanks is a dot and
// three characters, and no key appears twice (the search would find either).
constexpr bool TablesAreSound() {
  for (std::size_t rank = 0; rank < kTests.size(); ++rank) {
    const std::string_view text = kTests[rank].text;
    if (rank != kBlanksRank && (text.size() != 4 || text[0] != '.')) return false;
  }
  for (std::size_t i = 1; i < kExtensionTests.size(); ++i) {
    if (!(kExtensionTests[i - 1] < kExtensionTests[i])) return false;
  }
  return true;
}
static_assert(TablesAreSound());

// Where the test string ".abc" stands in kTests, if it is one.
std::optional<std::size_t> RankOfExtension(char a, char b, char c) {
  const ExtensionTest wanted{ExtensionKey(a, b, c), 0};
  const auto* found = std::lower_bound(kExtensionTests.begin(), kExtensionTests.end(), wanted);
  if (found == kExtensionTests.end() || found->key != wanted.key) return std::nullopt;
  return found->rank;
}

// The name part of the 13-character field: what comes before the zero byte, at most 12.
std::string_view NameOf(std::string_view fileName) {
  const std::string_view field = fileName.substr(0, 12);
  // std::find, not find(): a loop over 12 bytes, where find() calls memchr.
  return field.substr(
      0, static_cast<size_t>(std::find(field.begin(), field.end(), '\0') - field.begin()));
}

}  // namespace

std::string_view CategoryName(FileCategory category) {
  const auto index = static_cast<std::size_t>(category);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

FileCategory CategoryOf(std::string_view fileName) {
  // The first test string in kTests order that occurs anywhere in the name is the one found
  // with the lowest rank. One pass finds every occurrence: each dot with three characters
  // after it, and each run of four blanks.
  const std::string_view name = NameOf(fileName);
  std::size_t best = kTests.size();
  std::size_t blanksInARow = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    blanksInARow = name[i] == ' ' ? blanksInARow + 1 : 0;
    if (blanksInARow >= kBlanks.size()) best = std::min(best, kBlanksRank);
    if (name[i] == '.' && i + 3 < name.size()) {
      if (const auto rank = RankOfExtension(name[i + 1], name[i + 2], name[i + 3])) {
        best = std::min(best, *rank);
      }
    }
  }
  return best < kTests.size() ? kTests[best].category : FileCategory::MiscAssorted;
}

}  // namespace survey
