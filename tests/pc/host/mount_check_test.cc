// Tests of telling mount points from the folder's own directories by the mount table.
#include "pc/host/mount_check.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace pc {
namespace {

TEST(MountPointsBelow, TakesTheMountsInsideTheFolderFromTheMountTable) {
  const std::string table =
      "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
      "30 22 8:1 /data /srv/folder/inner rw - ext4 /dev/sda1 rw\n"
      "31 22 0:40 / /srv/folder/with\\040blank rw - tmpfs tmpfs rw\n"
      "32 22 0:41 / /srv/folderish rw - tmpfs tmpfs rw\n"
      "33 22 0:42 / /srv/folder rw - tmpfs tmpfs rw\n"
      "34 30 0:43 / /srv/folder/inner/deeper rw - tmpfs tmpfs rw\n";
  EXPECT_EQ((std::unordered_set<std::string>{"inner", "with blank", "inner/deeper"}),
            MountPointsBelow(table, "/srv/folder"));
  EXPECT_EQ(5u, MountPointsBelow(table, "/").size());
}

}  // namespace
}  // namespace pc
