// The direct text writer on real machines: where cells land, what is never written, and the
// display buffer it picks for each kind of adapter.
#include "screen/text_writer.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/machine.h"
#include "support/screen_cells.h"

namespace {

using pc::AdapterModel;
using testing_support::CellAt;
using testing_support::TextBuffer;

TEST(TextWriterTest, WritesConsecutiveCellsAndWrapsAtColumn80) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  uint16_t cursor = machine.memory().Read16(pc::kBiosDataSegment, pc::bda::kCursorPositions);
  writer.PrintAt("ABC", 0, 1, 79, 0x1E);
  EXPECT_EQ(CellAt(machine, 1, 79).character, 'A');
  EXPECT_EQ(CellAt(machine, 1, 80).character, 'B');
  EXPECT_EQ(CellAt(machine, 2, 1).character, 'C');
  EXPECT_EQ(CellAt(machine, 2, 1).attribute, 0x1E);
  EXPECT_EQ(machine.memory().Read16(pc::kBiosDataSegment, pc::bda::kCursorPositions), cursor);
  // Page 1 starts 4096 bytes on; a code 0 inside the text is stored like any other.
  writer.PrintAt(std::string("X\0Y", 3), 1, 1, 1, 0x4F);
  EXPECT_EQ(CellAt(machine, 1, 1, pc::kColourTextSegment, 1).character, 'X');
  EXPECT_EQ(CellAt(machine, 1, 2, pc::kColourTextSegment, 1).character, 0);
  EXPECT_EQ(CellAt(machine, 1, 3, pc::kColourTextSegment, 1).character, 'Y');
}

TEST(TextWriterTest, TheLastWriteWinsAndNeighboursKeepTheirCells) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  writer.PrintAt("HELLO", 0, 5, 10, 0x07);
  writer.PrintAt("HEL", 0, 5, 10, 0x4F);
  EXPECT_EQ(CellAt(machine, 5, 10).attribute, 0x4F);
  EXPECT_EQ(CellAt(machine, 5, 12).attribute, 0x4F);
  EXPECT_EQ(CellAt(machine, 5, 13).attribute, 0x07);
  EXPECT_EQ(CellAt(machine, 5, 14).character, 'O');
}

TEST(TextWriterTest, BadPagesAndEmptyTextsWriteNothing) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  std::string before = TextBuffer(machine);
  writer.PrintAt("PAGE", 4, 1, 1, 0x07);
  writer.PrintAt("PAGE", -1, 1, 1, 0x07);
  writer.PrintAt("", 0, 1, 1, 0x70);
  screen::FillBox(writer, 5, 4, 1, 10, 0x70);
  EXPECT_EQ(TextBuffer(machine), before);
}

TEST(TextWriterTest, WriteCellsAtStopsAtCodeZero) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  writer.WriteCellsAt(std::string("\x01\x02\x00\x03", 4), 0, 3, 1, 0x0A);
  EXPECT_EQ(CellAt(machine, 3, 1).character, 1);
  EXPECT_EQ(CellAt(machine, 3, 2).character, 2);
  EXPECT_EQ(CellAt(machine, 3, 3).character, ' ');
  EXPECT_EQ(CellAt(machine, 3, 4).character, ' ');
  // Its page is not checked: page 4 lies 16 KiB into the buffer.
  writer.WriteCellsAt("Z", 4, 1, 1, 0x0A);
  EXPECT_EQ(CellAt(machine, 1, 1, pc::kColourTextSegment, 4).character, 'Z');
}

TEST(TextWriterTest, AStringPastTheEndOfTheBufferIsCutThere) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  // Page 3, row 125 runs past the 32 KiB colour buffer: nothing outside it changes.
  std::string text(400, '#');
  writer.PrintAt(text, 3, 125, 1, 0x07);
  EXPECT_EQ(machine.memory().Read8(pc::kColourTextSegment, 0), ' ');  // no wrap to the start
  EXPECT_EQ(machine.memory().Read8(pc::kColourTextSegment, 0x7FFE), '#');
}

TEST(TextWriterTest, BoxesAndShadows) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  screen::FillShadow(writer, 3, 5, 6, 4);
  screen::FillBox(writer, 2, 4, 4, 4, 0x40);
  EXPECT_EQ(CellAt(machine, 2, 4).attribute, 0x40);
  EXPECT_EQ(CellAt(machine, 4, 7).attribute, 0x40);
  EXPECT_EQ(CellAt(machine, 3, 8).attribute, 0x00);  // the shadow column
  EXPECT_EQ(CellAt(machine, 5, 6).attribute, 0x00);  // the shadow row
  EXPECT_EQ(CellAt(machine, 5, 5).attribute, 0x07);
  EXPECT_EQ(CellAt(machine, 2, 8).attribute, 0x07);
}

TEST(TextWriterTest, PicksTheBufferAndRetraceRuleOfEachAdapter) {
  struct Case {
    AdapterModel model;
    uint16_t segment;
    bool waits;  // every cell is stored during a retrace (a CGA only)
  };
  for (Case c : {Case{AdapterModel::kVga, pc::kColourTextSegment, false},
                 Case{AdapterModel::kEga, pc::kColourTextSegment, false},
                 Case{AdapterModel::kCga, pc::kColourTextSegment, true},
                 Case{AdapterModel::kMda, pc::kMonoTextSegment, false},
                 Case{AdapterModel::kVgaMono, pc::kMonoTextSegment, false}}) {
    pc::Machine machine(pc::MachineConfig{c.model});
    screen::TextWriter writer(machine);
    uint32_t before = machine.ports().status_reads(pc::kColourStatusPort) +
                      machine.ports().status_reads(pc::kMonoStatusPort);
    writer.PrintAt("SNOW", 0, 10, 12, 0x8C);
    writer.WriteCellsAt("ED", 0, 10, 16, 0x8C);
    uint32_t reads = machine.ports().status_reads(pc::kColourStatusPort) +
                     machine.ports().status_reads(pc::kMonoStatusPort) - before;
    EXPECT_EQ(CellAt(machine, 10, 12, c.segment).character, 'S') << pc::NameOf(c.model);
    EXPECT_EQ(CellAt(machine, 10, 17, c.segment).character, 'D') << pc::NameOf(c.model);
    EXPECT_EQ(CellAt(machine, 10, 15, c.segment).attribute, 0x8C) << pc::NameOf(c.model);
    // Out of a retrace, then into the next: at least two reads for each of the six cells.
    EXPECT_TRUE(c.waits ? reads >= 12 : reads == 0) << pc::NameOf(c.model) << " " << reads;
  }
}

TEST(TextWriterTest, TheFirstWriteDecidesTheBufferEvenWhenEmpty) {
  pc::Machine machine;
  screen::TextWriter writer(machine);
  writer.PrintAt("", 0, 1, 1, 0x07);
  // A later equipment word that names a monochrome mode is never looked at again.
  pc::Memory& memory = machine.memory();
  uint16_t equipment = memory.Read16(pc::kBiosDataSegment, pc::bda::kEquipment);
  memory.Write16(pc::kBiosDataSegment, pc::bda::kEquipment, equipment | 0x30);
  writer.PrintAt("K", 0, 1, 1, 0x07);
  EXPECT_EQ(CellAt(machine, 1, 1).character, 'K');

  // A writer whose first call has a bad page has decided nothing yet.
  pc::Machine mono(pc::MachineConfig{AdapterModel::kVgaPlusMono});
  screen::TextWriter late(mono);
  late.PrintAt("X", 4, 1, 1, 0x07);
  uint16_t mono_equipment = mono.memory().Read16(pc::kBiosDataSegment, pc::bda::kEquipment);
  mono.memory().Write16(pc::kBiosDataSegment, pc::bda::kEquipment, mono_equipment | 0x30);
  late.PrintAt("M", 0, 1, 1, 0x07);
  EXPECT_EQ(CellAt(mono, 1, 1, pc::kMonoTextSegment).character, 'M');
  EXPECT_EQ(CellAt(mono, 1, 1).character, ' ');
}

}  // namespace
