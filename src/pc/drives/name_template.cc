// Name templates and the names they stand for.
#include "pc/drives/name_template.h"

#include <algorithm>
#include <cstring>

namespace pc {

NameTemplate TemplateOfName(std::string_view name) {
  NameTemplate out;
  out.fill(' ');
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
  auto used = [&](size_t start, size_t length) {
    while (length > 0 && name_template[start + length - 1] == ' ') --length;
    return length;
  };
  size_t base = used(0, kTemplateNameLength);
  size_t extension = used(kTemplateNameLength, kTemplateExtensionLength);
  char text[kTemplateNameLength + 1 + kTemplateExtensionLength];
  std::memcpy(text, name_template.data(), base);
  size_t length = base;
  if (extension > 0) {
    text[length++] = '.';
    std::memcpy(text + length, name_template.data() + kTemplateNameLength, extension);
    length += extension;
  }
  name.assign(text, length);
}

}  // namespace pc
