// The 11-character form in which DOS stores and compares names: 8 name and 3 extension
// characters, each field blank-padded, as a FAT directory entry holds them.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace pc {

/// A name as DOS compares it.
using NameTemplate = std::array<char, 11>;

inline constexpr size_t kTemplateNameLength = 8;
inline constexpr size_t kTemplateExtensionLength = 3;

/// The template of an entry name as a drive shows it ("NAME.EXT", "." or ".."): what comes
/// before the first dot fills the name field, what follows it the extension field, each cut to
/// its field's length.
NameTemplate TemplateOfName(std::string_view name);

/// The "NAME.EXT" form of `name_template` into `name` (each field without its trailing blanks,
/// no dot when the extension is blank), in place, so that a name that fits the string's own
/// storage costs no allocation.
void NameOfTemplate(const NameTemplate& name_template, std::string& name);

/// True for "." and "..", the entries of a subdirectory that are not names.
inline bool IsDotsName(std::string_view name) {
  return name == "." || name == "..";
}

}  // namespace pc
