// Console operations on the emulated screen and keyboard.
#include "pc/console.h"

#include <algorithm>

#include "pc/machine.h"
#include "pc/video/text_layout.h"

namespace pc {

void Console::ClearScreen() {
  Memory& memory = machine_.memory();
  TextLayout layout = ReadTextLayout(memory, machine_.adapter());
  // Each cell a space in the colours set, the character's byte first.
  memory.FillWords(layout.segment, layout.page_start,
                   static_cast<uint32_t>(std::max(layout.rows * layout.columns, 0)),
                   static_cast<uint16_t>(attribute_ << 8 | 0x20));
  uint8_t page = memory.Read8(kBiosDataSegment, bda::kActivePage);
  memory.Write16(kBiosDataSegment, static_cast<uint16_t>(bda::kCursorPositions + 2 * (page & 7)),
                 0);
}

void Console::SetColours(int foreground, int background) {
  attribute_ = static_cast<uint8_t>(((background & 0x07) << 4) | (foreground & 0x0F));
}

std::string Console::ReadKey() {
  if (!typed_.empty()) {
    std::string key = typed_.front();
    typed_.pop_front();
    return key;
  }
  // A machine without a keyboard (a test's) has typed all it ever will: a program waiting
  // for a key would wait for ever, so the run stops as a used-up key script does.
  if (machine_.frontend() == nullptr) throw ProgramEnd{kNoKeysLeftExitCode, true};
  return machine_.frontend()->PollKey(machine_);
}

void Console::Bell() {
  ++bells_;
  if (machine_.frontend() != nullptr) machine_.frontend()->Bell(machine_);
}

void Console::End(int exit_code) {
  throw ProgramEnd{exit_code, false};
}

}  // namespace pc
