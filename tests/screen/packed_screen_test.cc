// PackedScreen images: the please-wait screen cell for cell, the three stream methods, the
// attribute table, placement, and images that do not fit the screen or the work buffer.
#include "screen/packed_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"
#include "screen/text_rows.h"
#include "support/screen_cells.h"

namespace screen {
namespace {

using testing_support::Cell;
using testing_support::CellAt;

// Builds packed screen images byte by byte, has PackedScreenRenderer draw them on an emulated
// machine, and compares the resulting text cells. An image is a five-byte header, an optional
// attribute table, a character stream and an attribute stream, in that order. Each stream names
// its packing method and its body length, and the attribute stream is found only by passing the
// end of the character stream. The helpers assemble these parts, so a test spells out just the
// bytes it is about. The remaining tests cover placement, clipping at the screen edges and the
// work buffer, and the way cells are stored on different adapters.
constexpr uint8_t kFullBlock = 0xDB;
constexpr uint8_t kDoubleHorizontal = 0xCD;
constexpr uint8_t kDoubleVertical = 0xBA;

// Builds an image from a header and two already packed streams.
std::vector<uint8_t> Image(uint8_t row, uint8_t column, uint8_t width, uint8_t height,
                           const std::vector<uint8_t>& characters,
                           const std::vector<uint8_t>& attributes,
                           const std::vector<uint8_t>& table = {}) {
  // The fifth header byte says whether an attribute table follows. It is derived from the
  // argument, so flag and contents cannot disagree.
  std::vector<uint8_t> image = {row, column, width, height,
                                table.empty() ? uint8_t{0} : uint8_t{1}};
  // The order matters: the table sits directly behind the header, and the characters come before
  // the attributes.
  image.insert(image.end(), table.begin(), table.end());
  image.insert(image.end(), characters.begin(), characters.end());
  image.insert(image.end(), attributes.begin(), attributes.end());
  return image;
}

// A stream of `method` with its 16-bit count in front of `body`.
std::vector<uint8_t> Stream(uint8_t method, const std::vector<uint8_t>& body) {
  // The count is stored low byte first and covers the body only, not these three bytes.
  std::vector<uint8_t> stream = {method, static_cast<uint8_t>(body.size() & 0xFF),
                                 static_cast<uint8_t>(body.size() >> 8)};
  stream.insert(stream.end(), body.begin(), body.end());
  return stream;
}

std::vector<uint8_t> Repeated(uint8_t value, size_t times) {
  return std::vector<uint8_t>(times, value);
}

TEST(PackedScreenTest, PleaseWaitScreenMatchesItsContentTable) {
  // The expected screen, built from the description of the image.
  std::vector<std::vector<Cell>> want(51, std::vector<Cell>(81, Cell{kFullBlock, 0x08}));
  // Both ends of each range are included. Later calls overwrite earlier ones, so the order runs
  // from background to text.
  auto fill = [&](int top, int bottom, int left, int right, Cell cell) {
    for (int r = top; r <= bottom; ++r) {
      for (int c = left; c <= right; ++c) want[r][c] = cell;
    }
  };
  auto text = [&](int row, int column, const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i) {
      want[row][column + i] = {static_cast<uint8_t>(s[i]), 0x4F};
    }
  };
  // The box covers rows 14 to 22 and columns 23 to 58. The two black fills after it form a shadow
  // shifted two rows down and two columns right.
  fill(14, 22, 23, 58, {' ', 0x4F});
  fill(16, 22, 59, 60, {' ', 0x00});
  fill(23, 24, 25, 60, {' ', 0x00});
  want[15][25] = {0xC9, 0x4F};
  fill(15, 15, 26, 55, {kDoubleHorizontal, 0x4F});
  want[15][56] = {0xBB, 0x4F};
  // The frame's sides lie between the corners, which are set separately in rows 15 and 21.
  for (int r = 16; r <= 20; ++r) want[r][25] = want[r][56] = {kDoubleVertical, 0x4F};
  text(17, 30, "PLEASE WAIT WHILE YOUR");
  text(19, 29, "DIRECTORIES ARE ANALYZED");
  want[21][25] = {0xC8, 0x4F};
  fill(21, 21, 26, 55, {kDoubleHorizontal, 0x4F});
  want[21][56] = {0xBC, 0x4F};

  pc::Machine machine;
  const int16_t fifty = 50;
  // The expected picture has 50 rows, so the mode must be set before drawing; in 25 rows the lower
  // half would be clipped.
  SetTextRows(machine, fifty);
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  ShowPleaseWaitScreen(renderer, zero, zero);
  for (int r = 1; r <= 50; ++r) {
    for (int c = 1; c <= 80; ++c) {
      ASSERT_EQ(want[r][c], CellAt(machine, r, c)) << "row " << r << " column " << c;
    }
  }
}

TEST(PackedScreenTest, SmallImageChangesOnlyItsOwnCells) {
  pc::Machine machine;
  std::vector<uint8_t> characters;
  // Letters that change from cell to cell reveal a wrong row width or starting point, which a
  // uniform fill would hide.
  for (int i = 0; i < 30; ++i) characters.push_back(static_cast<uint8_t>('A' + i % 26));
  auto image = Image(1, 1, 10, 3, Stream(0, characters), Stream(0, Repeated(0x1E, 30)));
  PackedScreenRenderer renderer(machine);
  const int16_t row = 5, column = 20;
  renderer.ShowPackedScreen(image, row, column);
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      bool inside = r >= 5 && r <= 7 && c >= 20 && c <= 29;
      // Cells are stored row by row: row 6, column 21 takes index 1 * 10 + 1 = 11, the letter L.
      // Outside the image the machine's initial blank in 07h must remain.
      Cell want = inside ? Cell{characters[(r - 5) * 10 + (c - 20)], 0x1E} : Cell{' ', 0x07};
      ASSERT_EQ(want, CellAt(machine, r, c)) << "row " << r << " column " << c;
    }
  }
}

TEST(PackedScreenTest, ZeroRowOrColumnTakesTheHeaderDefault) {
  pc::Machine machine;
  auto image = Image(4, 7, 1, 1, Stream(0, {'*'}), Stream(0, {0x2F}));
  PackedScreenRenderer renderer(machine);
  // Row and column are defaulted independently: here the row comes from the header (4) and the
  // column from the call (30).
  const int16_t row = 0, column = 30;
  renderer.ShowPackedScreen(image, row, column);
  EXPECT_EQ((Cell{'*', 0x2F}), CellAt(machine, 4, 30));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 4, 7));
  const int16_t row2 = 9, column2 = 0;
  renderer.ShowPackedScreen(image, row2, column2);
  EXPECT_EQ((Cell{'*', 0x2F}), CellAt(machine, 9, 7));
}

// Decodes `characters` as the character stream of a `cells`-wide, one-row image.
std::string DecodedCharacters(const std::vector<uint8_t>& characters, int cells) {
  pc::Machine machine;
  // Attributes use the plain method, one byte a cell, so only the character stream is under test.
  auto image = Image(1, 1, static_cast<uint8_t>(cells), 1, characters,
                     Stream(0, Repeated(0x07, static_cast<size_t>(cells))));
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  renderer.ShowPackedScreen(image, zero, zero);
  std::string out;
  for (int c = 1; c <= cells; ++c) out += static_cast<char>(CellAt(machine, 1, c).character);
  return out;
}

TEST(PackedScreenTest, StreamMethods) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stream;
    std::string want;
  };
  // In method 1 a byte with its top bit set starts a run: the low seven bits are the value and the
  // next byte the length, so E2h, 3 gives "bbb". In the method 2 and 3 cases the body opens with
  // two bytes holding the escape. If the second is zero, the escape is the first byte alone;
  // otherwise both bytes together form it. The escape is followed by a length and a value: CDh,
  // ABh, 4, 'r' gives "rrrr". A length of 0 yields nothing, but its value byte is still consumed.
  const std::vector<Case> cases = {
      {"method 0: one byte a cell", Stream(0, {'a', 'b', 0xC9}), "ab\xC9"},
      {"method 1: literal and run", Stream(1, {'a', 0xE2, 3, 'c'}), "abbbc"},
      {"method 1: run length 0", Stream(1, {0xE1, 0, 'b', 'c'}), "bc"},
      {"method 2, escape byte: 42 blocks", Stream(2, {0x00, 0x00, 0x00, 0x2A, kFullBlock}),
       std::string(42, '\xDB')},
      {"method 2, escape byte: run, literal, empty run",
       Stream(2, {0x00, 0x00, 'x', 0x00, 0x02, 'y', 0x00, 0x00, 'q', 'z'}), "xyyz"},
      {"method 3, escape byte 7Eh", Stream(3, {0x7E, 0x00, 0x7E, 0x03, 0x00, 'k'}),
       std::string("\0\0\0k", 4)},
      {"method 2, escape word: four-byte run",
       Stream(2, {0xCD, 0xAB, 'a', 0xCD, 0xAB, 0x04, 'r', 'b'}), "arrrrb"},
      {"method 2, escape word: half an escape is a literal",
       Stream(2, {0xCD, 0xAB, 0xCD, 'a', 0xAB, 'b'}),
       "\xCD"
       "a\xAB"
       "b"},
  };
  for (const auto& c : cases) {
    // The image is as wide as the expected text, so a value wrongly emitted for an empty run would
    // shift the later characters and fail the comparison.
    EXPECT_EQ(c.want, DecodedCharacters(c.stream, static_cast<int>(c.want.size()))) << c.name;
  }
}

TEST(PackedScreenTest, MethodOneRunOf255Attributes) {
  pc::Machine machine;
  // 51 x 5 = 255 cells; a run of length 0 first must yield nothing, then 1Eh for one cell.
  auto image =
      Image(1, 1, 51, 5, Stream(1, {0xC1, 0xFF}), Stream(1, {0x88, 0x00, 0x1E, 0x88, 0xFE}));
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  renderer.ShowPackedScreen(image, zero, zero);
  // The empty run must leave no trace, so the literal 1Eh lands in the very first cell.
  EXPECT_EQ((Cell{'A', 0x1E}), CellAt(machine, 1, 1));
  int eights = 0;
  for (int r = 1; r <= 5; ++r) {
    // Each match adds 1. The remaining run is FEh = 254 long and, with the one literal, fills the
    // 255 cells.
    for (int c = 1; c <= 51; ++c) eights += CellAt(machine, r, c) == Cell{'A', 0x08};
  }
  EXPECT_EQ(254, eights);
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 1, 52));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 6, 1));

  // The same run alone covers all 255 cells.
  auto full = Image(1, 1, 51, 5, Stream(1, {0xC1, 0xFF}), Stream(1, {0x88, 0xFF}));
  renderer.ShowPackedScreen(full, zero, zero);
  EXPECT_EQ((Cell{'A', 0x08}), CellAt(machine, 1, 1));
  EXPECT_EQ((Cell{'A', 0x08}), CellAt(machine, 5, 51));
}

TEST(PackedScreenTest, AttributeTableTranslatesOneToTwenty) {
  pc::Machine machine;
  // The table has twenty entries, and a decoded value v selects entry v - 1: 1 gives 1Fh and 20
  // gives 4Eh.
  std::vector<uint8_t> table(20, 0);
  table[0] = 0x1F;
  table[19] = 0x4E;
  auto image = Image(1, 1, 4, 1, Stream(0, {'a', 'b', 'c', 'd'}), Stream(0, {1, 20, 0, 21}), table);
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  renderer.ShowPackedScreen(image, zero, zero);
  EXPECT_EQ((Cell{'a', 0x1F}), CellAt(machine, 1, 1));
  EXPECT_EQ((Cell{'b', 0x4E}), CellAt(machine, 1, 2));
  // Outside the table's range the decoded value stays.
  EXPECT_EQ((Cell{'c', 0x00}), CellAt(machine, 1, 3));
  EXPECT_EQ((Cell{'d', 21}), CellAt(machine, 1, 4));
}

TEST(PackedScreenTest, StreamsYieldingTooManyOrTooFewValues) {
  pc::Machine machine;
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  // Five characters for three cells: the extra two are dropped, and the attribute stream
  // still starts after the character stream's last byte.
  auto many =
      Image(1, 1, 3, 1, Stream(0, {'a', 'b', 'c', 'd', 'e'}), Stream(0, {0x11, 0x22, 0x33}));
  renderer.ShowPackedScreen(many, zero, zero);
  EXPECT_EQ((Cell{'a', 0x11}), CellAt(machine, 1, 1));
  EXPECT_EQ((Cell{'c', 0x33}), CellAt(machine, 1, 3));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 1, 4));

  // One character for three cells: the others come out empty, nothing of the last image.
  auto few = Image(1, 1, 3, 1, Stream(0, {'x'}), Stream(0, {0x11, 0x22, 0x33}));
  renderer.ShowPackedScreen(few, zero, zero);
  EXPECT_EQ((Cell{'x', 0x11}), CellAt(machine, 1, 1));
  EXPECT_EQ((Cell{0, 0x22}), CellAt(machine, 1, 2));
  EXPECT_EQ((Cell{0, 0x33}), CellAt(machine, 1, 3));

  // A truncated image (count larger than the bytes there) writes what it has.
  auto cut = Image(2, 1, 3, 1, {0, 9, 0, 'p', 'q'}, {});
  renderer.ShowPackedScreen(cut, zero, zero);
  // With no attribute stream to decode, the attribute comes out as 0.
  EXPECT_EQ((Cell{'p', 0}), CellAt(machine, 2, 1));
  EXPECT_EQ((Cell{0, 0}), CellAt(machine, 2, 3));
}

TEST(PackedScreenTest, ImagePartlyOffTheScreenStopsAtTheEdges) {
  pc::Machine machine;
  auto image = Image(1, 1, 3, 3, Stream(1, {0xD8, 9}), Stream(1, {0xCE, 9}));  // 'X' in 4Eh
  PackedScreenRenderer renderer(machine);
  // Only the image's upper left 2 x 2 cells fit, in rows 24 and 25 and columns 79 and 80.
  const int16_t row = 24, column = 79;
  renderer.ShowPackedScreen(image, row, column);
  EXPECT_EQ((Cell{'X', 0x4E}), CellAt(machine, 24, 79));
  EXPECT_EQ((Cell{'X', 0x4E}), CellAt(machine, 25, 80));
  // No wrap into column 1 of the next row, nothing past row 25.
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 25, 1));
  // Row 26 is ordinary display memory behind the visible 25 rows, so a write past the bottom edge
  // would show up here.
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 26, 1));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 26, 79));

  // Only 0 asks for the header default; -1 is a real position. The image then covers rows and
  // columns -1 to 1, and just its last cell is visible, at row 1, column 1.
  const int16_t above = -1, left = -1;
  renderer.ShowPackedScreen(image, above, left);
  EXPECT_EQ((Cell{'X', 0x4E}), CellAt(machine, 1, 1));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 1, 2));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 2, 1));
}

TEST(PackedScreenTest, ImageLargerThanTheWorkBufferIsCutThere) {
  pc::Machine machine;
  const int16_t fifty = 50;
  SetTextRows(machine, fifty);
  // 200 x 50 = 10,000 cells of 'Z'; the work buffer holds 6,130: image rows 0 to 30.
  std::vector<uint8_t> runs;
  // Each pair is a run of FAh = 250 cells, so 40 of them make the 10,000.
  for (int i = 0; i < 40; ++i) runs.insert(runs.end(), {0xDA, 0xFA});
  std::vector<uint8_t> attribute_runs;
  for (int i = 0; i < 40; ++i) attribute_runs.insert(attribute_runs.end(), {0x9E, 0xFA});
  auto image = Image(1, 1, 200, 50, Stream(1, runs), Stream(1, attribute_runs));
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  renderer.ShowPackedScreen(image, zero, zero);
  EXPECT_EQ((Cell{'Z', 0x1E}), CellAt(machine, 1, 1));
  // 6,130 cells are 30 full image rows and 130 cells of the next, enough for all 80 visible
  // columns of screen row 31. Screen row 32 would begin at cell 6,200, beyond the buffer.
  EXPECT_EQ((Cell{'Z', 0x1E}), CellAt(machine, 31, 80));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 32, 1));
  EXPECT_EQ((Cell{' ', 0x07}), CellAt(machine, 50, 80));
}

TEST(PackedScreenTest, CgaStoresEachCellBetweenRetraces) {
  pc::MachineConfig config;
  config.adapter = pc::AdapterModel::kCga;
  pc::Machine machine(config);
  auto image = Image(1, 1, 4, 1, Stream(0, {'c', 'g', 'a', '!'}), Stream(0, Repeated(0x0A, 4)));
  PackedScreenRenderer renderer(machine);
  // The counter keeps running, so only the difference from this reading belongs to the drawing.
  uint32_t before = machine.ports().status_reads(pc::kColourStatusPort);
  const int16_t row = 3, column = 5;
  renderer.ShowPackedScreen(image, row, column);
  EXPECT_EQ((Cell{'c', 0x0A}), CellAt(machine, 3, 5));
  EXPECT_EQ((Cell{'!', 0x0A}), CellAt(machine, 3, 8));
  // Two waits a cell: out of a retrace, then into the next.
  EXPECT_GE(machine.ports().status_reads(pc::kColourStatusPort) - before, 8u);
}

TEST(PackedScreenTest, MonochromeSystemUsesTheMonochromeBuffer) {
  pc::MachineConfig config;
  config.adapter = pc::AdapterModel::kMda;
  pc::Machine machine(config);
  auto image = Image(2, 3, 1, 1, Stream(0, {'m'}), Stream(0, {0x70}));
  PackedScreenRenderer renderer(machine);
  const int16_t zero = 0;
  renderer.ShowPackedScreen(image, zero, zero);
  EXPECT_EQ((Cell{'m', 0x70}), CellAt(machine, 2, 3, pc::kMonoTextSegment));
  // Waiting for a retrace is a CGA matter; on this adapter the status port must not be read at
  // all.
  EXPECT_EQ(0u, machine.ports().status_reads(pc::kMonoStatusPort));
}

}  // namespace
}  // namespace screen
