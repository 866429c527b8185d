// DOS names as the kernel compares them: the 11-character template of a name (8 name and 3
// extension characters, blank-padded), wildcards in a template, and the splitting of a path
// into its drive and components.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/name_template.h"

namespace pc::dos_name {

/// Length of a name template: 8 name characters and 3 extension characters.
inline constexpr size_t kTemplateSize = 11;

/// Builds the template of one path component: name and extension upper-cased and padded with
/// blanks, characters beyond 8 or 3 dropped. With `wildcards`, '?' stands for any character and
/// '*' fills the rest of its field with '?'. Returns false for a component DOS does not accept:
/// an empty or blank name, a second dot, a character DOS forbids in names, or a wildcard where
/// none is allowed. "." and ".." are not names; the caller handles them.
bool MakeTemplate(std::string_view component, bool wildcards, std::string& out);

/// The template of a directory entry's name as a drive shows it ("NAME.EXT", "." or "..").
std::string TemplateOf(std::string_view entry_name);

/// The "NAME.EXT" form of a template without wildcards.
std::string NameOf(std::string_view name_template);

/// True when the entry template `name` matches `pattern` ('?' matches any character, a blank
/// included).
bool Matches(std::string_view pattern, std::string_view name);
inline bool Matches(const NameTemplate& pattern, const NameTemplate& name) {
  for (size_t i = 0; i < kTemplateSize; ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

/// A path split into its parts: the drive letter (0 = A:) or -1 when none is given, whether it
/// starts at the root, and its components between separators ('\' or '/'). A separator at the
/// end is dropped; an empty component in the middle is kept so that the caller can refuse it.
struct SplitPath {
  int drive = -1;
  bool absolute = false;
  std::vector<std::string> components;
};
SplitPath Split(std::string_view path);

}  // namespace pc::dos_name
