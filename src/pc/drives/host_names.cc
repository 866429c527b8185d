// DOS names for host file names: valid 8.3 names as they stand, NAME~N.EXT aliases for the rest.
// A directory's names are made straight into templates: a table gives each byte's place in a
// name, the set of names taken and the next number of each alias prefix are open-addressed
// tables of fixed-size keys, so that naming allocates nothing once its tables have grown.
#include "pc/drives/host_names.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc {
namespace {

constexpr size_t kBaseLength = 8;
constexpr size_t kExtensionLength = 3;
constexpr size_t kAliasPrefixLength = 6;

// What each byte becomes in a DOS name: letters, digits and the punctuation DOS allows map to
// themselves upper-cased; every other byte, the dot among them, maps to 0.
constexpr std::array<char, 256> kNameCharacters = [] {
  std::array<char, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = static_cast<char>(c);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = static_cast<char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<char>(c - 'a' + 'A');
  for (char c : std::string_view("!#$%&'()-@^_`{}~")) table[static_cast<unsigned char>(c)] = c;
  return table;
}();

// The same in the low byte, and in the high byte whether the byte is a lower-case letter
// (kLowerCase) or an upper-case one (kUpperCase): a short name's spelling, had as it is mapped.
constexpr uint16_t kLowerCase = 0x100;
constexpr uint16_t kUpperCase = 0x200;
constexpr std::array<uint16_t, 256> kNameMapping = [] {
  std::array<uint16_t, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(kNameCharacters[c]);
  for (int c = 'A'; c <= 'Z'; ++c) table[c] |= kUpperCase;
  for (int c = 'a'; c <= 'z'; ++c) table[c] |= kLowerCase;
  return table;
}();

// What each byte becomes in an alias: as above, but a blank or a dot is dropped (kDropped)
// and any other ASCII byte DOS refuses becomes "_"; a byte of 80h or more starts a character
// that becomes one "_" (kNonAscii).
constexpr char kDropped = 0;
constexpr char kNonAscii = 1;
constexpr std::array<char, 256> kAliasCharacters = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x80; ++c) {
    table[c] = c == ' ' || c == '.' ? kDropped : kNameCharacters[c] != 0 ? kNameCharacters[c] : '_';
  }
  for (int c = 0x80; c < 0x100; ++c) table[c] = kNonAscii;
  return table;
}();

constexpr NameTemplate kBlankTemplate = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// Writes the first `length` bytes of `from`, at most a base's eight or an extension's three, as
// kNameCharacters maps them to `to`; the case bits of every byte mapped are added to `cases`.
inline void MapField(const char* from, size_t length, char* to, unsigned& cases) {
  auto map = [&](size_t i) {
    const uint16_t mapped = kNameMapping[static_cast<unsigned char>(from[i])];
    to[i] = static_cast<char>(mapped);
    cases |= mapped;
  };
  switch (length) {
    case 8: map(7); [[fallthrough]];
    case 7: map(6); [[fallthrough]];
    case 6: map(5); [[fallthrough]];
    case 5: map(4); [[fallthrough]];
    case 4: map(3); [[fallthrough]];
    case 3: map(2); [[fallthrough]];
    case 2: map(1); [[fallthrough]];
    case 1: map(0); [[fallthrough]];
    default: break;
  }
}

// Whether any of the eight bytes of `word` is 0.
bool HasZeroByte(uint64_t word) {
  return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
}

// The template of `host_name` when it is a valid 8.3 name, upper-cased: a base of one to eight
// name characters, then at most one dot with one to three name characters after it. Such a
// name's dot is one of its last four bytes; any other dot maps to 0 as a refused character
// does. `spelling` tells how the name is spelt beside its template's name: every other byte of
// it maps to itself, so only its letters' cases tell.
bool ShortTemplateOf(std::string_view host_name, NameTemplate& out, Spelling& spelling) {
  const size_t size = host_name.size();
  if (size == 0 || size > kBaseLength + 1 + kExtensionLength) return false;
  const char* name = host_name.data();
  size_t dot = size;
  if (size >= 2 && name[size - 2] == '.') {
    dot = size - 2;
  } else if (size >= 3 && name[size - 3] == '.') {
    dot = size - 3;
  } else if (size >= 4 && name[size - 4] == '.') {
    dot = size - 4;
  }
  if (dot == 0 || dot > kBaseLength) return false;
  NameTemplate made = kBlankTemplate;
  unsigned cases = 0;
  MapField(name, dot, made.data(), cases);
  if (dot != size) MapField(name + dot + 1, size - dot - 1, made.data() + kBaseLength, cases);
  // Every field byte is a name character or a blank unless one was refused.
  uint64_t low = 0, high = 0;
  std::memcpy(&low, made.data(), sizeof low);
  std::memcpy(&high, made.data() + 3, sizeof high);
  if (HasZeroByte(low) || HasZeroByte(high)) return false;
  out = made;
  spelling = (cases & kLowerCase) == 0   ? Spelling::kAsDos
             : (cases & kUpperCase) == 0 ? Spelling::kAsLowerDos
                                         : Spelling::kOther;
  return true;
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

// The first `most` characters of `part` with every character made fit for a DOS name, into
// `out`: letters upper-cased, blanks and dots dropped, any other character (control
// characters, punctuation DOS refuses, each non-ASCII character and each byte of broken UTF-8)
// replaced by "_". Returns how many it wrote; the rest of a long name is never looked at.
size_t CleanPart(std::string_view part, size_t most, char* out) {
  size_t length = 0;
  for (size_t i = 0; i < part.size() && length < most;) {
    char c = kAliasCharacters[static_cast<unsigned char>(part[i])];
    if (c == kNonAscii) {
      out[length++] = '_';
      i += std::max<size_t>(1, Utf8SequenceLength(part, i));
      continue;
    }
    if (c != kDropped) out[length++] = c;
    ++i;
  }
  return length;
}

// The fixed parts of the alias of a host name: the cleaned base (at most six characters) and
// the cleaned last extension (at most three), in place in a template. Leading dots do not
// start an extension.
struct AliasParts {
  NameTemplate fixed = kBlankTemplate;
  size_t prefix_length = 0;

  explicit AliasParts(std::string_view host_name) {
    size_t start = host_name.find_first_not_of('.');
    std::string_view name =
        start == std::string_view::npos ? std::string_view() : host_name.substr(start);
    size_t dot = name.rfind('.');
    std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
    std::string_view ext =
        dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    prefix_length = CleanPart(base, kAliasPrefixLength, fixed.data());
    CleanPart(ext, kExtensionLength, fixed.data() + kBaseLength);
  }

  // The template of "PREFIX~N.EXT": the number's digits end the base, which keeps as much of
  // the prefix as eight characters leave room for.
  NameTemplate Alias(uint32_t number) const {
    char digits[11];
    size_t count = 0;
    do {
      digits[sizeof digits - 1 - count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    digits[sizeof digits - 1 - count++] = '~';
    NameTemplate out = fixed;
    size_t keep = std::min(prefix_length, kBaseLength - std::min(kBaseLength, count));
    const char* from = digits + sizeof digits - count;
    for (size_t i = keep; i < kBaseLength && i < keep + count; ++i) out[i] = from[i - keep];
    return out;
  }
};

uint64_t Mixed(uint64_t value) {
  value ^= value >> 31;
  value *= 0x9E3779B97F4A7C15u;
  return value ^ (value >> 29);
}

}  // namespace

bool ShortNameOf(std::string_view host_name, std::string* dos_name) {
  NameTemplate name;
  Spelling spelling;
  if (!ShortTemplateOf(host_name, name, spelling)) return false;
  NameOfTemplate(name, *dos_name);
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

inline bool DosNamer::Claim(const NameTemplate& name) {
  size_t mask = slots_.size() - 1;
  for (size_t at = Hash(name) & mask;; at = (at + 1) & mask) {
    if (slots_[at][0] == '\0') {
      slots_[at] = name;
      return true;
    }
    if (SameTemplate(slots_[at], name)) return false;
  }
}

size_t DosNamer::Hash(const NameTemplate& name) {
  uint64_t low = 0, high = 0;  // bytes 0 to 7 and 3 to 10
  std::memcpy(&low, name.data(), sizeof low);
  std::memcpy(&high, name.data() + 3, sizeof high);
  return static_cast<size_t>(Mixed(low * 0xC2B2AE3D27D4EB4Fu ^ high));
}

uint32_t& DosNamer::NextNumber(const NameTemplate& parts) {
  uint64_t low = 0;  // the prefix's six characters and the extension's three, blank-padded
  uint32_t high = 0;
  std::memcpy(&low, parts.data(), 6);
  std::memcpy(&high, parts.data() + kBaseLength, 3);
  size_t mask = numbers_.size() - 1;
  for (size_t at = Mixed(low ^ Mixed(high)) & mask;; at = (at + 1) & mask) {
    Numbering& numbering = numbers_[at];
    if (numbering.extension == 0) {  // free: a padded extension is never all NUL
      numbering = {low, high, 0};
      return numbering.next;
    }
    if (numbering.prefix == low && numbering.extension == high) return numbering.next;
  }
}

void DosNamer::Assign(std::span<const std::string_view> host_names,
                      std::span<NameTemplate> templates, std::span<Spelling> spellings) {
  // Each name claims one slot at most, its own or its alias: the set stays at most half full.
  size_t capacity = 16;
  while (capacity < 2 * host_names.size()) capacity *= 2;
  slots_.resize(capacity);
  std::memset(slots_.data(), 0, capacity * sizeof(NameTemplate));
  need_alias_.clear();
  // First every valid 8.3 name claims itself, so that no alias can take a name that a later
  // file has as its own; of two names that differ only in case the first one wins.
  // An alias is never a host name's spelling, in either case: a name spelt as one would be a
  // valid 8.3 name, whose own template that alias is.
  const bool spelt = !spellings.empty();
  for (size_t i = 0; i < host_names.size(); ++i) {
    Spelling spelling;
    if (ShortTemplateOf(host_names[i], templates[i], spelling) && Claim(templates[i])) {
      if (spelt) spellings[i] = spelling;
      continue;
    }
    if (spelt) spellings[i] = Spelling::kOther;
    need_alias_.push_back(i);
  }
  if (need_alias_.empty()) return;
  // Then the aliases, in listing order. The next number to try is kept per prefix and
  // extension, so that a directory of many similar names is still named in linear time.
  capacity = 16;
  while (capacity < 2 * need_alias_.size()) capacity *= 2;
  numbers_.assign(capacity, Numbering{});
  for (size_t i : need_alias_) {
    AliasParts parts(host_names[i]);
    uint32_t& number = NextNumber(parts.fixed);
    do {
      templates[i] = parts.Alias(++number);
    } while (!Claim(templates[i]));
  }
}

size_t DosNamer::Bytes() const {
  return slots_.capacity() * sizeof(NameTemplate) + need_alias_.capacity() * sizeof(size_t) +
         numbers_.capacity() * sizeof(Numbering);
}

}  // namespace pc
