// Blocks of emulated memory: in place in conventional memory, through the map elsewhere.
#include "pc/memory.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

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

// The block, fill and word writes leave memory and every cell's count as the same bytes
// written one at a time would: a whole page filled (as a mode set does) and then written in
// part, filled again, a mirror's page, a word across a page or a segment's end, and the
// Hercules card's second page mapped in the middle of the run.
TEST(MemoryBlocks, BulkWritesAreTheirBytesWrittenOneByOne) {
  struct Op {
    enum Kind { kFill, kBlock, kWord, kHercules } kind;
    uint16_t segment, offset;
    uint32_t count;  // words of a fill, bytes of a block
    uint16_t value;
  };
  const std::vector<Op> ops = {
      {Op::kFill, 0xB800, 0x0000, 0x4000, 0x0720},  // the whole colour memory (mirrors too)
      {Op::kWord, 0xB800, 0x0002, 0, 0x1F41},
      {Op::kBlock, 0xB800, 0x0FFC, 9, 0x30},        // across a page boundary
      {Op::kFill, 0xB000, 0x0000, 0x4000, 0x0720},  // the whole monochrome memory
      {Op::kWord, 0xB000, 0x0FFF, 0, 0x7042},       // across a page boundary
      {Op::kFill, 0xB800, 0x1001, 0x0800, 0x4E20},  // a page's worth from an odd address
      {Op::kHercules, 0, 0, 0, 0x02},
      {Op::kFill, 0xB800, 0x0000, 0x1000, 0x0720},  // two whole pages again
      {Op::kBlock, 0xB800, 0x1FF0, 0x20, 0x60},
      {Op::kWord, 0xB800, 0xFFFF, 0, 0x0743},      // the offset wraps
      {Op::kBlock, 0xBFFF, 0x0008, 0x10, 0x70},    // into the open bus at C0000h
      {Op::kFill, 0x9FF0, 0x0000, 0x100, 0x1234},  // from conventional memory on
      {Op::kWord, 0xB800, 0x4002, 0, 0x0944},      // a CGA's mirror of 0002h
  };
  for (AdapterModel model : {AdapterModel::kVga, AdapterModel::kCga, AdapterModel::kMda,
                             AdapterModel::kHercules, AdapterModel::kVgaPlusMono}) {
    SCOPED_TRACE(static_cast<int>(model));
    Memory bulk(TraitsOf(model)), bytes(TraitsOf(model));
    for (const Op& op : ops) {
      auto each_byte = [&](uint32_t count, auto value_of) {
        for (uint32_t i = 0; i < count; ++i) {
          bytes.Write8(op.segment, static_cast<uint16_t>(op.offset + i), value_of(i));
        }
      };
      switch (op.kind) {
        case Op::kFill:
          bulk.FillWords(op.segment, op.offset, op.count, op.value);
          each_byte(op.count * 2, [&](uint32_t i) { return uint8_t(op.value >> (i % 2 * 8)); });
          break;
        case Op::kBlock: {
          std::vector<uint8_t> block(op.count);
          std::iota(block.begin(), block.end(), static_cast<uint8_t>(op.value));
          bulk.WriteBlock(op.segment, op.offset, block);
          each_byte(op.count, [&](uint32_t i) { return block[i]; });
          break;
        }
        case Op::kWord:
          bulk.Write16(op.segment, op.offset, op.value);
          each_byte(2, [&](uint32_t i) { return uint8_t(op.value >> (i * 8)); });
          break;
        case Op::kHercules:
          bulk.SetHerculesConfig(static_cast<uint8_t>(op.value));
          bytes.SetHerculesConfig(static_cast<uint8_t>(op.value));
          break;
      }
      ASSERT_EQ(bytes.text_writes(), bulk.text_writes());
      for (uint32_t at = 0x9F000; at < 0xC1000; ++at) {
        const auto segment = static_cast<uint16_t>(at >> 4), offset = uint16_t(at & 15);
        ASSERT_EQ(bytes.Read8(segment, offset), bulk.Read8(segment, offset)) << at;
        ASSERT_EQ(bytes.CellWriteCount(segment, offset), bulk.CellWriteCount(segment, offset))
            << at;
      }
    }
  }
}

// A memory that keeps no cell counts still counts the writes to text memory.
TEST(MemoryBlocks, WithoutCellCountsOnlyTheTotalIsKept) {
  Memory memory(TraitsOf(AdapterModel::kVga), false);
  memory.FillWords(0xB800, 0x0000, 0x4000, 0x0720);
  memory.Write16(0xB800, 0x0010, 0x0741);
  memory.Write8(0xB800, 0x0020, 'B');
  EXPECT_EQ(0x8000u + 3, memory.text_writes());
  EXPECT_EQ(0u, memory.CellWriteCount(0xB800, 0x0010));
  EXPECT_EQ('A', memory.Read8(0xB800, 0x0010));
  EXPECT_EQ(0x07, memory.Read8(0xB800, 0x0013));  // the fill around the writes
}

}  // namespace
}  // namespace pc
