// The small tree.
#include "support/small_tree.h"

namespace testing_support {

std::string MakeSmallTree(TempDir& dir) {
  dir.File("tree/A.TXT", 10);
  dir.Folder("tree/SUB");
  return (dir.path() / "tree").string();
}

}  // namespace testing_support
