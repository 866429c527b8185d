// Blocks of emulated memory: in place in conventional memory, through the map elsewhere.
#include "pc/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>

#include "pc/adapter.h"

namespace pc {
namespace {

TEST(MemoryBlocks, GoThroughTheMapWhereTheyLeaveConventionalMemory) {
  Memory memory(TraitsOf(AdapterModel::kVga));
  struct Case {
    uint16_t segment, offset;
    bool in_place;
  } cases[] = {
      {0x2000, 0x0100, true},   // plain RAM
      {0x1000, 0xFFF8, false},  // the offset wraps to the segment's start
      {0x9FFF, 0x0008, false},  // runs into the open bus at A0000h
      {0xB800, 0x0100, false},  // text video memory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.segment) + ":" + std::to_string(c.offset));
    std::array<uint8_t, 16> in;
    std::iota(in.begin(), in.end(), 1);
    memory.WriteBlock(c.segment, c.offset, in);
    std::array<uint8_t, 16> out{};
    memory.ReadBlock(c.segment, c.offset, out);
    for (size_t i = 0; i < in.size(); ++i) {
      // Byte by byte through the map: the same bytes, FFh where no memory answers.
      uint8_t expected = memory.Read8(c.segment, static_cast<uint16_t>(c.offset + i));
      EXPECT_EQ(expected, out[i]) << i;
      bool answers =
          Linear(c.segment, static_cast<uint16_t>(c.offset + i)) < 0xA0000 || c.segment == 0xB800;
      EXPECT_EQ(answers ? in[i] : 0xFF, out[i]) << i;
    }
    uint8_t* place = memory.Plain(c.segment, c.offset, in.size());
    EXPECT_EQ(c.in_place, place != nullptr);
    if (place != nullptr) {
      place[3] = 0x99;
      EXPECT_EQ(0x99, memory.Read8(c.segment, static_cast<uint16_t>(c.offset + 3)));
    }
  }
}

// Every way into text memory counts its writes, a byte written again as it was included, and
// a mirror counts for the cell it lands in.
TEST(MemoryBlocks, TextWritesAreCountedPerCell) {
  Memory memory(TraitsOf(AdapterModel::kCga));  // 16 KiB at B800h, mirrored above
  EXPECT_EQ(0u, memory.text_writes());
  memory.Write8(0xB800, 0x0000, 'A');
  EXPECT_EQ(1u, memory.CellWriteCount(0xB800, 0x0000));
  EXPECT_EQ(1u, memory.CellWriteCount(0xB800, 0x0001));  // the attribute's cell is the same
  memory.Write8(0xB800, 0x0000, 'A');
  EXPECT_EQ(2u, memory.CellWriteCount(0xB800, 0x0000));
  const std::array<uint8_t, 4> two_cells = {'x', 7, 'y', 7};
  memory.WriteBlock(0xB800, 0x4010, two_cells);  // the mirror of 0010h
  EXPECT_EQ(6u, memory.text_writes());
  EXPECT_EQ(6u, memory.CellWriteCount(0xB800, 0x0012));
  memory.FillWords(0xB800, 0x0100, 3, 0x0720);
  EXPECT_EQ(12u, memory.CellWriteCount(0xB800, 0x0104));
  EXPECT_EQ(0u, memory.CellWriteCount(0xB800, 0x0106));
  // Conventional memory and the open bus count nothing.
  memory.Write8(0x2000, 0x0000, 1);
  memory.FillWords(0xB000, 0x0000, 2, 0x0720);  // no monochrome memory on a CGA
  EXPECT_EQ(12u, memory.text_writes());
  EXPECT_EQ(0u, memory.CellWriteCount(0x2000, 0x0000));
  EXPECT_EQ(0u, memory.CellWriteCount(0xB000, 0x0000));
}

}  // namespace
}  // namespace pc
