// Decoding the terminal's input: the terminal's described keys and the common sequences of
// other terminals by table, mouse reports and every other escape sequence by their form.
#include "app/terminal/terminal_input.h"

#include <cwchar>
#include <optional>

#include "app/key_script.h"
#include "app/render/cp437_unicode.h"
#include "app/terminal/terminal_mouse.h"

namespace app {
namespace {

constexpr char kEscape = '\033';
constexpr char kCtrlC = 3;
// No terminal sends a longer control sequence (a mouse report takes at most 24 bytes); one that
// grows past this is broken off, and dropped, rather than held back for ever.
constexpr size_t kLongestSequence = 32;

InputEvent Key(std::string read) {
  return {InputEvent::Kind::kKey, std::move(read)};
}
InputEvent Extended(char scan) {
  return Key(ExtendedKey(scan));
}
InputEvent View(ViewMove move) {
  return {InputEvent::Kind::kView, "", move};
}
InputEvent FunctionKey(int number) {
  return Extended(static_cast<char>(scan_code::kF1 + number - 1));
}

// The terminfo capabilities of the keys that mean something here, and what they mean. The
// display's own keys: Shift with the arrows and the page keys, and F11 and F12, which a PC's
// DOS never hands to a program.
const std::vector<std::pair<std::string, InputEvent>>& DescribedKeys() {
  static const std::vector<std::pair<std::string, InputEvent>> kKeys = {
      {"kcuu1", Extended(scan_code::kUp)},
      {"kcud1", Extended(scan_code::kDown)},
      {"kcub1", Extended(scan_code::kLeft)},
      {"kcuf1", Extended(scan_code::kRight)},
      {"khome", Extended(scan_code::kHome)},
      {"kend", Extended(scan_code::kEnd)},
      {"kpp", Extended(scan_code::kPageUp)},
      {"knp", Extended(scan_code::kPageDown)},
      {"kich1", Extended(scan_code::kInsert)},
      {"kdch1", Extended(scan_code::kDelete)},
      {"kf1", FunctionKey(1)},
      {"kf2", FunctionKey(2)},
      {"kf3", FunctionKey(3)},
      {"kf4", FunctionKey(4)},
      {"kf5", FunctionKey(5)},
      {"kf6", FunctionKey(6)},
      {"kf7", FunctionKey(7)},
      {"kf8", FunctionKey(8)},
      {"kf9", FunctionKey(9)},
      {"kf10", FunctionKey(10)},
      {"kent", Key("\r")},
      {"kri", View(ViewMove::kRowUp)},
      {"kind", View(ViewMove::kRowDown)},
      {"kLFT", View(ViewMove::kColumnsLeft)},
      {"kRIT", View(ViewMove::kColumnsRight)},
      {"kPRV", View(ViewMove::kPageUp)},
      {"kNXT", View(ViewMove::kPageDown)},
      {"kf11", View(ViewMove::kPageUp)},
      {"kf12", View(ViewMove::kPageDown)},
  };
  return kKeys;
}

// What the common terminals send for the same keys (xterm and its kin in either cursor mode,
// the Linux console, rxvt), for a terminal whose description leaves some out.
const std::vector<KeySequence>& CommonSequences() {
  static const std::vector<KeySequence> kSequences = [] {
    std::vector<KeySequence> common;
    auto add = [&common](const InputEvent& event, std::initializer_list<const char*> forms) {
      for (const char* form : forms) common.push_back({form, event});
    };
    add(Extended(scan_code::kUp), {"\033[A", "\033OA"});
    add(Extended(scan_code::kDown), {"\033[B", "\033OB"});
    add(Extended(scan_code::kRight), {"\033[C", "\033OC"});
    add(Extended(scan_code::kLeft), {"\033[D", "\033OD"});
    add(Extended(scan_code::kHome), {"\033[H", "\033OH", "\033[1~", "\033[7~"});
    add(Extended(scan_code::kEnd), {"\033[F", "\033OF", "\033[4~", "\033[8~"});
    add(Extended(scan_code::kInsert), {"\033[2~"});
    add(Extended(scan_code::kDelete), {"\033[3~"});
    add(Extended(scan_code::kPageUp), {"\033[5~"});
    add(Extended(scan_code::kPageDown), {"\033[6~"});
    const char* f1_to_f10[][3] = {
        {"\033OP", "\033[11~", "\033[[A"}, {"\033OQ", "\033[12~", "\033[[B"},
        {"\033OR", "\033[13~", "\033[[C"}, {"\033OS", "\033[14~", "\033[[D"},
        {"\033[15~", "\033[[E", nullptr},  {"\033[17~", nullptr, nullptr},
        {"\033[18~", nullptr, nullptr},    {"\033[19~", nullptr, nullptr},
        {"\033[20~", nullptr, nullptr},    {"\033[21~", nullptr, nullptr},
    };
    for (int number = 1; number <= 10; ++number) {
      for (const char* form : f1_to_f10[number - 1]) {
        if (form != nullptr) common.push_back({form, FunctionKey(number)});
      }
    }
    add(Key("\r"), {"\033OM"});
    add(View(ViewMove::kRowUp), {"\033[1;2A", "\033[a"});
    add(View(ViewMove::kRowDown), {"\033[1;2B", "\033[b"});
    add(View(ViewMove::kColumnsRight), {"\033[1;2C", "\033[c"});
    add(View(ViewMove::kColumnsLeft), {"\033[1;2D", "\033[d"});
    add(View(ViewMove::kPageUp), {"\033[5;2~", "\033[5$", "\033[23~"});
    add(View(ViewMove::kPageDown), {"\033[6;2~", "\033[6$", "\033[24~"});
    return common;
  }();
  return kSequences;
}

std::optional<InputEvent> WheelEvent(std::optional<WheelTurn> turn) {
  if (!turn) return std::nullopt;
  switch (*turn) {
    case WheelTurn::kUp: return View(ViewMove::kWheelUp);
    case WheelTurn::kDown: return View(ViewMove::kWheelDown);
    case WheelTurn::kLeft: return View(ViewMove::kWheelLeft);
    case WheelTurn::kRight: return View(ViewMove::kWheelRight);
  }
  return std::nullopt;
}

// The length of the control sequence (ESC [, parameters, intermediates, a final byte) at the
// start of `bytes`; 0 when it is cut off; minus the position at which `bytes` break the form,
// or at which it has grown too long.
long ControlSequence(std::string_view bytes) {
  size_t i = 2;
  if (bytes.size() > 2 && bytes[2] == '[') {  // the Linux console's F1 to F5: ESC [ [ letter
    return bytes.size() < 4 ? 0 : 4;
  }
  while (i < bytes.size() && bytes[i] >= 0x30 && bytes[i] <= 0x3F) ++i;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;
  if (i >= kLongestSequence) return -static_cast<long>(i);
  if (i == bytes.size()) return 0;
  if (bytes[i] >= 0x40 && bytes[i] <= 0x7E) return static_cast<long>(i + 1);
  return -static_cast<long>(i);
}

}  // namespace

const std::vector<std::string>& KeyCapabilityNames() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> list;
    for (const auto& [name, event] : DescribedKeys()) list.push_back(name);
    return list;
  }();
  return kNames;
}

TerminalInput::TerminalInput(const std::map<std::string, std::string>& described) {
  for (const auto& [name, event] : DescribedKeys()) {
    auto found = described.find(name);
    // Only escape sequences: a single byte (kbs, a control character) is read as itself.
    if (found != described.end() && found->second.size() > 1 && found->second[0] == kEscape) {
      described_.push_back({found->second, event});
    }
  }
}

void TerminalInput::Take(std::string_view bytes, std::vector<InputEvent>* events) {
  held_.append(bytes);
  Decode(false, events);
}

void TerminalInput::Flush(std::vector<InputEvent>* events) {
  Decode(true, events);
  held_.clear();
}

void TerminalInput::Decode(bool flushing, std::vector<InputEvent>* events) {
  size_t at = 0;
  while (at < held_.size()) {
    std::string_view rest = std::string_view(held_).substr(at);
    size_t used = rest[0] == kEscape ? DecodeEscape(rest, flushing, events)
                                     : DecodeCharacter(rest, flushing, events);
    if (used == 0) break;
    at += used;
  }
  held_.erase(0, at);
}

size_t TerminalInput::DecodeEscape(std::string_view bytes, bool flushing,
                                   std::vector<InputEvent>* events) const {
  // A known key, the longest that matches (the terminal's own where two are the same).
  const KeySequence* match = nullptr;
  bool longer_may_come = false;
  for (const std::vector<KeySequence>* table : {&described_, &CommonSequences()}) {
    for (const KeySequence& sequence : *table) {
      if (bytes.starts_with(sequence.bytes)) {
        if (match == nullptr || sequence.bytes.size() > match->bytes.size()) match = &sequence;
      } else if (sequence.bytes.starts_with(bytes)) {
        longer_may_come = true;
      }
    }
  }
  if (match != nullptr) {
    events->push_back(match->event);
    return match->bytes.size();
  }
  if (longer_may_come && !flushing) return 0;
  // A mouse report, whole or not at all.
  size_t length = 0;
  std::optional<WheelTurn> turn;
  switch (ScanMouseReport(bytes, &length, &turn)) {
    case MouseScan::kWhole:
      if (std::optional<InputEvent> wheel = WheelEvent(turn)) events->push_back(*wheel);
      return length;
    case MouseScan::kPartial: return flushing ? bytes.size() : 0;
    case MouseScan::kNone: break;
  }
  // Any other sequence by its form, dropped: a key the program has no use for.
  if (bytes.size() >= 2 && (bytes[1] == '[' || bytes[1] == 'O')) {
    long length_or_break = bytes[1] == '[' ? ControlSequence(bytes) : (bytes.size() >= 3 ? 3 : 0);
    if (length_or_break > 0) return static_cast<size_t>(length_or_break);
    if (length_or_break < -2) return static_cast<size_t>(-length_or_break);  // the part before
    if (length_or_break == 0 && !flushing) return 0;
    if (length_or_break == 0 && bytes.size() > 2) return bytes.size();  // cut off
  } else if (bytes.size() == 1 && !flushing) {
    return 0;  // a lone Esc waits for what may follow
  }
  events->push_back(Key(std::string(1, kEscape)));
  return 1;
}

size_t TerminalInput::DecodeCharacter(std::string_view bytes, bool flushing,
                                      std::vector<InputEvent>* events) const {
  unsigned char first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) {
    if (first == kCtrlC) {
      events->push_back({InputEvent::Kind::kInterrupt, ""});
    } else if (first == 0) {
      events->push_back(Extended(scan_code::kCtrlAt));  // a lone NUL is no key read
    } else if (first == 0x7F) {
      events->push_back(Key("\b"));  // the Backspace key of most terminals
    } else if (first == '\n') {
      events->push_back(Key("\r"));
    } else {
      events->push_back(Key(std::string(1, static_cast<char>(first))));
    }
    return 1;
  }
  // A character in the locale's encoding; bytes that make none are dropped.
  std::mbstate_t state{};
  wchar_t character = 0;
  size_t length = std::mbrtowc(&character, bytes.data(), bytes.size(), &state);
  if (length == static_cast<size_t>(-2)) return flushing ? bytes.size() : 0;
  if (length == static_cast<size_t>(-1) || length == 0) return 1;
  if (std::optional<uint8_t> code = UnicodeToCp437(static_cast<char32_t>(character))) {
    events->push_back(Key(std::string(1, static_cast<char>(*code))));
  }
  return length;
}

}  // namespace app
