// Checks the layer rule on the source tree at build time: each include that breaks it is one
// line in the compiler's form ("src/survey/walk.cc:3: error: ..."), so that an editor opens the
// source file at the line; exits 1 when there is one.
//
//   check_layers SRC_DIR
#include <cstdio>

#include "layer_rule.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SRC_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path src = argv[1];
  const std::vector<tools::LayerViolation> violations = tools::LayerViolations(src);
  for (const tools::LayerViolation& v : violations) {
    std::fprintf(stderr, "%s:%d: error: includes %s, which the layer rule does not allow there\n",
                 (src / v.file).c_str(), v.line, v.included.c_str());
  }
  return violations.empty() ? 0 : 1;
}
