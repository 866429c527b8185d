// The store of an expanded image: its bytes read back as they were appended, in memory up to
// the budget and past it in a temporary file that has no name; zero runs become holes that the
// disk knows as unallocated; an image past the largest size is refused with its reason.
#include "app/source/image_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::TempDir;

std::vector<uint8_t> ReadBack(pc::Disk& disk) {
  std::vector<uint8_t> bytes(disk.size());
  pc::DiskError error;
  EXPECT_TRUE(disk.Read(0, bytes.size(), bytes.data(), &error));
  return bytes;
}

TEST(ImageStore, KeepsTheBytesInMemoryOrPastTheBudgetInAnUnnamedFile) {
  TempDir temporary;
  setenv("TMPDIR", temporary.path().c_str(), 1);
  for (uint64_t budget : {uint64_t{1} << 20, uint64_t{64} << 10}) {
    SCOPED_TRACE(budget);
    ImageStore store({.memory_bytes = budget, .largest_image = uint64_t{1} << 30});
    // 256 KiB of data, 1 MiB of zeros, then an odd tail, appended in uneven pieces.
    std::vector<uint8_t> image(256 * 1024, 'd');
    image.resize(image.size() + (1 << 20), 0);
    image.resize(image.size() + 777, 't');
    std::string error;
    for (size_t at = 0; at < image.size(); at += 10007) {
      size_t n = std::min<size_t>(10007, image.size() - at);
      ASSERT_TRUE(store.Append(image.data() + at, n, &error)) << error;
    }
    EXPECT_EQ(budget > (256 << 10), store.in_memory());
    std::unique_ptr<pc::FileDisk> disk = store.Finish(&error);
    ASSERT_NE(nullptr, disk) << error;
    EXPECT_EQ(image, ReadBack(*disk));
    EXPECT_TRUE(disk->Unallocated(256 * 1024, 1 << 20));
    EXPECT_FALSE(disk->Unallocated(0, 4096));
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
  }
  unsetenv("TMPDIR");
}

TEST(ImageStore, RefusesAnImagePastTheLargestSize) {
  ImageStore store({.memory_bytes = 1 << 20, .largest_image = 1 << 20});
  std::vector<uint8_t> block(64 * 1024, 0);
  std::string error;
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(store.Append(block.data(), block.size(), &error));
  EXPECT_FALSE(store.Append(block.data(), 1, &error));
  EXPECT_EQ("the image expands past 1 MiB, the largest disk that is read", error);
}

}  // namespace
}  // namespace app
