// VideoInfo on every adapter model: the AdapterFlags word and the screen figures.
#include "screen/video_info.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/machine.h"
#include "screen/text_rows.h"

namespace screen {
namespace {

// Builds an emulated machine for an adapter model, runs VideoInfo on it and checks the values
// written to its five output arguments. The first test compares these with a table that has one
// row for each model it covers, the second repeats the call after SetTextRows, and the third looks
// at video memory before and after the call. Each machine is local to its test or loop pass, so no
// state carries over between models.
std::unique_ptr<pc::Machine> Make(pc::AdapterModel model) {
  pc::MachineConfig config;
  config.adapter = model;
  return std::make_unique<pc::Machine>(config);
}

TEST(VideoInfoTest, EveryAdapterModel) {
  // Seeds memory before the call. A row that expects it, such as kCga, passes only if the argument
  // still holds -7 afterwards, so writing 0 there would fail.
  constexpr int16_t kUnchanged = -7;
  struct Case {
    pc::AdapterModel model;
    int16_t flags, mode, columns, rows, memory;
  };
  const Case cases[] = {
      {pc::AdapterModel::kVga, 144, 3, 80, 25, 256},
      {pc::AdapterModel::kVgaMono, 32, 7, 80, 25, 256},
      {pc::AdapterModel::kVgaPlusMono, 146, 3, 80, 25, 256},
      {pc::AdapterModel::kEga, 132, 3, 80, 25, 256},
      {pc::AdapterModel::kEgaMono, 8, 7, 80, 25, 256},
      {pc::AdapterModel::kCga, 129, 3, 80, 25, kUnchanged},
      {pc::AdapterModel::kMda, 2, 7, 80, 25, kUnchanged},
      {pc::AdapterModel::kHercules, 66, 7, 80, 25, kUnchanged},
      // VGA colour + monochrome memory + Hercules: a value the analyser refuses.
      {pc::AdapterModel::kVgaPlusHercules, 210, 3, 80, 25, 256},
  };
  for (const auto& c : cases) {
    auto machine = Make(c.model);
    // The other outputs start at -1, which no row expects, so one that is never written fails its
    // row.
    int16_t mode = -1, columns = -1, rows = -1, memory = kUnchanged, flags = -1;
    VideoInfo(*machine, mode, columns, rows, memory, flags);
    SCOPED_TRACE(std::string(pc::NameOf(c.model)));
    EXPECT_EQ(c.flags, flags);
    EXPECT_EQ(c.mode, mode);
    EXPECT_EQ(c.columns, columns);
    EXPECT_EQ(c.rows, rows);
    EXPECT_EQ(c.memory, memory);
  }
}

TEST(VideoInfoTest, RowsFollowTheFont) {
  pc::Machine machine;
  const int16_t fifty = 50;
  SetTextRows(machine, fifty);
  int16_t mode = 0, columns = 0, rows = 0, memory = 0, flags = 0;
  VideoInfo(machine, mode, columns, rows, memory, flags);
  EXPECT_EQ(50, rows);
  EXPECT_EQ(144, flags);
}

TEST(VideoInfoTest, MemoryTestsPutTheWordsBack) {
  for (auto model :
       {pc::AdapterModel::kCga, pc::AdapterModel::kHercules, pc::AdapterModel::kVgaPlusMono}) {
    auto machine = Make(model);
    pc::Memory& memory = machine->memory();
    memory.Write16(pc::kColourTextSegment, 0x0FA0, 0x1234);
    memory.Write16(pc::kMonoTextSegment, 0x0FA0, 0x5678);
    memory.Write16(pc::kMonoTextSegment, 0x7FFE, 0x9ABC);
    // The baseline is read back rather than taken from the constants above, so the test also holds
    // for a model on which one of the writes does not stick.
    uint16_t colour = memory.Read16(pc::kColourTextSegment, 0x0FA0);
    uint16_t mono = memory.Read16(pc::kMonoTextSegment, 0x0FA0);
    uint16_t high = memory.Read16(pc::kMonoTextSegment, 0x7FFE);
    int16_t mode = 0, columns = 0, rows = 0, words = 0, flags = 0;
    VideoInfo(*machine, mode, columns, rows, words, flags);
    SCOPED_TRACE(std::string(pc::NameOf(model)));
    EXPECT_EQ(colour, memory.Read16(pc::kColourTextSegment, 0x0FA0));
    EXPECT_EQ(mono, memory.Read16(pc::kMonoTextSegment, 0x0FA0));
    EXPECT_EQ(high, memory.Read16(pc::kMonoTextSegment, 0x7FFE));
  }
}

}  // namespace
}  // namespace screen
