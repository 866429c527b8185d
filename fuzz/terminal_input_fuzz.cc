// libFuzzer target: the terminal's input, in pieces of every size. Every key handed on is one
// character or NUL and a scan code, whatever the bytes; after a flush nothing is held back.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal/terminal_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool locale_set = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  (void)locale_set;
  if (size == 0) return 0;
  // The first byte cuts the rest into pieces, as reads of a terminal would.
  const size_t piece = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  // A terminal that describes some keys as another terminal's, and the mouse's start as a key.
  static const std::map<std::string, std::string> described = {
      {"kcuu1", "\033OA"}, {"kf1", "\033[M"}, {"kri", "\033[1;2A"}, {"kf11", "\033[23~"}};
  app::TerminalInput input(described);
  std::vector<app::InputEvent> events;
  for (size_t at = 0; at < bytes.size(); at += piece) input.Take(bytes.substr(at, piece), &events);
  input.Flush(&events);
  if (input.holding()) __builtin_trap();
  for (const app::InputEvent& event : events) {
    if (event.kind != app::InputEvent::Kind::kKey) continue;
    const std::string& key = event.key;
    if (!(key.size() == 1 || (key.size() == 2 && key[0] == '\0'))) __builtin_trap();
  }
  return 0;
}
