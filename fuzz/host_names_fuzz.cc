// libFuzzer target: the DOS names of one directory of arbitrary host names. Every result is
// a valid 8.3 name, unique in the directory; a valid name keeps itself unless an earlier name
// of the listing has it; a name is taken as valid exactly when the rules read plainly say so.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/host_names.h"

namespace {

// A valid 8.3 name by the rules as they read: one to eight name characters, then at most one
// dot and one to three more.
bool IsShortName(std::string_view name) {
  auto is_name_character = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos);
  };
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view("x") : name.substr(dot + 1);
  return !base.empty() && base.size() <= 8 && !extension.empty() && extension.size() <= 3 &&
         std::all_of(base.begin(), base.end(), is_name_character) &&
         std::all_of(extension.begin(), extension.end(), is_name_character);
}

}  // namespace

// Input: the host names, separated by "/" or NUL (neither can be in a name).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  for (size_t start = 0; start < input.size();) {
    size_t end = std::min(input.find_first_of(std::string_view("/\0", 2), start), input.size());
    if (end > start) names.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  // A listing: byte order, each name once.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());

  const std::vector<std::string> dos_names = pc::AssignDosNames(names);
  if (dos_names.size() != names.size()) __builtin_trap();
  std::set<std::string> seen, claimed;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string same;
    if (!pc::ShortNameOf(dos_names[i], &same) || same != dos_names[i]) __builtin_trap();
    if (!seen.insert(dos_names[i]).second) __builtin_trap();
    std::string own;
    const bool short_name = pc::ShortNameOf(names[i], &own);
    if (short_name != IsShortName(names[i])) __builtin_trap();
    if (short_name && claimed.insert(own).second && dos_names[i] != own) __builtin_trap();
  }
  return 0;
}
