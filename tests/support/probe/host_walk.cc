// A program for tests that reads a host folder through its drive as the tree walk and the file
// scan do, and prints what it found and the read failures the drive recorded, so that tests can
// run it under a preloaded library that makes host calls fail.
//
//   host_walk [--on-demand] [--budget BYTES] FOLDER
//
// Every directory that the walk enters (not hidden, not system) is read twice, once for its
// subdirectories and once for its files, each time from its first entry to the end or to the
// first failed read. Output, one line each: "DIR PATH FILES BYTES" for every directory in walk
// order (PATH "\" for the root), the figures of the second read, followed by " critical CODE"
// where either read failed (the first failure's code); then
// "failure ID PATH ERRNO CALL" for every recorded failure.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/host/host_folder_drive.h"

namespace {

struct Walked {
  std::string path;
  pc::DirectoryId id = 0;
  uint64_t files = 0, bytes = 0;
  int critical = -1;
};

// Reads `dir` from its start; the enterable subdirectories go to `below`.
void Read(pc::Drive& drive, Walked& walked, std::vector<Walked>* below) {
  walked.files = walked.bytes = 0;
  uint32_t position = 0;
  pc::DirEntry entry;
  for (;;) {
    pc::DriveStatus status = drive.ReadEntry(walked.id, position, entry);
    if (!status.ok()) {
      if (walked.critical < 0) walked.critical = status.critical;
      return;
    }
    if (entry.name == "." || entry.name == "..") continue;
    if ((entry.attributes & (pc::attr::kHidden | pc::attr::kSystem)) != 0) continue;
    if ((entry.attributes & pc::attr::kDirectory) != 0) {
      if (below != nullptr && entry.enterable) {
        below->push_back(
            {walked.path + (walked.path == "\\" ? "" : "\\") + entry.name, entry.child});
      }
    } else {
      ++walked.files;
      walked.bytes += entry.size;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  pc::HostFolderOptions options;
  int arg = 1;
  for (; arg + 1 < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--on-demand") == 0) {
      options.read_ahead = false;
    } else if (std::strcmp(argv[arg], "--budget") == 0) {
      options.listing_budget = std::strtoull(argv[++arg], nullptr, 10);
    }
  }
  if (arg + 1 != argc) {
    std::fprintf(stderr, "usage: host_walk [--on-demand] [--budget BYTES] FOLDER\n");
    return 2;
  }
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenHostFolder(argv[arg], options, &error);
  if (drive == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  // The walk, depth first in listing order, then the scan of every directory it met.
  std::vector<Walked> walked;
  std::vector<Walked> pending = {{"\\", drive->Root()}};
  while (!pending.empty()) {
    Walked next = pending.back();
    pending.pop_back();
    std::vector<Walked> below;
    Read(*drive, next, &below);
    walked.push_back(next);
    pending.insert(pending.end(), below.rbegin(), below.rend());
  }
  for (Walked& directory : walked) {
    Read(*drive, directory, nullptr);
    std::printf("DIR %s %llu %llu", directory.path.c_str(),
                static_cast<unsigned long long>(directory.files),
                static_cast<unsigned long long>(directory.bytes));
    if (directory.critical >= 0) std::printf(" critical %d", directory.critical);
    std::printf("\n");
  }
  for (const pc::ReadFailure& failure : drive->ReadFailures()) {
    std::printf("failure %u %s %d %s\n", failure.directory, failure.path.c_str(),
                failure.error_number, failure.call.c_str());
  }
  return 0;
}
