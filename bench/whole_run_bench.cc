// Speed of the whole analyser run, from the adapter check to the way out, on a host folder
// and on a FAT image of the same tree: 270 directories holding 20 files each.
#include <benchmark/benchmark.h>

#include <string>

#include "main/analyser.h"
#include "pc/drives/fat_image_drive.h"
#include "pc/drives/host_folder_drive.h"
#include "pc/machine.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// 10 directories, 26 below each; every directory holds 20 small files.
void MakeTree(TempDir& dir) {
  for (int a = 0; a < 10; ++a) {
    std::string top = "TOP" + std::to_string(a);
    for (int b = 0; b <= 26; ++b) {
      std::string folder = b == 0 ? top : top + "/SUB" + std::to_string(b);
      dir.Folder(folder);
      for (int f = 0; f < 20; ++f) dir.File(folder + "/FILE" + std::to_string(f) + ".TXT", 100);
    }
  }
}

void RunOnce(std::unique_ptr<pc::Drive> drive) {
  pc::Machine machine;
  machine.dos().Mount(2, std::move(drive));
  machine.dos().SetCurrentDrive(2);
  machine.console().TypeAhead("q");
  benchmark::DoNotOptimize(machine.Run(main_program::RunProgram));
}

void BM_WholeRunOnHostFolder(benchmark::State& state) {
  TempDir dir;
  MakeTree(dir);
  for (auto _ : state) {
    std::string error;
    RunOnce(pc::OpenHostFolder(dir.path().string(), {}, &error));
  }
}
BENCHMARK(BM_WholeRunOnHostFolder)->Unit(benchmark::kMillisecond);

void BM_WholeRunOnFatImage(benchmark::State& state) {
  TempDir dir;
  MakeTree(dir);
  std::string image = (dir.path() / "tree.img").string();
  RunCommand("mkfs.fat -C -F 16 " + ShellQuote(image) +
             " 20480 >/dev/null && MTOOLS_SKIP_CHECK=1 "
             "mcopy -s -i " +
             ShellQuote(image) + " " + ShellQuote(dir.path().string()) + "/TOP* ::/");
  for (auto _ : state) {
    std::string error;
    RunOnce(pc::OpenFatImage(image, {}, &error));
  }
}
BENCHMARK(BM_WholeRunOnFatImage)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
