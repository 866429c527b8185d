// Name templates, the names they stand for, wildcards and the splitting of DOS paths.
#include "pc/drives/name_template.h"

#include <algorithm>
#include <cstring>

#include "pc/ascii_case.h"

namespace pc {
namespace {

// Characters DOS never accepts in a name (besides control characters).
bool Forbidden(unsigned char c) {
  if (c < 0x20) return true;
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

// Fills the field of `length` characters at `field` from `part`; false on a character DOS
// refuses.
bool FillField(std::string_view part, bool wildcards, char* field, size_t length) {
  size_t at = 0;
  for (unsigned char c : part) {
    // This test precedes the character checks, so nothing past the field's end is examined: with
    // eight places, "LONGNAME+X" yields LONGNAME and succeeds.
    if (at == length) break;  // DOS drops what does not fit
    if (c == '*' || c == '?') {
      if (!wildcards) return false;
      // The star ends the field and whatever follows it in the part is ignored: "A*B" becomes A
      // and seven '?'.
      if (c == '*') {
        while (at < length) field[at++] = '?';
        break;
      }
      field[at++] = '?';
      continue;
    }
    if (Forbidden(c)) return false;
    field[at++] = AsciiUpper(static_cast<char>(c));
  }
  return true;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

}  // namespace

// Neither upper-cases nor checks characters, unlike MakeTemplate, so `name` must already be in DOS
// form to compare equal with templates made there.
NameTemplate TemplateOfName(std::string_view name) {
  NameTemplate out;
  out.fill(' ');
  // Splitting at the first dot would leave the name field of these two blank.
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  std::copy_n(base.begin(), std::min(base.size(), kTemplateNameLength), out.begin());
  std::copy_n(extension.begin(), std::min(extension.size(), kTemplateExtensionLength),
              out.begin() + kTemplateNameLength);
  return out;
}

void NameOfTemplate(const NameTemplate& name_template, std::string& name) {
  char text[kTemplateNameLength + 1 + kTemplateExtensionLength];
  name.assign(NameTextOf(name_template, text));
}

bool MakeTemplate(std::string_view component, bool wildcards, NameTemplate& out) {
  size_t dot = component.find('.');
  std::string_view name = component.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
  // Checked before the fields are filled, because FillField stops at three characters and would
  // miss the second dot in "A.BCDE.F".
  if (extension.find('.') != std::string_view::npos) return false;
  // Built aside so that `out` keeps its old value on every failure.
  NameTemplate made;
  made.fill(' ');
  if (!FillField(name, wildcards, made.data(), kTemplateNameLength) ||
      !FillField(extension, wildcards, made.data() + kTemplateNameLength,
                 kTemplateExtensionLength)) {
    return false;
  }
  const auto name_end = made.begin() + kTemplateNameLength;
  // Blanks pass FillField, so this catches a name of spaces as well as an empty one, as in ".TXT".
  if (std::all_of(made.begin(), name_end, [](char c) { return c == ' '; })) return false;
  out = made;
  return true;
}

SplitPath SplitDosPath(std::string_view path) {
  SplitPath out;
  // "C:FOO" gives drive 2 and a relative path; after a non-letter, the colon stays in the first
  // component, where MakeTemplate refuses it.
  if (path.size() >= 2 && path[1] == ':') {
    const char letter = AsciiUpper(path[0]);
    if (letter >= 'A' && letter <= 'Z') {
      out.drive = letter - 'A';
      path.remove_prefix(2);
    }
  }
  if (!path.empty() && IsSeparator(path[0])) {
    out.absolute = true;
    path.remove_prefix(1);
  }
  if (path.empty()) return out;
  size_t start = 0;
  // The end of the path counts as a separator, which flushes the last component: "A\B\" gives "A",
  // "B" and an empty one.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      out.components.emplace_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  // Just one is dropped, so "A\\" still ends with an empty component.
  if (out.components.back().empty()) out.components.pop_back();
  return out;
}

}  // namespace pc
