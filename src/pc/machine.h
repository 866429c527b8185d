// One emulated PC: memory map, ports, video BIOS, DOS kernel and console. Nothing here is
// global, so a test can make as many machines as it likes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "pc/adapter.h"
#include "pc/console.h"
#include "pc/frontend.h"
#include "pc/kernel/dos_kernel.h"
#include "pc/memory.h"
#include "pc/platform.h"
#include "pc/ports.h"
#include "pc/registers.h"
#include "pc/video/video_bios.h"

namespace pc {

/// How the machine is fitted out.
struct MachineConfig {
  AdapterModel adapter = AdapterModel::kVga;
  uint8_t dos_major = kDefaultDosMajor;
  uint8_t dos_minor = kDefaultDosMinor;
  /// Whether text memory keeps each cell's write count, for a display that follows the
  /// program's writes (Memory::CellWriteCount).
  bool count_cell_writes = true;
};

/// A PC with a display adapter, MS-DOS and a console.
class Machine : public Platform {
 public:
  explicit Machine(const MachineConfig& config = {});
  ~Machine() override;
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Memory& memory() { return memory_; }
  const Memory& memory() const { return memory_; }
  Ports& ports() { return ports_; }
  Console& console() { return console_; }
  DosKernel& dos() { return dos_; }
  const DosKernel& dos() const { return dos_; }
  AdapterModel adapter_model() const { return config_.adapter; }
  const AdapterTraits& adapter() const { return traits_; }

  /// The software interrupts the program calls.
  void Int10(Registers& r) override;
  void Int21(Registers& r) override;

  /// Native code standing where real code would: returns the far address at which `handler`
  /// now lives, for interrupt vectors. Call() runs it.
  FarPointer InstallCallback(std::function<void(Registers&)> handler) override;
  /// Runs the callback at `target`; false when no callback lives there.
  bool Call(FarPointer target, Registers& r);

  /// Reads and writes an interrupt vector in the vector table at 0000:0000.
  FarPointer Vector(uint8_t number) const override;
  void SetVector(uint8_t number, FarPointer target) override;

  /// The rest of the program's face: memory, ports and console, as their parts answer.
  uint8_t Read8(uint16_t segment, uint16_t offset) const override;
  uint16_t Read16(uint16_t segment, uint16_t offset) const override;
  void Write8(uint16_t segment, uint16_t offset, uint8_t value) override;
  void Write16(uint16_t segment, uint16_t offset, uint16_t value) override;
  void WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> bytes) override;
  void ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> bytes) const override;
  const uint8_t* PlainBytes(uint16_t segment, uint16_t offset, size_t size) const override {
    return memory_.Plain(segment, offset, size);
  }
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void ClearScreen() override;
  void SetColours(int foreground, int background) override;
  std::string ReadKey() override;
  void Bell() override;

  void set_frontend(Frontend* frontend) { frontend_ = frontend; }
  Frontend* frontend() const { return frontend_; }

  /// Runs `program` until it ends; returns its exit code. The frontend is told at the end.
  int Run(const std::function<void(Machine&)>& program);

  /// Lets the frontend show the screen while the program works: at most every 50 ms. Called
  /// after every interrupt, it reads the clock only about every two milliseconds of the work;
  /// a drive operation that may take longer calls Progress as it goes.
  void Tick() {
    if (frontend_ != nullptr && --ticks_to_clock_ <= 0) Progress();
  }

  /// As Tick, reading the clock at every call: the hook of a long operation that calls it
  /// every few milliseconds of its own work.
  void Progress();

 private:
  void EndProgram(int exit_code) override;  // the console's end of the program

  MachineConfig config_;
  AdapterTraits traits_;
  Memory memory_;
  Ports ports_;
  VideoBios video_bios_;
  DosKernel dos_;
  Console console_;
  Frontend* frontend_ = nullptr;
  std::vector<std::function<void(Registers&)>> callbacks_;
  std::chrono::steady_clock::time_point last_refresh_{};
  std::chrono::steady_clock::time_point last_clock_{};
  int ticks_per_clock_ = 1;  // how many ticks go by between two readings of the clock
  int ticks_to_clock_ = 1;
};

}  // namespace pc
