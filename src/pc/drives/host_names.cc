// DOS names for host file names: valid 8.3 names as they stand, NAME~N.EXT aliases for the rest.
#include "pc/drives/host_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "pc/ascii_case.h"

namespace pc {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr size_t kAliasPrefixLength = 6;

// Letters, digits and the punctuation DOS allows in a file name.
constexpr bool IsNameCharacter(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '-':
    case '@':
    case '^':
    case '_':
    case '`':
    case '{':
    case '}':
    case '~': return true;
    default: return false;
  }
}

// The length of the well-formed UTF-8 sequence at `text[i]` (a byte of 80h or more), or 0 when
// the bytes there are not one.
size_t Utf8SequenceLength(std::string_view text, size_t i) {
  auto byte = [&](size_t k) -> unsigned {
    return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
  };
  unsigned lead = byte(0);
  size_t length;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  }
  return length;
}

// IsNameCharacter of every byte, looked up.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c)
    table[static_cast<size_t>(c)] = IsNameCharacter(static_cast<unsigned char>(c));
  return table;
}();

// The first `most` characters of `part` with every character made fit for a DOS name: letters
// upper-cased, blanks and dots dropped, any other character (control characters, punctuation
// DOS refuses, each non-ASCII character and each byte of broken UTF-8) replaced by "_", into
// `clean`; returns how many. The rest of a long name is never looked at.
size_t CleanPart(std::string_view part, size_t most, char* clean) {
  size_t length = 0;
  for (size_t i = 0; i < part.size() && length < most;) {
    unsigned char c = static_cast<unsigned char>(part[i]);
    if (c < 0x80) {
      if (kNameCharacters[c]) {
        clean[length++] = AsciiUpper(part[i]);
      } else if (c != ' ' && c != '.') {
        clean[length++] = '_';
      }
      ++i;
    } else {
      clean[length++] = '_';
      i += std::max<size_t>(1, Utf8SequenceLength(part, i));
    }
  }
  return length;
}

// The fixed parts of an alias: the cleaned base (at most six characters) and the cleaned last
// extension (at most three), and the key its numbers are counted under ("PREFIX.EXT").
struct AliasParts {
  char prefix[kAliasPrefixLength];
  char extension[kExtensionLength];
  size_t prefix_length = 0;
  size_t extension_length = 0;

  // Of `host_name`; leading dots do not start an extension.
  explicit AliasParts(std::string_view host_name) {
    size_t start = host_name.find_first_not_of('.');
    std::string_view name =
        start == std::string_view::npos ? std::string_view() : host_name.substr(start);
    size_t dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    prefix_length = CleanPart(base, kAliasPrefixLength, prefix);
    extension_length = CleanPart(ext, kExtensionLength, extension);
  }

  void Key(std::string& key) const {
    key.assign(prefix, prefix_length);
    key.push_back('.');
    key.append(extension, extension_length);
  }

  // The template of the alias numbered `number`: as much of the prefix as leaves room for "~"
  // and the number in eight characters, then they, and the extension.
  NameTemplate Alias(uint32_t number) const {
    char digits[1 + 10];
    char reversed[10];
    size_t count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    digits[0] = '~';
    for (size_t i = 0; i < count; ++i) digits[1 + i] = reversed[count - 1 - i];
    size_t digits_length = 1 + count;
    size_t keep = std::min(prefix_length, kBaseLength - std::min(kBaseLength, digits_length));
    NameTemplate alias;
    alias.fill(' ');
    std::copy_n(prefix, keep, alias.begin());
    std::copy_n(digits, std::min(digits_length, kBaseLength - keep), alias.begin() + keep);
    std::copy_n(extension, extension_length, alias.begin() + kBaseLength);
    return alias;
  }
};

// ShortNameOf, giving the name's template.
bool ShortTemplateOf(std::string_view host_name, NameTemplate& out) {
  size_t dot = host_name.find('.');
  size_t base = dot == std::string_view::npos ? host_name.size() : dot;
  if (base == 0 || base > kBaseLength) return false;
  size_t ext = 0;
  if (dot != std::string_view::npos) {
    ext = host_name.size() - dot - 1;
    if (ext == 0 || ext > kExtensionLength) return false;
  }
  out.fill(' ');
  for (size_t i = 0; i < base; ++i) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (!kNameCharacters[c]) return false;
    out[i] = AsciiUpper(host_name[i]);
  }
  for (size_t i = 0; i < ext; ++i) {
    unsigned char c = static_cast<unsigned char>(host_name[dot + 1 + i]);
    if (!kNameCharacters[c]) return false;  // a second dot, a blank, a control character, ...
    out[kBaseLength + i] = AsciiUpper(host_name[dot + 1 + i]);
  }
  return true;
}

}  // namespace

bool ShortNameOf(std::string_view host_name, std::string* dos_name) {
  size_t dot = host_name.find('.');
  size_t base = dot == std::string_view::npos ? host_name.size() : dot;
  if (base == 0 || base > kBaseLength) return false;
  if (dot != std::string_view::npos) {
    size_t ext = host_name.size() - dot - 1;
    if (ext == 0 || ext > kExtensionLength) return false;
  }
  std::string upper;
  for (size_t i = 0; i < host_name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(host_name[i]);
    if (i == dot) {
      upper += '.';
    } else if (IsNameCharacter(c)) {
      upper += AsciiUpper(host_name[i]);
    } else {
      return false;  // a second dot, a blank, a control or non-ASCII character, ...
    }
  }
  *dos_name = upper;
  return true;
}

std::vector<std::string> AssignDosNames(const std::vector<std::string>& host_names) {
  std::vector<std::string_view> views(host_names.begin(), host_names.end());
  return AssignDosNames(std::span<const std::string_view>(views));
}

std::vector<std::string> AssignDosNames(std::span<const std::string_view> host_names) {
  std::vector<NameTemplate> templates(host_names.size());
  DosNamer().Assign(host_names, templates);
  std::vector<std::string> dos_names(host_names.size());
  for (size_t i = 0; i < templates.size(); ++i) NameOfTemplate(templates[i], dos_names[i]);
  return dos_names;
}

bool DosNamer::Claim(const NameTemplate& name) {
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
    if (slots_[at][0] == '\0') {
      slots_[at] = name;
      return true;
    }
    if (slots_[at] == name) return false;
  }
}

size_t DosNamer::Hash(const NameTemplate& name) {
  // The template as two words that overlap, mixed by multiplying.
  uint64_t low = 0, high = 0;
  std::memcpy(&low, name.data(), sizeof low);
  std::memcpy(&high, name.data() + 3, sizeof high);
  uint64_t hash = (low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu);
  return static_cast<size_t>(hash ^ (hash >> 29));
}

void DosNamer::Assign(std::span<const std::string_view> host_names,
                      std::span<NameTemplate> templates) {
  // Each name claims one slot at most, its own or its alias: the set stays at most half full.
  size_t capacity = 16;
  while (capacity < 2 * host_names.size()) capacity *= 2;
  slots_.assign(capacity, NameTemplate{});
  need_alias_.clear();
  // First every valid 8.3 name claims itself, so that no alias can take a name that a later
  // file has as its own; of two names that differ only in case the first one wins.
  for (size_t i = 0; i < host_names.size(); ++i) {
    if (ShortTemplateOf(host_names[i], templates[i]) && Claim(templates[i])) continue;
    need_alias_.push_back(i);
  }
  // Then the aliases, in listing order. The next number to try is kept per prefix and
  // extension, so that a directory of many similar names is still named in linear time.
  next_number_.clear();
  for (size_t i : need_alias_) {
    AliasParts parts(host_names[i]);
    parts.Key(key_);
    uint32_t& number = next_number_[key_];
    do {
      templates[i] = parts.Alias(++number);
    } while (!Claim(templates[i]));
  }
}

size_t DosNamer::Bytes() const {
  constexpr size_t kPerNumber = 64;  // a node of the map with its key's text
  return slots_.capacity() * sizeof(NameTemplate) + need_alias_.capacity() * sizeof(size_t) +
         next_number_.size() * kPerNumber + next_number_.bucket_count() * sizeof(void*);
}

}  // namespace pc
