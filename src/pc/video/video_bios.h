// The video BIOS of the emulated PC: interrupt 10h, changing the machine only through the
// BIOS data area, the text video memory and the ports, as a real BIOS does.
#pragma once

#include <cstdint>

#include "pc/adapter.h"
#include "pc/memory.h"
#include "pc/registers.h"

namespace pc {

/// Interrupt 10h for one adapter model: the text modes 0-3 (colour) and 7 (monochrome), with
/// 25 rows, or 43/50 (EGA/VGA) after loading the 8x8 font.
///
/// Functions: 00h set mode, 01h cursor shape, 02h/03h set/get cursor, 05h active page, 08h
/// read cell, 09h write cells, 0Fh get mode; on an EGA or VGA also 11h (font loads with
/// recalculation, 1130h font information) and 12h/10h (EGA information); on a VGA 1Ah
/// (display combination). A function the adapter's BIOS lacks leaves the registers as they
/// were, which is how a caller sees "not supported".
class VideoBios {
 public:
  VideoBios(const AdapterTraits& traits, Memory& memory) : traits_(traits), memory_(memory) {}

  /// Power-on state: equipment word, BIOS data area, the initial text mode (3, or 7 on a
  /// monochrome system) with a cleared screen.
  void PowerOn();

  /// Interrupt 10h.
  void Int10(Registers& r);

 private:
  void SetMode(Registers& r);
  void SetCursorShape(const Registers& r);
  void SetCursorPosition(const Registers& r);
  void GetCursor(Registers& r) const;
  void SelectPage(const Registers& r);
  void ReadCell(Registers& r) const;
  void WriteCells(const Registers& r);
  void GetMode(Registers& r) const;
  void Font(Registers& r);
  void EgaInformation(Registers& r) const;
  void DisplayCombination(Registers& r) const;

  // Sets the character height and recalculates rows, page length and cursor from it.
  void Recalculate(int char_height);

  // Current-mode facts read back from the BIOS data area.
  uint16_t TextSegment() const;
  int Rows() const;
  int Columns() const;
  uint16_t PageLength() const;
  // Byte offset of the first cell of `page`; cells of a page never leave the text window.
  uint32_t PageStart(int page) const;
  uint16_t CursorWord(int page) const;

  uint8_t Bda8(uint16_t offset) const { return memory_.Read8(kBiosDataSegment, offset); }
  uint16_t Bda16(uint16_t offset) const { return memory_.Read16(kBiosDataSegment, offset); }
  void SetBda8(uint16_t offset, uint8_t v) { memory_.Write8(kBiosDataSegment, offset, v); }
  void SetBda16(uint16_t offset, uint16_t v) { memory_.Write16(kBiosDataSegment, offset, v); }

  AdapterTraits traits_;
  Memory& memory_;
};

}  // namespace pc
