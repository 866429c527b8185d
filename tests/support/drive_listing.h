// Directory listings read straight from a pc::Drive, for the tests of the drives.
#pragma once

#include <string>
#include <vector>

#include "pc/drives/drive.h"

namespace testing_support {

/// Reads directory `dir` to its end, in listing order; `end` gets the status that ended it. A
/// listing that does not end within 80,000 entries (a directory holds at most 65,536) fails
/// the test.
std::vector<pc::DirEntry> ReadAll(pc::Drive& drive, pc::DirectoryId dir,
                                  pc::DriveStatus* end = nullptr);

/// The entry named `name`, or null.
const pc::DirEntry* Find(const std::vector<pc::DirEntry>& entries, const std::string& name);

/// The names of the entries, in order.
std::vector<std::string> Names(const std::vector<pc::DirEntry>& entries);

}  // namespace testing_support
