// Speed of a host folder drive under the analyser's access pattern: the tree walk that reads a
// parent's listing again after every subdirectory, the scan of every directory's files, and
// one wide directory of long names that all need aliases.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "pc/host/host_folder_drive.h"
#include "support/temp_dir.h"

namespace {

using pc::DirectoryId;
using pc::DirEntry;

// 10 directories, 3 below each, 8 below each of those: 280 directories of 20 files each.
void MakeTree(testing_support::TempDir& dir) {
  for (int a = 0; a < 10; ++a) {
    for (int b = 0; b < 3; ++b) {
      for (int c = 0; c < 8; ++c) {
        std::string path = "level one " + std::to_string(a) + "/sub" + std::to_string(b) + "/leaf" +
                           std::to_string(c);
        dir.Folder(path);
        for (const std::string& folder :
             {path, path.substr(0, path.rfind('/')), path.substr(0, path.find('/'))}) {
          for (int f = 0; f < 20; ++f) {
            dir.File(folder + "/file number " + std::to_string(f) + ".text", 100);
          }
        }
      }
    }
  }
}

void MakeWide(testing_support::TempDir& dir) {
  for (int i = 0; i < 20000; ++i) {
    dir.File("a rather long file name " + std::to_string(i) + ".jpeg", 0);
  }
}

bool IsSubdirectory(const DirEntry& entry) {
  return entry.enterable && entry.name != "." && entry.name != "..";
}

// The walk that keeps one search and one count per level: after coming back from its k-th
// subdirectory it reads the directory again from the start and passes over k subdirectories.
int WalkTree(pc::Drive& drive) {
  struct Level {
    DirectoryId dir;
    int entered;
  };
  std::vector<Level> levels = {{drive.Root(), 0}};
  int directories = 1;
  while (!levels.empty()) {
    Level& level = levels.back();
    uint32_t position = 0;
    DirEntry entry;
    int passed = 0;
    bool descended = false;
    while (drive.ReadEntry(level.dir, position, entry).ok()) {
      if (!IsSubdirectory(entry) || passed++ < level.entered) continue;
      ++level.entered;
      levels.push_back({entry.child, 0});
      ++directories;
      descended = true;
      break;
    }
    if (!descended) levels.pop_back();
  }
  return directories;
}

// Every directory's entries read once, as the file scan does after the walk.
uint64_t ScanFiles(pc::Drive& drive) {
  std::vector<DirectoryId> pending = {drive.Root()};
  uint64_t bytes = 0;
  while (!pending.empty()) {
    DirectoryId dir = pending.back();
    pending.pop_back();
    uint32_t position = 0;
    DirEntry entry;
    while (drive.ReadEntry(dir, position, entry).ok()) {
      if (IsSubdirectory(entry)) pending.push_back(entry.child);
      bytes += entry.size;
    }
  }
  return bytes;
}

std::unique_ptr<pc::Drive> OpenOrSkip(const std::string& path, benchmark::State& state) {
  std::string error;
  auto drive = pc::OpenHostFolder(path, {}, &error);
  if (drive == nullptr) state.SkipWithError(error.c_str());
  return drive;
}

}  // namespace

int main(int argc, char** argv) {
  testing_support::TempDir tree, wide;
  MakeTree(tree);
  MakeWide(wide);
  std::string tree_path = tree.path().string(), wide_path = wide.path().string();

  benchmark::RegisterBenchmark("TreeWalk", [&](benchmark::State& state) {
    uint64_t reads = 0;
    for (auto _ : state) {
      auto drive = OpenOrSkip(tree_path, state);
      if (drive == nullptr) return;
      benchmark::DoNotOptimize(WalkTree(*drive));
      reads = pc::HostReadCountsOf(*drive)->directories;
    }
    state.counters["host_reads"] = static_cast<double>(reads);
  });
  benchmark::RegisterBenchmark("TreeWalkThenScan", [&](benchmark::State& state) {
    for (auto _ : state) {
      auto drive = OpenOrSkip(tree_path, state);
      if (drive == nullptr) return;
      benchmark::DoNotOptimize(WalkTree(*drive));
      benchmark::DoNotOptimize(ScanFiles(*drive));
    }
  });
  benchmark::RegisterBenchmark("WideDirectory", [&](benchmark::State& state) {
    for (auto _ : state) {
      auto drive = OpenOrSkip(wide_path, state);
      if (drive == nullptr) return;
      benchmark::DoNotOptimize(ScanFiles(*drive));
    }
  });

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
