// The layer rule of src/, read from the includes of every file: calls go down only (app ->
// main -> survey -> screen, dos -> pc), the analyser (dos, screen, survey, main) takes from pc/
// nothing but the machine's face (pc/platform.h), and the core (the analyser, pc/ without
// pc/host/, and app/render/) includes nothing of the host side.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tools {

/// An include that the rule does not allow.
struct LayerViolation {
  std::string file;  // the including file, relative to src/ ("survey/walk.cc")
  int line = 0;      // from 1
  std::string included;
};

/// Every include of a file under `src` (quoted, or in angle brackets naming a folder of src/)
/// that the rule of the file's folder does not allow, sorted by file and line. A file in a
/// folder that no rule names may include nothing of src/.
std::vector<LayerViolation> LayerViolations(const std::filesystem::path& src);

}  // namespace tools
