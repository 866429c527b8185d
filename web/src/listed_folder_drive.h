// A folder that the browser handed over as a list of paths, sizes and times, shown as a DOS
// volume by the host-folder rules: 8.3 names and ~N aliases, names beginning with "." hidden.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/drive.h"

namespace web {

/// One file or folder of a picked folder, as the browser lists it.
struct ListedEntry {
  std::string path;  // UTF-8, "/"-separated, below the picked folder (its own name left off)
  bool directory = false;
  uint64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
};

/// How the picked folder is presented.
struct ListedFolderOptions {
  bool remote = false;  // report the drive as a network drive
};

/// The drive of the listed folder: every folder that a path passes through is a directory of
/// it, listed in byte order of its names as a host folder is. The browser gives no free space:
/// the volume is as large as its files (in 4 KiB blocks) and full. Read-only. Returns nullptr
/// with a one-line `error` for a path that climbs out of the folder or names an entry twice
/// as a file and as a folder.
std::unique_ptr<pc::Drive> OpenListedFolder(const std::vector<ListedEntry>& entries,
                                            const ListedFolderOptions& options, std::string* error);

}  // namespace web
