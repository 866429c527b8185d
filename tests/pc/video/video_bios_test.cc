// The emulated PC's video side: the memory map with its open bus, the status ports, and the
// video BIOS calls as a program sees them.
#include <gtest/gtest.h>

#include "pc/machine.h"
#include "pc/video/screen_capture.h"

namespace {

using pc::AdapterModel;

// Each call starts from fresh registers, so nothing carries over from one call to the next except
// what the machine itself keeps, such as the cursor, the mode and the font. The function number is
// the high byte of ax.
pc::Registers Int10(pc::Machine& machine, uint16_t ax, uint16_t bx = 0, uint16_t cx = 0,
                    uint16_t dx = 0) {
  pc::Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  machine.Int10(r);
  return r;
}

TEST(MemoryMapTest, OnlyTheFittedAdaptersMemoryAnswers) {
  struct Case {
    AdapterModel model;
    bool mono;    // B000h answers
    bool colour;  // B800h answers
  };
  for (Case c :
       {Case{AdapterModel::kVga, false, true}, Case{AdapterModel::kVgaPlusMono, true, true},
        Case{AdapterModel::kVgaMono, true, false}, Case{AdapterModel::kCga, false, true},
        Case{AdapterModel::kMda, true, false}, Case{AdapterModel::kHercules, true, false}}) {
    pc::Machine machine(pc::MachineConfig{c.model});
    pc::Memory& memory = machine.memory();
    // Offset 0FA0h is 4000, just past the 80 by 25 cells of two bytes each, and the word still
    // fits in a card with only 4 KiB.
    memory.Write16(pc::kMonoTextSegment, 0x0FA0, 0x55AA);
    memory.Write16(pc::kColourTextSegment, 0x0FA0, 0x55AA);
    EXPECT_EQ(memory.Read16(pc::kMonoTextSegment, 0x0FA0) == 0x55AA, c.mono) << pc::NameOf(c.model);
    EXPECT_EQ(memory.Read16(pc::kColourTextSegment, 0x0FA0) == 0x55AA, c.colour)
        << pc::NameOf(c.model);
    // No memory at all: open bus.
    EXPECT_EQ(memory.Read8(0xD000, 0), 0xFF);
    // A write where no memory answers must be lost, so the read after it still gives FFh.
    memory.Write8(0xD000, 0, 0x12);
    EXPECT_EQ(memory.Read8(0xD000, 0), 0xFF);
  }
}

TEST(MemoryMapTest, SmallCardsMirrorTheirMemory) {
  pc::Machine mda(pc::MachineConfig{AdapterModel::kMda});
  mda.memory().Write8(pc::kMonoTextSegment, 0x0010, 0x42);
  // 1010h is 0010h plus 1000h, one whole memory size further on, so it lands on the byte just
  // written.
  EXPECT_EQ(mda.memory().Read8(pc::kMonoTextSegment, 0x1010), 0x42);  // 4 KiB
  pc::Machine cga(pc::MachineConfig{AdapterModel::kCga});
  cga.memory().Write8(pc::kColourTextSegment, 0x0010, 0x43);
  EXPECT_EQ(cga.memory().Read8(pc::kColourTextSegment, 0x4010), 0x43);  // 16 KiB
}

TEST(PortsTest, StatusBitsToggleWhereACardAnswers) {
  // True as soon as one of 64 further reads differs from the first. The loop does nothing but read
  // the port, so the bit has to change from reads alone; a bit that stays the same gives false.
  auto toggles = [](pc::Machine& machine, uint16_t port, uint8_t bit) {
    uint8_t first = machine.ports().In(port) & bit;
    for (int i = 0; i < 64; ++i) {
      if ((machine.ports().In(port) & bit) != first) return true;
    }
    return false;
  };
  pc::Machine vga;
  EXPECT_TRUE(toggles(vga, pc::kColourStatusPort, 0x01));
  EXPECT_EQ(vga.ports().In(pc::kMonoStatusPort), 0xFF);
  pc::Machine mda(pc::MachineConfig{AdapterModel::kMda});
  EXPECT_TRUE(toggles(mda, pc::kMonoStatusPort, 0x01));
  // Bit 7 stands still on the MDA but toggles on the Hercules card below, which is how programs
  // tell the two apart.
  EXPECT_FALSE(toggles(mda, pc::kMonoStatusPort, 0x80));
  pc::Machine hercules(pc::MachineConfig{AdapterModel::kHercules});
  EXPECT_TRUE(toggles(hercules, pc::kMonoStatusPort, 0x80));
}

TEST(VideoBiosTest, PowerOnModesAndTheBiosDataArea) {
  pc::Machine vga;
  // Function 0Fh returns the mode in AL, the number of columns in AH and the active page in BH.
  pc::Registers mode = Int10(vga, 0x0F00);
  EXPECT_EQ(mode.al(), 3);
  EXPECT_EQ(mode.ah(), 80);
  EXPECT_EQ(mode.bh(), 0);
  EXPECT_EQ(vga.memory().Read16(pc::kBiosDataSegment, pc::bda::kCrtcBase), 0x3D4);
  pc::Machine mda(pc::MachineConfig{AdapterModel::kMda});
  EXPECT_EQ(Int10(mda, 0x0F00).al(), 7);
  EXPECT_EQ(mda.memory().Read16(pc::kBiosDataSegment, pc::bda::kCrtcBase), 0x3B4);
  // Equipment bits 4 and 5 both set mean an 80-column monochrome display.
  EXPECT_EQ(mda.memory().Read16(pc::kBiosDataSegment, pc::bda::kEquipment) & 0x30, 0x30);
}

TEST(VideoBiosTest, TheEightByEightFontGivesFiftyRowsAndSetModeTwentyFive) {
  pc::Machine vga;
  // Loading the 8x8 font keeps the scan lines and changes the row count: 400 lines on the VGA give
  // 50 rows, while 350 on the EGA below give 43, the remainder being dropped.
  Int10(vga, 0x1112, 0x0000);
  EXPECT_EQ(pc::CaptureScreen(vga).rows, 50);
  // DL holds the number of the last row, one less than the row count.
  EXPECT_EQ(Int10(vga, 0x1130, 0x0000).dl(), 49);
  // Setting mode 3 brings back the default font, and with it the 25 rows.
  Int10(vga, 0x0003);
  EXPECT_EQ(pc::CaptureScreen(vga).rows, 25);
  pc::Machine ega(pc::MachineConfig{AdapterModel::kEga});
  Int10(ega, 0x1112, 0x0000);
  EXPECT_EQ(pc::CaptureScreen(ega).rows, 43);
}

TEST(VideoBiosTest, WriteCellsFromTheCursorWithoutMovingIt) {
  pc::Machine vga;
  Int10(vga, 0x0200, 0x0000, 0, 0x054E);  // row 5, column 78
  Int10(vga, 0x092A, 0x001F, 4);          // four '*' in 1Fh
  pc::ScreenImage screen = pc::CaptureScreen(vga);
  EXPECT_EQ(screen.at(5, 78).character, '*');
  // The four cells run on over the end of the line: columns 78 and 79 of row 5, then 0 and 1 of
  // row 6. Column 2 is the first one left alone.
  EXPECT_EQ(screen.at(6, 1).character, '*');
  EXPECT_EQ(screen.at(6, 1).attribute, 0x1F);
  EXPECT_EQ(screen.at(6, 2).character, ' ');
  pc::Registers cursor = Int10(vga, 0x0300);
  EXPECT_EQ(cursor.dx, 0x054E);
  // Function 08h reads the cell under the cursor, which is still the first one written, with the
  // character in AL and the attribute in AH.
  pc::Registers cell = Int10(vga, 0x0800);
  EXPECT_EQ(cell.al(), '*');
  EXPECT_EQ(cell.ah(), 0x1F);
  // A count past the end of the page stops at the page's last cell.
  Int10(vga, 0x0200, 0x0000, 0, 0x184F);
  // The cursor is at row 24, column 79, so only one cell of the FFFFh asked for may be written.
  // Byte 4000 is the first after the page (80 x 25 x 2) and must still be the blank it was, not
  // '!'.
  Int10(vga, 0x0921, 0x0007, 0xFFFF);
  EXPECT_EQ(vga.memory().Read8(pc::kColourTextSegment, 4000), ' ');
}

TEST(VideoBiosTest, OnlyEgaAndVgaAnswerTheirCalls) {
  struct Case {
    AdapterModel model;
    bool ega;
    bool vga;
  };
  for (Case c : {Case{AdapterModel::kVga, true, true}, Case{AdapterModel::kEga, true, false},
                 Case{AdapterModel::kCga, false, false}, Case{AdapterModel::kMda, false, false}}) {
    pc::Machine machine(pc::MachineConfig{c.model});
    // BL goes in as 10h to choose the EGA information call. A BIOS that knows the call overwrites
    // it, so BL coming back unchanged means there was no answer.
    EXPECT_EQ(Int10(machine, 0x1200, 0x0010).bl() != 0x10, c.ega) << pc::NameOf(c.model);
    // Only a BIOS with function 1Ah returns 1Ah in AL, which tells a VGA from an EGA.
    EXPECT_EQ(Int10(machine, 0x1A00).al() == 0x1A, c.vga) << pc::NameOf(c.model);
  }
}

TEST(ScreenCaptureTest, CarriesTheCellHeightAndWhetherTheDisplayIsMonochrome) {
  struct Case {
    AdapterModel model;
    int rows, char_height;  // after power-on, then after the 8x8 font load
    bool monochrome;
    int rows_8x8, height_8x8;
  };
  for (Case c : {Case{AdapterModel::kVga, 25, 16, false, 50, 8},
                 Case{AdapterModel::kVgaMono, 25, 16, true, 50, 8},
                 Case{AdapterModel::kEga, 25, 14, false, 43, 8},
                 Case{AdapterModel::kEgaMono, 25, 14, true, 43, 8},
                 Case{AdapterModel::kMda, 25, 14, true, 25, 14},
                 Case{AdapterModel::kHercules, 25, 14, true, 25, 14},
                 Case{AdapterModel::kCga, 25, 8, false, 25, 8}}) {
    pc::Machine machine(pc::MachineConfig{c.model});
    pc::ScreenImage image = pc::CaptureScreen(machine);
    EXPECT_EQ(image.rows, c.rows) << pc::NameOf(c.model);
    EXPECT_EQ(image.char_height, c.char_height) << pc::NameOf(c.model);
    EXPECT_EQ(image.monochrome, c.monochrome) << pc::NameOf(c.model);
    // The MDA, Hercules and CGA rows expect the same values before and after this call, since
    // those cards have no loadable font; the EGA and VGA rows change to a height of 8.
    Int10(machine, 0x1112);
    // The image is a copy from the time of capture, so the screen has to be captured again to see
    // the new font.
    image = pc::CaptureScreen(machine);
    EXPECT_EQ(image.rows, c.rows_8x8) << pc::NameOf(c.model);
    EXPECT_EQ(image.char_height, c.height_8x8) << pc::NameOf(c.model);
  }
}

}  // namespace
