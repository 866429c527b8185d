// The smallest folder worth surveying, for tests of the displays: one file in the root and one
// subdirectory, so that the listing fits one page and its prompt box shows "(done)".
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace testing_support {

/// Makes `dir`/tree with A.TXT (10 bytes) and SUB; returns the tree's path.
std::string MakeSmallTree(TempDir& dir);

}  // namespace testing_support
