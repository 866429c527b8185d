// libFuzzer target: the DOS names of one directory of arbitrary host names. Every result is
// a valid 8.3 name, unique in the directory; a valid name keeps itself unless an earlier name
// of the listing has it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pc/drives/host_names.h"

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
    if (pc::ShortNameOf(names[i], &own) && claimed.insert(own).second && dos_names[i] != own) {
      __builtin_trap();
    }
  }
  return 0;
}
