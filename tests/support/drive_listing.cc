// Directory listings read straight from a drive.
#include "support/drive_listing.h"

#include <gtest/gtest.h>

namespace testing_support {

// Collects a drive's directory entries into a vector, which Find and Names then work on. ReadAll
// hands the same position to each ReadEntry call and relies on that call to advance it, stopping
// at the first status that is not ok.
std::vector<pc::DirEntry> ReadAll(pc::Drive& drive, pc::DirectoryId dir, pc::DriveStatus* end) {
  std::vector<pc::DirEntry> entries;
  uint32_t position = 0;
  for (int guard = 0; guard < 80000; ++guard) {
    pc::DirEntry entry;
    const pc::DriveStatus status = drive.ReadEntry(dir, position, entry);
    if (!status.ok()) {
      if (end != nullptr) *end = status;
      return entries;
    }
    entries.push_back(entry);
  }
  ADD_FAILURE() << "the listing does not end";
  return entries;
}

// The result points into the caller's vector and dies with it.
const pc::DirEntry* Find(const std::vector<pc::DirEntry>& entries, const std::string& name) {
  for (const pc::DirEntry& entry : entries) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

std::vector<std::string> Names(const std::vector<pc::DirEntry>& entries) {
  std::vector<std::string> names;
  for (const pc::DirEntry& entry : entries) names.push_back(entry.name);
  return names;
}

}  // namespace testing_support
