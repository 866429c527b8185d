// Speed of one DOS call as the file scan makes it, find next (interrupt 21h function 4Fh), on a
// host folder and on a FAT image, each a directory of 10,000 files already read once.
#include <benchmark/benchmark.h>

#include <string>

#include "pc/drives/fat_image_drive.h"
#include "pc/host/file_disk.h"
#include "pc/host/host_folder_drive.h"
#include "pc/machine.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

constexpr int kFiles = 10000;
constexpr uint16_t kDataSegment = 0x2000;

// A display that does nothing, so that the machine's tick runs as in a real run.
class NoDisplay : public pc::Frontend {
 public:
  std::string PollKey(const pc::Machine&) override { return "q"; }
  void Bell(const pc::Machine&) override {}
  void Refresh(const pc::Machine&) override {}
  void Finished(const pc::Machine&, int) override {}
};

std::string FileName(int i) {
  return "FILE" + std::to_string(i) + (i % 5 == 0 ? ".TXT" : ".DAT");
}

// Find first for `pattern`, then find next until the end, over and over; each find next is
// one iteration, and the caller reads the found entry out of the DTA as a program does.
void FindNextLoop(benchmark::State& state, std::unique_ptr<pc::Drive> drive) {
  if (drive == nullptr) {
    state.SkipWithError("no drive");
    return;
  }
  pc::Machine machine;
  NoDisplay display;
  machine.set_frontend(&display);
  machine.dos().Mount(pc::kDriveC, std::move(drive));
  machine.dos().SetCurrentDrive(pc::kDriveC);
  const std::string pattern = "C:\\DIR\\*.*";
  for (size_t i = 0; i < pattern.size(); ++i) {
    machine.memory().Write8(kDataSegment, static_cast<uint16_t>(0x100 + i),
                            static_cast<uint8_t>(pattern[i]));
  }
  pc::Registers set_dta;
  set_dta.set_ah(0x1A);
  set_dta.ds = kDataSegment;
  machine.Int21(set_dta);
  auto find_first = [&] {
    pc::Registers r;
    r.set_ah(0x4E);
    r.ds = kDataSegment;
    r.dx = 0x100;
    machine.Int21(r);
  };
  find_first();
  uint8_t found[43];
  uint64_t files = 0;
  for (auto _ : state) {
    pc::Registers r;
    r.set_ah(0x4F);
    machine.Int21(r);
    if (r.carry) {
      find_first();
      continue;
    }
    machine.memory().ReadBlock(kDataSegment, 0, found);
    benchmark::DoNotOptimize(found);
    ++files;
  }
  state.counters["files"] = static_cast<double>(files);
  machine.set_frontend(nullptr);
}

void BM_FindNextOnHostFolder(benchmark::State& state) {
  TempDir dir;
  for (int i = 0; i < kFiles; ++i) dir.File("dir/" + FileName(i), static_cast<size_t>(i % 100));
  std::string error;
  FindNextLoop(state, pc::OpenHostFolder(dir.path().string(), {}, &error));
}
BENCHMARK(BM_FindNextOnHostFolder);

void BM_FindNextOnFatImage(benchmark::State& state) {
  TempDir dir;
  for (int i = 0; i < kFiles; ++i) dir.File("dir/" + FileName(i), static_cast<size_t>(i % 100));
  std::string image = (dir.path() / "files.img").string();
  RunCommand("mkfs.fat -C -F 16 " + ShellQuote(image) +
             " 65536 >/dev/null && MTOOLS_SKIP_CHECK=1 mcopy -s -i " + ShellQuote(image) + " " +
             ShellQuote((dir.path() / "dir").string()) + " ::/DIR");
  std::string error;
  FindNextLoop(state, pc::OpenFatImage(pc::OpenDiskFile(image, &error), {}, &error));
}
BENCHMARK(BM_FindNextOnFatImage);

}  // namespace

BENCHMARK_MAIN();
