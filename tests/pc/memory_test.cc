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

}  // namespace
}  // namespace pc
