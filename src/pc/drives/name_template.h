// DOS names as the kernel and the drives store and compare them: the 11-character template of
// a name (8 name and 3 extension characters, each field blank-padded, as a FAT directory entry
// holds them), wildcards in a template, and the splitting of a path into its drive and
// components.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

/// A name as DOS compares it.
using NameTemplate = std::array<char, 11>;

inline constexpr size_t kTemplateNameLength = 8;
inline constexpr size_t kTemplateExtensionLength = 3;

/// The templates of "." and "..", the entries of a subdirectory that are not names.
inline constexpr NameTemplate kDotTemplate = {'.', ' ', ' ', ' ', ' ', ' ',
                                              ' ', ' ', ' ', ' ', ' '};
inline constexpr NameTemplate kDotDotTemplate = {'.', '.', ' ', ' ', ' ', ' ',
                                                 ' ', ' ', ' ', ' ', ' '};

/// The template of "*.*", which matches every name.
inline constexpr NameTemplate kEveryName = {'?', '?', '?', '?', '?', '?', '?', '?', '?', '?', '?'};

/// The template of an entry name as a drive shows it ("NAME.EXT", "." or ".."): what comes
/// before the first dot fills the name field, what follows it the extension field, each cut to
/// its field's length.
NameTemplate TemplateOfName(std::string_view name);

/// The "NAME.EXT" form of `name_template` into `name` (each field without its trailing blanks,
/// no dot when the extension is blank), in place, so that a name that fits the string's own
/// storage costs no allocation.
void NameOfTemplate(const NameTemplate& name_template, std::string& name);
/// The same name written into `text`, without a string: the view of the part of `text` it fills.
inline std::string_view NameTextOf(
    const NameTemplate& name_template,
    char (&text)[kTemplateNameLength + 1 + kTemplateExtensionLength]) {
  // The name field's eight bytes are copied whole, and its length is that of what comes before
  // its trailing blanks: up to the last byte that is not a blank, found eight bytes at a time.
  uint64_t field = 0;
  std::memcpy(&field, name_template.data(), sizeof field);
  std::memcpy(text, &field, sizeof field);
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const uint64_t x = field ^ 0x2020202020202020u;              // a blank byte becomes 0
  const uint64_t kept = (((x & kLow7) + kLow7) | x) & ~kLow7;  // the top bit of every other
  static_assert(std::endian::native == std::endian::little);
  const size_t base = kept == 0 ? 0 : kTemplateNameLength - (std::countl_zero(kept) >> 3);
  const char* extension = name_template.data() + kTemplateNameLength;
  const size_t extension_length = extension[2] != ' '   ? 3
                                  : extension[1] != ' ' ? 2
                                  : extension[0] != ' ' ? 1
                                                        : 0;
  if (extension_length == 0) return {text, base};
  text[base] = '.';
  std::memcpy(text + base + 1, extension, kTemplateExtensionLength);
  return {text, base + 1 + extension_length};
}

/// Builds the template of one path component that a program hands DOS: name and extension
/// upper-cased and padded with blanks, characters beyond 8 or 3 dropped. With `wildcards`, '?'
/// stands for any character and '*' fills the rest of its field with '?'. Returns false for a
/// component DOS does not accept: an empty or blank name, a second dot, a character DOS forbids
/// in names, or a wildcard where none is allowed. "." and ".." are not names; the caller
/// handles them.
bool MakeTemplate(std::string_view component, bool wildcards, NameTemplate& out);

/// True when the entry template `name` matches `pattern` ('?' matches any character, a blank
/// included). Eight bytes at a time: bytes 0 to 7, then 3 to 10.
inline bool Matches(const NameTemplate& pattern, const NameTemplate& name) {
  auto matches = [](const char* p, const char* n) {
    uint64_t want = 0, have = 0;
    std::memcpy(&want, p, sizeof want);
    std::memcpy(&have, n, sizeof have);
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    const uint64_t x = want ^ 0x3F3F3F3F3F3F3F3Fu;  // a '?' byte becomes 0
    if (x == 0) return true;                        // "*.*" and the like
    // The top bit of each byte of the pattern that is not '?', spread over its byte.
    const uint64_t fixed = ((((x & kLow7) + kLow7) | x) & ~kLow7) >> 7;
    return ((want ^ have) & (fixed * 0xFF)) == 0;
  };
  return matches(pattern.data(), name.data()) && matches(pattern.data() + 3, name.data() + 3);
}

/// Whether two templates are the same, eight bytes at a time.
inline bool SameTemplate(const NameTemplate& a, const NameTemplate& b) {
  uint64_t a_low = 0, b_low = 0, a_high = 0, b_high = 0;
  std::memcpy(&a_low, a.data(), sizeof a_low);
  std::memcpy(&b_low, b.data(), sizeof b_low);
  std::memcpy(&a_high, a.data() + 3, sizeof a_high);
  std::memcpy(&b_high, b.data() + 3, sizeof b_high);
  return ((a_low ^ b_low) | (a_high ^ b_high)) == 0;
}

/// True for "." and "..", the entries of a subdirectory that are not names.
inline bool IsDotsName(std::string_view name) {
  return name == "." || name == "..";
}
inline bool IsDotsTemplate(const NameTemplate& name_template) {
  return name_template == kDotTemplate || name_template == kDotDotTemplate;
}

/// A path split into its parts: the drive letter (0 = A:) or -1 when none is given, whether it
/// starts at the root, and its components between separators ('\' or '/'). A separator at the
/// end is dropped; an empty component in the middle is kept so that the caller can refuse it.
struct SplitPath {
  int drive = -1;
  bool absolute = false;
  std::vector<std::string> components;
};
SplitPath SplitDosPath(std::string_view path);

}  // namespace pc
