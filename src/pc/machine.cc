// The machine: wiring of its parts, callbacks for interrupt vectors, and the run loop.
#include "pc/machine.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace pc {
namespace {
// Callbacks live in the BIOS ROM segment, four bytes apart, as call stubs would.
constexpr uint16_t kCallbackSegment = 0xF000;
constexpr uint16_t kCallbackBase = 0x1000;
constexpr auto kRefreshInterval = std::chrono::milliseconds(50);
// How much work goes by between two readings of the clock, and the most ticks that may stand
// for it, so that a sudden run of slow calls still reaches the clock soon.
constexpr auto kClockInterval = std::chrono::microseconds(2000);
constexpr int kMostTicksPerClock = 8192;
}  // namespace

Machine::Machine(const MachineConfig& config)
    : config_(config),
      traits_(TraitsOf(config.adapter)),
      memory_(traits_, config.count_cell_writes),
      ports_(traits_, memory_),
      video_bios_(traits_, memory_),
      dos_(*this),
      console_(*this) {
  video_bios_.PowerOn();
  dos_.SetVersion(config.dos_major, config.dos_minor);
}

Machine::~Machine() = default;

void Machine::Int10(Registers& r) {
  video_bios_.Int10(r);
  Tick();
}

void Machine::Int21(Registers& r) {
  dos_.Int21(r);
  Tick();
}

FarPointer Machine::InstallCallback(std::function<void(Registers&)> handler) {
  callbacks_.push_back(std::move(handler));
  return {kCallbackSegment, static_cast<uint16_t>(kCallbackBase + 4 * (callbacks_.size() - 1))};
}

bool Machine::Call(FarPointer target, Registers& r) {
  if (target.segment != kCallbackSegment || target.offset < kCallbackBase) return false;
  uint16_t slot = target.offset - kCallbackBase;
  if (slot % 4 != 0 || slot / 4 >= callbacks_.size()) return false;
  callbacks_[slot / 4](r);
  return true;
}

// The vector table lies at the start of conventional memory: four bytes a vector, the
// offset's two first.
FarPointer Machine::Vector(uint8_t number) const {
  const uint16_t at = static_cast<uint16_t>(number * 4);
  if (const uint8_t* bytes = memory_.Plain(0, at, 4)) {
    return {static_cast<uint16_t>(bytes[2] | bytes[3] << 8),
            static_cast<uint16_t>(bytes[0] | bytes[1] << 8)};
  }
  return {memory_.Read16(0, static_cast<uint16_t>(at + 2)), memory_.Read16(0, at)};
}

void Machine::SetVector(uint8_t number, FarPointer target) {
  const uint16_t at = static_cast<uint16_t>(number * 4);
  if (uint8_t* bytes = memory_.Plain(0, at, 4)) {
    bytes[0] = static_cast<uint8_t>(target.offset);
    bytes[1] = static_cast<uint8_t>(target.offset >> 8);
    bytes[2] = static_cast<uint8_t>(target.segment);
    bytes[3] = static_cast<uint8_t>(target.segment >> 8);
    return;
  }
  memory_.Write16(0, at, target.offset);
  memory_.Write16(0, static_cast<uint16_t>(at + 2), target.segment);
}

int Machine::Run(const std::function<void(Machine&)>& program) {
  int exit_code = 0;
  try {
    program(*this);
  } catch (const ProgramEnd& end) {
    exit_code = end.exit_code;
    if (end.by_host) return exit_code;
  }
  if (frontend_ != nullptr) frontend_->Finished(*this, exit_code);
  return exit_code;
}

void Machine::Progress() {
  if (frontend_ == nullptr) return;
  auto now = std::chrono::steady_clock::now();
  // The number of ticks per reading follows the speed of the work: doubled while the clock
  // comes round too soon, cut in the proportion by which it comes round late.
  auto since = now - last_clock_;
  last_clock_ = now;
  if (since < kClockInterval / 2) {
    ticks_per_clock_ = std::min(ticks_per_clock_ * 2, kMostTicksPerClock);
  } else if (since > kClockInterval) {
    auto scaled = ticks_per_clock_ * kClockInterval / since;
    ticks_per_clock_ = static_cast<int>(std::max<decltype(scaled)>(scaled, 1));
  }
  ticks_to_clock_ = ticks_per_clock_;
  if (now - last_refresh_ < kRefreshInterval) return;
  last_refresh_ = now;
  frontend_->Refresh(*this);
}

uint8_t Machine::Read8(uint16_t segment, uint16_t offset) const {
  return memory_.Read8(segment, offset);
}
uint16_t Machine::Read16(uint16_t segment, uint16_t offset) const {
  return memory_.Read16(segment, offset);
}
void Machine::Write8(uint16_t segment, uint16_t offset, uint8_t value) {
  memory_.Write8(segment, offset, value);
}
void Machine::Write16(uint16_t segment, uint16_t offset, uint16_t value) {
  memory_.Write16(segment, offset, value);
}
void Machine::WriteBlock(uint16_t segment, uint16_t offset, std::span<const uint8_t> bytes) {
  memory_.WriteBlock(segment, offset, bytes);
}
void Machine::ReadBlock(uint16_t segment, uint16_t offset, std::span<uint8_t> bytes) const {
  // A small block in conventional memory is copied in pieces of 8 bytes from its start, then 4,
  // 2 and 1, each one load: a block that was just written in the same pieces (as the kernel
  // writes a found entry into the DTA) is read from those stores at once, where a copy of
  // other pieces would wait for them to reach the cache.
  constexpr size_t kSmallBlock = 31;
  const size_t size = bytes.size();
  const uint8_t* from = memory_.Plain(segment, offset, size);
  if (from == nullptr || size > kSmallBlock) {
    memory_.ReadBlock(segment, offset, bytes);
    return;
  }
  uint8_t* to = bytes.data();
  auto piece = [&](auto bytes_of) {
    constexpr size_t kBytes = decltype(bytes_of)::value;
    uint8_t word[kBytes];
    std::memcpy(word, from, kBytes);
    std::memcpy(to, word, kBytes);
    from += kBytes;
    to += kBytes;
  };
  using Eight = std::integral_constant<size_t, 8>;
  if (size & 16) piece(Eight{}), piece(Eight{});
  if (size & 8) piece(Eight{});
  if (size & 4) piece(std::integral_constant<size_t, 4>{});
  if (size & 2) piece(std::integral_constant<size_t, 2>{});
  if (size & 1) piece(std::integral_constant<size_t, 1>{});
}

uint8_t Machine::In(uint16_t port) {
  return ports_.In(port);
}
void Machine::Out(uint16_t port, uint8_t value) {
  ports_.Out(port, value);
}
void Machine::ClearScreen() {
  console_.ClearScreen();
}
void Machine::SetColours(int foreground, int background) {
  console_.SetColours(foreground, background);
}
std::string Machine::ReadKey() {
  return console_.ReadKey();
}
void Machine::Bell() {
  console_.Bell();
}
void Machine::EndProgram(int exit_code) {
  console_.End(exit_code);
}

}  // namespace pc
