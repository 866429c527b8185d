// Interrupt 10h: text modes, cursor, cell reads and writes, fonts and the EGA/VGA queries,
// all kept in the BIOS data area and the text video memory.
#include "pc/video/video_bios.h"

#include <algorithm>

#include "pc/video/text_layout.h"

namespace pc {
namespace {

constexpr uint16_t kEquipmentFloppy = 0x0001;  // a diskette drive is fitted (drive A:)
constexpr uint16_t kEquipmentVideoMask = 0x0030;
constexpr uint16_t kEquipmentColour80 = 0x0020;
constexpr uint16_t kEquipmentMono80 = 0x0030;

constexpr uint16_t kMonoCrtc = 0x3B4;
constexpr uint16_t kColourCrtc = 0x3D4;

constexpr uint16_t kBlankCell = 0x0720;  // a blank in light grey on black
constexpr uint16_t kColourCursor = 0x0607;
constexpr uint16_t kMonoCursor = 0x0B0C;

// EGA control byte (0040:0087): memory size in bits 6-5, a monochrome display in bit 1,
// "screen not cleared by the last mode set" in bit 7.
constexpr uint8_t kEgaMemory256k = 0x60;
constexpr uint8_t kEgaMonoDisplay = 0x02;
constexpr uint8_t kEgaNoClear = 0x80;
// Feature bits and switch setting (0040:0088): 9 = enhanced colour display, Bh = monochrome.
constexpr uint8_t kSwitchesColour = 0xF9;
constexpr uint8_t kSwitchesMono = 0xFB;

// Where function 1130h points for the ROM fonts. No font data is kept there: the screen is
// only ever read as character codes.
constexpr uint16_t kRomFontSegment = 0xC000;
constexpr uint16_t kRomFont8x14 = 0x4000;
constexpr uint16_t kRomFont8x8 = 0x4E00;
constexpr uint16_t kRomFont8x8Upper = 0x5200;
constexpr uint16_t kRomFont9x14 = 0x5600;
constexpr uint16_t kRomFont8x16 = 0x5800;
constexpr uint16_t kRomFont9x16 = 0x6800;

// The CRT mode register value of each text mode, as kept in 0040:0065.
uint8_t ModeControl(uint8_t mode) {
  switch (mode) {
    case 0: return 0x2C;
    case 1: return 0x28;
    case 2: return 0x2D;
    default: return 0x29;
  }
}

}  // namespace

void VideoBios::PowerOn() {
  uint16_t equipment = Bda16(bda::kEquipment) & ~kEquipmentVideoMask;
  equipment |= kEquipmentFloppy | (traits_.equipment_mono ? kEquipmentMono80 : kEquipmentColour80);
  SetBda16(bda::kEquipment, equipment);
  if (traits_.ega_bios) {
    SetBda8(bda::kEgaControl, kEgaMemory256k | (traits_.mono_display ? kEgaMonoDisplay : 0));
    SetBda8(bda::kEgaSwitches, traits_.mono_display ? kSwitchesMono : kSwitchesColour);
  }
  Registers r;
  r.ax = traits_.equipment_mono ? 0x0007 : 0x0003;
  SetMode(r);
}

void VideoBios::Int10(Registers& r) {
  switch (r.ah()) {
    case 0x00: SetMode(r); break;
    case 0x01: SetCursorShape(r); break;
    case 0x02: SetCursorPosition(r); break;
    case 0x03: GetCursor(r); break;
    case 0x05: SelectPage(r); break;
    case 0x08: ReadCell(r); break;
    case 0x09: WriteCells(r); break;
    case 0x0F: GetMode(r); break;
    case 0x11: Font(r); break;
    case 0x12: EgaInformation(r); break;
    case 0x1A: DisplayCombination(r); break;
    default: break;
  }
}

void VideoBios::SetMode(Registers& r) {
  bool keep_screen = traits_.ega_bios && (r.al() & 0x80);
  uint8_t mode = traits_.ega_bios ? r.al() & 0x7F : r.al();
  // A card drives one kind of display: monochrome systems have mode 7 only, colour systems
  // the colour text modes 0-3. Other requests leave everything as it is.
  bool mono = traits_.equipment_mono;
  if (mono ? mode != 7 : mode > 3) return;

  uint16_t columns = mode < 2 ? 40 : 80;
  SetBda8(bda::kVideoMode, mode);
  SetBda16(bda::kColumns, columns);
  SetBda16(bda::kPageLength, columns == 40 ? 0x0800 : 0x1000);
  SetBda16(bda::kPageStart, 0);
  for (int page = 0; page < 8; ++page) {
    SetBda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * page), 0);
  }
  SetBda16(bda::kCursorShape, mono ? kMonoCursor : kColourCursor);
  SetBda8(bda::kActivePage, 0);
  SetBda16(bda::kCrtcBase, mono ? kMonoCrtc : kColourCrtc);
  SetBda8(bda::kModeControl, ModeControl(mode));
  SetBda8(bda::kPalette, 0x30);
  if (traits_.ega_bios) {
    SetBda8(bda::kRowsMinusOne, 24);
    SetBda16(bda::kCharHeight, static_cast<uint16_t>(traits_.scan_lines / 25));
    uint8_t control = Bda8(bda::kEgaControl) & ~kEgaNoClear;
    SetBda8(bda::kEgaControl, control | (keep_screen ? kEgaNoClear : 0));
  }
  if (keep_screen) return;
  memory_.FillWords(TextSegment(), 0, kTextWindowBytes / 2, kBlankCell);
}

void VideoBios::SetCursorShape(const Registers& r) {
  SetBda16(bda::kCursorShape, r.cx);
}

void VideoBios::SetCursorPosition(const Registers& r) {
  SetBda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * (r.bh() & 7)), r.dx);
}

void VideoBios::GetCursor(Registers& r) const {
  r.dx = CursorWord(r.bh());
  r.cx = Bda16(bda::kCursorShape);
}

void VideoBios::SelectPage(const Registers& r) {
  uint8_t page = r.al();
  if (page > 7) return;
  uint32_t start = static_cast<uint32_t>(page) * PageLength();
  if (start + static_cast<uint32_t>(Rows() * Columns() * 2) > kTextWindowBytes) return;
  SetBda8(bda::kActivePage, page);
  SetBda16(bda::kPageStart, static_cast<uint16_t>(start));
}

void VideoBios::ReadCell(Registers& r) const {
  uint16_t cursor = CursorWord(r.bh());
  uint32_t index = static_cast<uint32_t>((cursor >> 8) * Columns() + (cursor & 0xFF));
  uint32_t offset = PageStart(r.bh()) + index * 2;
  if (offset + 1 >= kTextWindowBytes) {
    r.ax = 0;
    return;
  }
  r.ax = memory_.Read16(TextSegment(), static_cast<uint16_t>(offset));
}

void VideoBios::WriteCells(const Registers& r) {
  uint16_t cursor = CursorWord(r.bh());
  int64_t first = static_cast<int64_t>(cursor >> 8) * Columns() + (cursor & 0xFF);
  int64_t end = static_cast<int64_t>(Rows()) * Columns();
  // Never past the end of the page, nor out of the text buffer.
  int64_t count = std::min<int64_t>(r.cx, end - first);
  uint16_t cell = static_cast<uint16_t>((r.bl() << 8) | r.al());
  int64_t offset = PageStart(r.bh()) + first * 2;
  // Only whole cells that lie inside the text buffer.
  count = std::min<int64_t>(count, (int64_t{kTextWindowBytes} - offset) / 2);
  if (count <= 0) return;
  memory_.FillWords(TextSegment(), static_cast<uint16_t>(offset), static_cast<uint32_t>(count),
                    cell);
}

void VideoBios::GetMode(Registers& r) const {
  uint8_t mode = Bda8(bda::kVideoMode);
  if (traits_.ega_bios) mode |= Bda8(bda::kEgaControl) & kEgaNoClear;
  r.set_al(mode);
  r.set_ah(static_cast<uint8_t>(Bda16(bda::kColumns)));
  r.set_bh(Bda8(bda::kActivePage));
}

void VideoBios::Font(Registers& r) {
  if (!traits_.ega_bios) return;
  switch (r.al()) {
    case 0x11: Recalculate(14); break;
    case 0x12: Recalculate(8); break;
    case 0x14:
      if (traits_.vga_bios) Recalculate(16);
      break;
    case 0x30: {
      uint16_t offset = 0;
      uint16_t segment = kRomFontSegment;
      switch (r.bh()) {
        case 0:  // the vector of interrupt 1Fh: the upper half of the graphics font
        case 1:  // the vector of interrupt 43h: the current graphics font
          offset = memory_.Read16(0, r.bh() == 0 ? 0x7C : 0x10C);
          segment = memory_.Read16(0, r.bh() == 0 ? 0x7E : 0x10E);
          break;
        case 2: offset = kRomFont8x14; break;
        case 3: offset = kRomFont8x8; break;
        case 4: offset = kRomFont8x8Upper; break;
        case 5: offset = kRomFont9x14; break;
        case 6: offset = traits_.vga_bios ? kRomFont8x16 : kRomFont8x14; break;
        case 7: offset = traits_.vga_bios ? kRomFont9x16 : kRomFont9x14; break;
        default: return;
      }
      r.es = segment;
      r.bp = offset;
      r.cx = Bda16(bda::kCharHeight);
      r.set_dl(static_cast<uint8_t>(Rows() - 1));
      break;
    }
    default: break;  // font loads without recalculation do not change the text layout
  }
}

void VideoBios::Recalculate(int char_height) {
  int rows = traits_.scan_lines / char_height;
  int columns = Columns();
  SetBda8(bda::kRowsMinusOne, static_cast<uint8_t>(rows - 1));
  SetBda16(bda::kCharHeight, static_cast<uint16_t>(char_height));
  // Page length in whole 256-byte steps: 4000 bytes of 80x25 give 1000h, 8000 of 80x50 2000h.
  uint32_t bytes = static_cast<uint32_t>(rows * columns * 2);
  SetBda16(bda::kPageLength, static_cast<uint16_t>((bytes + 0xFF) & ~0xFFu));
  // The cursor takes the last two scan lines of the new character cell.
  SetBda16(bda::kCursorShape, static_cast<uint16_t>(((char_height - 2) << 8) | (char_height - 1)));
}

void VideoBios::EgaInformation(Registers& r) const {
  if (!traits_.ega_bios || r.bl() != 0x10) return;
  uint8_t control = Bda8(bda::kEgaControl);
  uint8_t switches = Bda8(bda::kEgaSwitches);
  r.set_bh(Bda16(bda::kCrtcBase) == kMonoCrtc ? 1 : 0);
  r.set_bl((control >> 5) & 0x03);
  r.set_ch(switches >> 4);
  r.set_cl(switches & 0x0F);
}

void VideoBios::DisplayCombination(Registers& r) const {
  if (!traits_.vga_bios) return;
  if (r.al() == 0x00) {
    r.set_al(0x1A);
    r.set_bl(traits_.display_code);
    r.set_bh(traits_.alternate_code);
  } else if (r.al() == 0x01) {
    r.set_al(0x1A);  // the combination is fixed by the hardware fitted
  }
}

uint16_t VideoBios::TextSegment() const {
  return ReadTextLayout(memory_, traits_).segment;
}

int VideoBios::Rows() const {
  return ReadTextLayout(memory_, traits_).rows;
}

int VideoBios::Columns() const {
  return std::max(1, ReadTextLayout(memory_, traits_).columns);
}

uint16_t VideoBios::PageLength() const {
  return Bda16(bda::kPageLength);
}

uint32_t VideoBios::PageStart(int page) const {
  return static_cast<uint32_t>(page & 7) * PageLength();
}

uint16_t VideoBios::CursorWord(int page) const {
  return Bda16(static_cast<uint16_t>(bda::kCursorPositions + 2 * (page & 7)));
}

}  // namespace pc
