// The DOS library's shared runtime: the critical-error traps and the buffers in the program's
// memory through which strings and search results pass to and from DOS.
#include "dos/library.h"

#include <algorithm>

#include "dos/error_code.h"

namespace dos {
namespace {
// Carries text between C++ strings and fixed buffers in emulated memory, and swaps the interrupt
// 24h vector for the traps. A trap's outermost Install calls Point and the matching Remove calls
// PutBack; in between, its callback records the error that Map later turns into an ErrorCode.
constexpr uint8_t kCriticalErrorVector = 0x24;
constexpr uint8_t kAnswerFail = 3;
}  // namespace

CriticalErrorTrap::CriticalErrorTrap(pc::Platform& platform, bool shared)
    : platform_(platform), shared_(shared) {
  handler_ = platform_.InstallCallback([this](pc::Registers& r) {
    // The critical-error code arrives in the low byte of DI; the high byte is masked off.
    recorded_ = static_cast<int16_t>(r.di & 0xFF);
    r.set_al(kAnswerFail);
  });
}

void CriticalErrorTrap::Point() {
  // Must come before SetVector, or the trap would keep its own address and PutBack could not
  // restore the earlier handler.
  kept_ = platform_.Vector(kCriticalErrorVector);
  platform_.SetVector(kCriticalErrorVector, handler_);
}

void CriticalErrorTrap::PutBack() {
  platform_.SetVector(kCriticalErrorVector, kept_);
}

Library::Library(pc::Platform& platform)
    : platform_(platform),
      sharedTrap_(platform, true),
      dirOpTrap_(platform, false),
      dtaBytes_(platform.PlainBytes(kDataSegment, kDtaOffset, pc::dta::kSize)) {}

pc::FarPointer Library::PutString(const std::string& text, int slot) {
  pc::FarPointer at{kDataSegment,
                    static_cast<uint16_t>(kStringOffset + (slot == 1 ? kStringSize : 0))};
  // Without a NUL, find gives the largest size_t and the text's size wins. The 255 limit leaves
  // room for the terminator.
  size_t length = std::min({text.find('\0'), text.size(), size_t{kStringSize - 1}});
  for (size_t i = 0; i < length; ++i) {
    platform_.Write8(at.segment, static_cast<uint16_t>(at.offset + i),
                     static_cast<uint8_t>(text[i]));
  }
  platform_.Write8(at.segment, static_cast<uint16_t>(at.offset + length), 0);
  return at;
}

std::string Library::ReadString(pc::FarPointer at, size_t max) const {
  std::string out;
  for (size_t i = 0; i < max; ++i) {
    uint8_t c = platform_.Read8(at.segment, static_cast<uint16_t>(at.offset + i));
    if (c == 0) break;
    out += static_cast<char>(c);
  }
  return out;
}

void CopyDirectory(const std::string& directory, std::string& out) {
  // "DOS" into 65 blanks writes four characters, NUL included, and leaves 61 blanks.
  const std::string text = directory + '\0';
  std::copy_n(text.begin(), std::min(text.size(), out.size()), out.begin());
}

}  // namespace dos
