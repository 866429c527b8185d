// Parsing key scripts.
#include "app/key_script.h"

#include <array>
#include <optional>

#include "app/render/cp437_unicode.h"
#include "pc/ascii_case.h"

namespace app {
namespace {

// Turns script text into key reads, working from left to right. In ParseKeyScript a '<' starts a
// name that runs to the next '>', and NamedKeyRead looks that name up; other text is decoded one
// UTF-8 character at a time and mapped to its code page 437 byte. The first failure stops the
// parse and leaves the keys read so far in the list.
struct NamedKey {
  std::string_view name;
  std::string key;
};

// The key read of a named key, if `name` (lower case) is one.
std::optional<std::string> NamedKeyRead(std::string_view name) {
  static const std::array<NamedKey, 15> kNames = {{
      {"up", ExtendedKey(scan_code::kUp)},
      {"down", ExtendedKey(scan_code::kDown)},
      {"left", ExtendedKey(scan_code::kLeft)},
      {"right", ExtendedKey(scan_code::kRight)},
      {"home", ExtendedKey(scan_code::kHome)},
      {"end", ExtendedKey(scan_code::kEnd)},
      {"pgup", ExtendedKey(scan_code::kPageUp)},
      {"pgdn", ExtendedKey(scan_code::kPageDown)},
      {"ins", ExtendedKey(scan_code::kInsert)},
      {"del", ExtendedKey(scan_code::kDelete)},
      {"esc", "\x1B"},
      {"enter", "\r"},
      {"tab", "\t"},
      {"bs", "\b"},
      {"lt", "<"},
  }};
  for (const NamedKey& named : kNames) {
    if (named.name == name) return named.key;
  }
  // f1 .. f10
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    // At most two characters follow the f, so the number stays below 100.
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    // Refuses a leading zero, as in f01; f10 gives 0x3B + 9 = 0x44.
    if (name[1] != '0' && number >= 1 && number <= 10) {
      return ExtendedKey(static_cast<char>(scan_code::kF1 + number - 1));
    }
  }
  return std::nullopt;
}

}  // namespace

bool ParseKeyScript(std::string_view script, std::vector<std::string>* keys, std::string* error) {
  keys->clear();
  for (size_t i = 0; i < script.size();) {
    if (script[i] == '<') {
      size_t close = script.find('>', i + 1);
      if (close == std::string_view::npos) {
        *error = "'<' without '>' in the key script (write <lt> for a '<')";
        return false;
      }
      // Lower case lets <Up> match; <> gives an empty name, which is unknown.
      const std::string name = pc::AsciiLower(std::string(script.substr(i + 1, close - i - 1)));
      std::optional<std::string> key = NamedKeyRead(name);
      if (!key) {
        *error = "unknown key <" + std::string(script.substr(i + 1, close - i - 1)) +
                 "> in the key script";
        return false;
      }
      keys->push_back(*key);
      i = close + 1;
      continue;
    }
    // The loop has no step of its own: DecodeUtf8 is given i to move it past the character. A '>'
    // outside a name is typed as itself.
    char32_t character = 0;
    std::optional<uint8_t> code =
        DecodeUtf8(script, &i, &character) ? UnicodeToCp437(character) : std::nullopt;
    if (!code) {
      *error = "the key script holds a character that cannot be typed";
      return false;
    }
    keys->push_back(std::string(1, static_cast<char>(*code)));
  }
  return true;
}

}  // namespace app
