// Name templates, wildcard matching and path splitting for the DOS kernel.
#include "pc/kernel/dos_name.h"

namespace pc::dos_name {
namespace {

// Turns path text into fixed-width templates that can be compared position by position, and
// templates back into readable names. Split cuts a path into components without judging them;
// MakeTemplate then accepts or refuses a single component, filling its two fields separately
// through FillField. No state is kept between calls.
constexpr size_t kNameLength = 8;
constexpr size_t kExtensionLength = 3;

// Characters DOS never accepts in a name (besides control characters).
bool Forbidden(unsigned char c) {
  if (c < 0x20) return true;
  // The dot and the wildcards are missing here because MakeTemplate splits at the dot and
  // FillField handles '*' and '?' before asking.
  switch (c) {
    case '"':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case '\\':
    case ']':
    case '|': return true;
    default: return false;
  }
}

unsigned char Upper(unsigned char c) {
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Fills one field of the template from `part`; false on a character DOS refuses.
bool FillField(std::string_view part, bool wildcards, std::string& field) {
  size_t at = 0;
  for (unsigned char c : part) {
    if (at == field.size()) break;  // DOS drops what does not fit
    if (c == '*' || c == '?') {
      if (!wildcards) return false;
      if (c == '*') {
        while (at < field.size()) field[at++] = '?';
        break;
      }
      field[at++] = '?';
      continue;
    }
    if (Forbidden(c)) return false;
    field[at++] = static_cast<char>(Upper(c));
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

bool MakeTemplate(std::string_view component, bool wildcards, std::string& out) {
  size_t dot = component.find('.');
  std::string_view name = component.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  // Checked on the uncut extension, since FillField would stop after three characters and could
  // miss a later dot.
  if (extension.find('.') != std::string_view::npos) return false;
  std::string name_field(kNameLength, ' ');
  std::string extension_field(kExtensionLength, ' ');
  if (!FillField(name, wildcards, name_field)) return false;
  if (!FillField(extension, wildcards, extension_field)) return false;
  // `out` is written only after this last check, so a refused component leaves it untouched.
  if (name_field == std::string(kNameLength, ' ')) return false;
  out = name_field + extension_field;
  return true;
}

std::string TemplateOf(std::string_view entry_name) {
  NameTemplate out = TemplateOfName(entry_name);
  return std::string(out.begin(), out.end());
}

std::string NameOf(std::string_view name_template) {
  auto trimmed = [](std::string_view field) {
    // Only blanks at the end are padding; one inside a name stays.
    size_t end = field.find_last_not_of(' ');
    return std::string(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
  };
  std::string name = trimmed(name_template.substr(0, kNameLength));
  std::string extension = trimmed(name_template.substr(kNameLength, kExtensionLength));
  return extension.empty() ? name : name + "." + extension;
}

bool Matches(std::string_view pattern, std::string_view name) {
  if (pattern.size() != kTemplateSize || name.size() != kTemplateSize) return false;
  for (size_t i = 0; i < kTemplateSize; ++i) {
    // '?' is a wildcard in `pattern` only, so the order of the arguments matters.
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

SplitPath Split(std::string_view path) {
  SplitPath out;
  if (path.size() >= 2 && path[1] == ':') {
    unsigned char letter = Upper(static_cast<unsigned char>(path[0]));
    if (letter >= 'A' && letter <= 'Z') {
      out.drive = letter - 'A';
      path.remove_prefix(2);
    }
  }
  if (!path.empty() && IsSeparator(path[0])) {
    out.absolute = true;
    // Just one separator goes, so a doubled one at the start leaves an empty first component.
    path.remove_prefix(1);
  }
  if (path.empty()) return out;
  size_t start = 0;
  // Running to size() inclusive closes the last component: "DOS\\X\" gives "DOS", "", "X" and a
  // final "", which is then dropped.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      out.components.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  if (out.components.back().empty()) out.components.pop_back();
  return out;
}

}  // namespace pc::dos_name
