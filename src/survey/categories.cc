// The 37 test strings of the file categories, tried in order, and the lookup that finds the
// first of them in a name by one pass over it.
#include "survey/categories.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
}};

// The names of the categories, in the order of FileCategory.
constexpr std::array<std::string_view, kCategoryCount> kNames = {
    "BATCH/EXECUTABLE FILES", "TEXT/DOC/ASCII FILES", "ZIP/ARC/ARJ/etc FILES",
    "LOTUS 123 WK* FILES",    "LIB/OBJ CODE FILES",   "SOURCE CODE FILES",
    "BACKUP (.bak) FILES",    "GRAPHIC FILES",        "MISC/ASSORTED FILES",
};

// The one test string that is not a dot and three characters.
constexpr std::string_view kBlanks = "    ";

// A dot and the three characters after it as one number, the dot in the low byte: the four
// bytes as a word of the name holds them, the first byte the lowest.
constexpr uint32_t ExtensionKey(std::string_view text) {
  return uint32_t{static_cast<unsigned char>(text[0])} |
         uint32_t{static_cast<unsigned char>(text[1])} << 8 |
         uint32_t{static_cast<unsigned char>(text[2])} << 16 |
         uint32_t{static_cast<unsigned char>(text[3])} << 24;
}

// Where the blanks stand in kTests.
constexpr std::size_t kBlanksRank = [] {
  std::size_t rank = 0;
  while (rank < kTests.size() && kTests[rank].text != kBlanks) ++rank;
  return rank;
}();
static_assert(kBlanksRank < kTests.size());

// The category of each rank of kTests, and kMiscAssorted for the rank past them (no test
// string found).
constexpr std::array<FileCategory, kTests.size() + 1> kCategoryOfRank = [] {
  std::array<FileCategory, kTests.size() + 1> categories{};
  for (std::size_t rank = 0; rank < kTests.size(); ++rank) categories[rank] = kTests[rank].category;
  categories[kTests.size()] = FileCategory::kMiscAssorted;
  return categories;
}();

// The dot-and-three test strings in a table of their own, each found by one multiply of its
// key: the multiplier is chosen at compile time so that no two keys share a slot.
constexpr int kSlotBits = 6;

/// One slot: the key of the test string that owns it (none has the key of an empty slot, which
/// holds no dot) and where that string stands in kTests.
struct ExtensionSlot {
  uint32_t key = 0;
  uint32_t rank = kTests.size();
};
using ExtensionTable = std::array<ExtensionSlot, std::size_t{1} << kSlotBits>;

constexpr std::size_t SlotOf(uint32_t key, uint32_t multiplier) {
  return (key * multiplier) >> (32 - kSlotBits);
}

// Fills `table` for `multiplier`; false where two keys meet in a slot.
constexpr bool FillTable(uint32_t multiplier, ExtensionTable& table) {
  table = {};
  for (std::size_t rank = 0; rank < kTests.size(); ++rank) {
    if (rank == kBlanksRank) continue;
    const std::string_view text = kTests[rank].text;
    if (text.size() != 4 || text[0] != '.') return false;
    const uint32_t key = ExtensionKey(text);
    ExtensionSlot& slot = table[SlotOf(key, multiplier)];
    if (slot.key != 0) return false;
    slot = {key, static_cast<uint32_t>(rank)};
  }
  return true;
}

// The first odd number from the golden ratio's (0x9E3779B1) for which no two keys share a
// slot, found once by a search; checked here, so that a test string added or changed that
// breaks it stops the build. (The search itself is too long for some compilers' constant
// evaluation.)
constexpr uint32_t kMultiplier = 0x9E37D91Du;
static_assert([] {
  ExtensionTable table{};
  return FillTable(kMultiplier, table);
}());

constexpr ExtensionTable kExtensionTable = [] {
  ExtensionTable table{};
  FillTable(kMultiplier, table);
  return table;
}();

// Where the test string whose key is `key` stands in kTests; kTests.size() when it is none.
inline uint32_t RankOfKey(uint32_t key) {
  const ExtensionSlot& slot = kExtensionTable[SlotOf(key, kMultiplier)];
  return slot.key == key ? slot.rank : static_cast<uint32_t>(kTests.size());
}

/// Which of 16 bytes are zeros, blanks and dots: one bit a byte, byte 0 the lowest.
struct ByteMasks {
  unsigned zeros = 0, blanks = 0, dots = 0;
};

// The masks of the 16 bytes `low` and then `high` hold, the first byte the lowest: built from
// the words in registers, since a block load of bytes just stored would wait for the stores.
#if defined(__SSE2__)
ByteMasks MasksOf(uint64_t low, uint64_t high) {
  const __m128i all = _mm_set_epi64x(static_cast<long long>(high), static_cast<long long>(low));
  auto equal = [&](char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(c))));
  };
  return {equal('\0'), equal(' '), equal('.')};
}
#else
constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;

// One bit for each byte of `word` that is `c`, byte 0 the lowest bit: the top bit of each such
// byte, gathered into the top byte by one multiply (no two of its partial products meet, so
// none carries into another).
constexpr unsigned BytesEqual(uint64_t word, unsigned char c) {
  const uint64_t x = word ^ (0x0101010101010101u * c);
  const uint64_t top = ~(((x & kLow7) + kLow7) | x) & ~kLow7;
  return static_cast<unsigned>(((top >> 7) * 0x0102040810204080u) >> 56);
}
static_assert(BytesEqual(0x2E00002E0000002Eu, '.') == 0x91);

ByteMasks MasksOf(uint64_t low, uint64_t high) {
  auto equal = [&](unsigned char c) { return BytesEqual(low, c) | BytesEqual(high, c) << 8; };
  return {equal(0), equal(' '), equal('.')};
}
#endif

}  // namespace

std::string_view CategoryName(FileCategory category) {
  const auto index = static_cast<std::size_t>(category);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

FileCategory CategoryOf(std::string_view fileName) {
  // The field's first 12 bytes, zeros past the end of a shorter text.
  char bytes[12] = {};
  std::memcpy(bytes, fileName.data(), std::min<std::size_t>(fileName.size(), sizeof bytes));
  uint64_t low = 0;
  uint32_t tail = 0;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&tail, bytes + 8, sizeof tail);
  if constexpr (std::endian::native == std::endian::big) {
    low = __builtin_bswap64(low);
    tail = __builtin_bswap32(tail);
  }
  return CategoryOfField(low, tail);
}

FileCategory CategoryOfField(uint64_t low, uint32_t tail) {
  // The first test string in kTests order that occurs anywhere in the name is the one found
  // with the lowest rank: every dot with three characters after it, and every run of four
  // blanks. The name is what comes before the field's zero byte, at most 12 characters: the
  // field's first 12 bytes in 16, zeros after them, each test of them a mask of one bit a
  // byte.
  const ByteMasks masks = MasksOf(low, tail);
  // Bytes 12 to 15 are zeros, so there is one.
  const unsigned inName = (1u << std::countr_zero(masks.zeros)) - 1;
  // Dots with three characters of the name after them: at bytes below the length less 3.
  const unsigned dots = masks.dots & inName >> 3;
  // The four bytes from the dot at byte `i` (0 to 8) on, from the word that holds them: the
  // first eight bytes, or bytes 4 to 11.
  const uint64_t middle = low >> 32 | uint64_t{tail} << 32;
  auto rankAt = [&](unsigned i) {
    const uint64_t word = i <= 4 ? low >> (8 * i) : middle >> (8 * (i - 4));
    return RankOfKey(static_cast<uint32_t>(word));
  };
  // Most names: no blank in the field and at most one dot, whose string alone decides.
  if (masks.blanks == 0 && (dots & (dots - 1)) == 0) {
    return dots == 0 ? FileCategory::kMiscAssorted
                     : kCategoryOfRank[rankAt(static_cast<unsigned>(std::countr_zero(dots)))];
  }
  const unsigned blanks = masks.blanks & inName;
  uint32_t best = (blanks & blanks >> 1 & blanks >> 2 & blanks >> 3) != 0
                      ? static_cast<uint32_t>(kBlanksRank)
                      : static_cast<uint32_t>(kTests.size());
  for (unsigned found = dots; found != 0; found &= found - 1) {
    best = std::min(best, rankAt(static_cast<unsigned>(std::countr_zero(found))));
  }
  return kCategoryOfRank[best];
}

}  // namespace survey
