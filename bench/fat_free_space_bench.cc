// Speed of counting a FAT image's free clusters: the word-wise scan over a FAT of 256 MiB
// written out in full (alternate megabytes of used chains and of free clusters), and the
// largest FAT32 volume claimed by a sparse file (nearly 2 TiB in 8 KiB clusters, 1 GiB of FAT),
// whose holes are counted without being read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pc/drives/fat_volume.h"
#include "pc/host/file_disk.h"
#include "support/sparse_fat.h"
#include "support/temp_dir.h"

namespace {

constexpr uint32_t kDenseClusters = 67'000'000;
constexpr uint32_t kSparseClusters = 268'000'000;

// Writes every entry of the first FAT: a megabyte of chains, then a megabyte of zeros, and so on.
void WriteDenseFat(const testing_support::SparseFat32& image) {
  constexpr size_t kChunk = 1 << 20;
  std::vector<uint8_t> used(kChunk), free(kChunk, 0);
  for (size_t at = 0; at < kChunk; at += 4) used[at] = 7;
  int fd = open(image.path().c_str(), O_WRONLY);
  uint64_t bytes = (uint64_t{image.clusters()} + 2) * 4;
  for (uint64_t at = 8; at < bytes; at += kChunk) {
    const std::vector<uint8_t>& chunk = (at / kChunk) % 2 == 0 ? used : free;
    size_t size = static_cast<size_t>(std::min<uint64_t>(kChunk, bytes - at));
    (void)!pwrite(fd, chunk.data(), size, static_cast<off_t>(image.fat_offset() + at));
  }
  close(fd);
}

void CountFree(benchmark::State& state, const std::string& path, uint32_t clusters) {
  std::string error;
  std::unique_ptr<pc::FatVolume> volume =
      pc::FatVolume::Open(pc::OpenDiskFile(path, &error), &error);
  if (volume == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  uint32_t free = 0;
  for (auto _ : state) {
    volume->CountFreeClusters([] {}, &free);
    benchmark::DoNotOptimize(free);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * clusters * 4);
  state.counters["free"] = free;
}

}  // namespace

int main(int argc, char** argv) {
  testing_support::TempDir dense_dir, sparse_dir;
  testing_support::SparseFat32 dense(dense_dir.path().string(), kDenseClusters, 16);
  WriteDenseFat(dense);
  testing_support::SparseFat32 sparse(sparse_dir.path().string(), kSparseClusters, 16);

  benchmark::RegisterBenchmark("CountFreeClusters256MiBDense", [&](benchmark::State& state) {
    CountFree(state, dense.path(), kDenseClusters);
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("CountFreeClusters2TiBSparse", [&](benchmark::State& state) {
    CountFree(state, sparse.path(), kSparseClusters);
  })->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
