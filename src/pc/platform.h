// The face of the PC that a program running on it sees: the software interrupts, memory and
// I/O ports, interrupt vectors and native callbacks, and the console. The analyser reaches the
// machine through this alone, with the register set of registers.h and the addresses of
// platform_constants.h; the host program and the tests hold the whole Machine, which
// implements it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>

#include "pc/little_endian.h"
#include "pc/platform_constants.h"
#include "pc/registers.h"

namespace pc {

/// What a program on the PC may use.
class Platform {
 public:
  virtual ~Platform() = default;

  /// The software interrupts: the video BIOS (10h) and DOS (21h).
  virtual void Int10(Registers& r) = 0;
  virtual void Int21(Registers& r) = 0;

  /// Memory in the first megabyte, by segment and offset.
  virtual uint8_t Read8(uint16_t segment, uint16_t offset) const = 0;
  virtual uint16_t Read16(uint16_t segment, uint16_t offset) const = 0;
  virtual void Write8(uint16_t segment, uint16_t offset, uint8_t value) = 0;
  virtual void Write16(uint16_t segment, uint16_t offset, uint16_t value) = 0;
  virtual void WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> bytes) = 0;
  /// Fills `bytes` from memory at segment:offset, the offset wrapping within the segment.
  virtual void ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> bytes) const = 0;
  /// Where the `size` bytes at segment:offset lie whole and unwrapped in plain memory, their
  /// address, to be read in place (its words with LoadLittle) for as long as the platform
  /// lives; null where only ReadBlock reaches them.
  virtual const uint8_t* PlainBytes(uint16_t /*segment*/, uint16_t /*offset*/,
                                    size_t /*size*/) const {
    return nullptr;
  }

  /// The I/O ports.
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;

  /// The interrupt vector table, and native code standing where a handler's code would: the
  /// far address at which `handler` now lives, to put into a vector.
  virtual FarPointer Vector(uint8_t number) const = 0;
  virtual void SetVector(uint8_t number, FarPointer target) = 0;
  virtual FarPointer InstallCallback(std::function<void(Registers&)> handler) = 0;

  /// The console: clear the screen in the console colours, set those colours (foreground
  /// 0-15, background 0-7), read a key without waiting ("" none, one character, or NUL and
  /// the scan code), sound the bell, end the program with an exit code.
  virtual void ClearScreen() = 0;
  virtual void SetColours(int foreground, int background) = 0;
  virtual std::string ReadKey() = 0;
  virtual void Bell() = 0;
  [[noreturn]] void End(int exit_code) {
    EndProgram(exit_code);
    std::abort();  // EndProgram unwinds to the machine's run loop and never comes back
  }

 protected:
  virtual void EndProgram(int exit_code) = 0;
};

}  // namespace pc
