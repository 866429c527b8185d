// SetTextRows on the EGA/VGA models and the others, and ClearToEnd from the cursor.
#include "screen/text_rows.h"

#include <gtest/gtest.h>

#include <memory>

#include "pc/machine.h"

namespace screen {
namespace {

// Checks, on emulated machines, which row count SetTextRows really sets for each adapter and which
// cells ClearToEnd blanks. Results are read back from the BIOS data area, through video interrupt
// 10h and from display memory. The clearing tests use SetTextRows to get a 50-row screen, so that
// cells below row 25 are visible and can prove they were left alone. Each starts from a filled
// screen and a placed cursor.
std::unique_ptr<pc::Machine> Make(pc::AdapterModel model) {
  pc::MachineConfig config;
  config.adapter = model;
  return std::make_unique<pc::Machine>(config);
}

int Rows(pc::Machine& machine) {
  return machine.memory().Read8(pc::kBiosDataSegment, pc::bda::kRowsMinusOne) + 1;
}

uint16_t Segment(pc::Machine& machine) {
  // Mode 7 is the monochrome text mode, whose buffer lies in a different segment.
  return machine.memory().Read8(pc::kBiosDataSegment, pc::bda::kVideoMode) == 7
             ? pc::kMonoTextSegment
             : pc::kColourTextSegment;
}

TEST(SetTextRowsTest, RowsByAdapterAndRequest) {
  struct Case {
    pc::AdapterModel model;
    int16_t request;
    int rows;          // rows afterwards (BIOS data area), 0 where the BIOS keeps none
    bool screen_kept;  // the cell written before the request is still there
  };
  // Requests are matched to what the adapter can do: 43 gives 50 rows on a VGA, and 50 gives 43 on
  // an EGA. Unsupported counts such as 30, and requests on monochrome, CGA or MDA systems, leave
  // the screen as it was. A valid request clears it, even when 25 rows are already set.
  const Case cases[] = {
      {pc::AdapterModel::kVga, 50, 50, false},    {pc::AdapterModel::kVga, 43, 50, false},
      {pc::AdapterModel::kVga, 25, 25, false},    {pc::AdapterModel::kVga, 30, 25, true},
      {pc::AdapterModel::kVga, 0, 25, true},      {pc::AdapterModel::kEga, 50, 43, false},
      {pc::AdapterModel::kEga, 43, 43, false},    {pc::AdapterModel::kVgaPlusMono, 50, 50, false},
      {pc::AdapterModel::kVgaMono, 50, 25, true}, {pc::AdapterModel::kVgaMono, 25, 25, true},
      {pc::AdapterModel::kEgaMono, 50, 25, true}, {pc::AdapterModel::kCga, 50, 0, true},
      {pc::AdapterModel::kMda, 25, 0, true},
  };
  for (const auto& c : cases) {
    auto machine = Make(c.model);
    SCOPED_TRACE(std::string(pc::NameOf(c.model)) + " " + std::to_string(c.request));
    pc::Memory& memory = machine->memory();
    // An "A" in 1Eh, which differs from a cleared cell and so shows whether the screen was reset.
    memory.Write16(Segment(*machine), 0, 0x1E41);
    SetTextRows(*machine, c.request);
    if (c.rows != 0) {
      EXPECT_EQ(c.rows, Rows(*machine));
    }
    EXPECT_EQ(c.screen_kept, memory.Read16(Segment(*machine), 0) == 0x1E41);
  }
}

TEST(SetTextRowsTest, FiftyRowsLeaveTheBiosDataAsTheyShould) {
  pc::Machine machine;
  pc::Memory& memory = machine.memory();
  uint8_t control = memory.Read8(pc::kBiosDataSegment, pc::bda::kEgaControl);
  const int16_t fifty = 50;
  SetTextRows(machine, fifty);
  EXPECT_EQ(0, memory.Read8(pc::kBiosDataSegment, pc::bda::kPageLength));
  EXPECT_EQ(control, memory.Read8(pc::kBiosDataSegment, pc::bda::kEgaControl));
  EXPECT_EQ(0x0607, memory.Read16(pc::kBiosDataSegment, pc::bda::kCursorShape));
  EXPECT_EQ(8, memory.Read16(pc::kBiosDataSegment, pc::bda::kCharHeight));

  // Font information agrees, and back to 25 rows.
  pc::Registers r;
  // Function 11h, subfunction 30h returns font information, with the number of rows minus one in
  // DL.
  r.ax = 0x1130;
  machine.Int10(r);
  EXPECT_EQ(49, r.dl());
  const int16_t twenty_five = 25;
  SetTextRows(machine, twenty_five);
  EXPECT_EQ(25, Rows(machine));
}

class ClearToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const int16_t fifty = 50;
    SetTextRows(machine_, fifty);
    // 50 rows of 80 cells, each an "X" in 1Fh, so a blanked cell cannot be mistaken for an
    // untouched one.
    for (uint16_t cell = 0; cell < 4000; ++cell) {
      machine_.memory().Write16(pc::kColourTextSegment, static_cast<uint16_t>(cell * 2), 0x1F58);
    }
  }

  void PlaceCursor(int row, int column) {
    pc::Registers r;
    r.ax = 0x0200;
    // The BIOS takes row and column counted from 0, the row in the high byte.
    r.dx = static_cast<uint16_t>((row << 8) | column);
    machine_.Int10(r);
    uint16_t at = static_cast<uint16_t>((row * 80 + column) * 2 + 1);
    // Colours only the cell under the cursor, since ClearToEnd takes its attribute from there. The
    // "X" stays, so the cell does not count as blanked yet.
    machine_.memory().Write8(pc::kColourTextSegment, at, 0x4E);
  }

  uint16_t CellWord(int index) {
    return machine_.memory().Read16(pc::kColourTextSegment, static_cast<uint16_t>(index * 2));
  }

  // Number of cells that ClearToEnd blanked in the cursor's colour.
  int Blanked() {
    int n = 0;
    for (int i = 0; i < 4000; ++i) n += CellWord(i) == 0x4E20;
    return n;
  }

  pc::Machine machine_;
};

TEST_F(ClearToEndTest, FromTheTopLeftBlanksTwentyFiveRows) {
  PlaceCursor(0, 0);
  ClearToEnd(machine_);
  // 25 rows of 80 cells: clearing ends with row 25 although the screen has 50.
  EXPECT_EQ(2000, Blanked());
  EXPECT_EQ(0x4E20, CellWord(1999));
  EXPECT_EQ(0x1F58, CellWord(2000));
}

TEST_F(ClearToEndTest, FromTheLastCellOfRow25BlanksOne) {
  PlaceCursor(24, 79);
  ClearToEnd(machine_);
  EXPECT_EQ(1, Blanked());
  EXPECT_EQ(0x4E20, CellWord(1999));
  EXPECT_EQ(0x1F58, CellWord(1998));
  pc::Registers r;
  r.ax = 0x0300;
  machine_.Int10(r);
  EXPECT_EQ(0x184F, r.dx);  // the cursor did not move
}

TEST_F(ClearToEndTest, BelowRow25BlanksNothing) {
  PlaceCursor(30, 10);
  ClearToEnd(machine_);
  EXPECT_EQ(0, Blanked());
  for (int i = 0; i < 4000; ++i) {
    // The cursor's own cell is left out because PlaceCursor changed its attribute.
    if (i != 30 * 80 + 10) {
      ASSERT_EQ(0x1F58, CellWord(i)) << i;
    }
  }
}

TEST_F(ClearToEndTest, MidScreen) {
  PlaceCursor(10, 40);
  ClearToEnd(machine_);
  // 40 cells from the cursor to the end of its row, then 14 full rows down to row 25: 1,160 in
  // all.
  EXPECT_EQ(40 + 80 * 14, Blanked());
  EXPECT_EQ(0x1F58, CellWord(10 * 80 + 39));
}

}  // namespace
}  // namespace screen
