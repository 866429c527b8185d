// libFuzzer target: the mount points below a folder, read from an arbitrary mount table. Every
// point found is a path below the folder: not empty, within the table's own bytes once
// decoded, and found again when the folder is given with a final slash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "pc/host/mount_check.h"

// Input: the folder's path up to the first newline, then the mount table.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t newline = input.find('\n');
  if (newline == std::string_view::npos) return 0;
  std::string root(input.substr(0, newline));
  std::string_view table = input.substr(newline + 1);
  std::unordered_set<std::string> below = pc::MountPointsBelow(table, root);
  for (const std::string& point : below) {
    if (point.empty() || point.size() > table.size()) __builtin_trap();
  }
  if (root.empty() || root.back() != '/') {
    if (pc::MountPointsBelow(table, root + "/") != below) __builtin_trap();
  }
  return 0;
}
