// The layer rule: what each folder of src/ may include, and the reading of every include.
#include "layer_rule.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>

namespace tools {
namespace {

// What the files under one path of src/ may include: the headers under the paths `allowed`,
// but those under `denied`.
struct Rule {
  std::vector<std::string> allowed;
  std::vector<std::string> denied = {};
};

const std::string kFace = "pc/platform.h";

// By the path of the including file; the longest path that holds it gives its rule.
const std::map<std::string, Rule> kRules = {
    {"app", {{"app/", "main/", "survey/", "screen/", "dos/", "pc/"}}},
    {"app/render", {{"app/render/", "pc/video/"}}},
    {"main", {{"main/", "survey/", "screen/", "dos/", kFace}}},
    {"survey", {{"survey/", "dos/", "screen/", kFace}}},
    {"screen", {{"screen/", kFace}}},
    {"dos", {{"dos/", kFace}}},
    {"pc", {{"pc/"}, {"pc/host/"}}},
    {"pc/host", {{"pc/"}}},
};

bool Under(const std::string& path, const std::string& prefix) {
  return path.rfind(prefix, 0) == 0;
}

// The rule of the file at `relative`, or null when no rule holds it.
const Rule* RuleOf(const std::string& relative) {
  const Rule* rule = nullptr;
  size_t longest = 0;
  for (const auto& [path, candidate] : kRules) {
    if (Under(relative, path + "/") && path.size() > longest) {
      rule = &candidate;
      longest = path.size();
    }
  }
  return rule;
}

bool Allows(const Rule* rule, const std::string& included) {
  if (rule == nullptr) return false;
  auto under = [&](const std::string& prefix) { return Under(included, prefix); };
  return std::any_of(rule->allowed.begin(), rule->allowed.end(), under) &&
         std::none_of(rule->denied.begin(), rule->denied.end(), under);
}

}  // namespace

std::vector<LayerViolation> LayerViolations(const std::filesystem::path& src) {
  // Quoted includes, and those in angle brackets that name a folder of src/ (the compiler
  // finds both through the same include path).
  static const std::regex kInclude(
      R"re(^\s*#\s*include\s*(?:"([^"]+)"|<((?:app|main|survey|screen|dos|pc)/[^>]+)>))re");
  std::vector<LayerViolation> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
    const std::string relative = entry.path().lexically_relative(src).generic_string();
    const Rule* rule = RuleOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    for (int number = 1; std::getline(in, line); ++number) {
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string included = match[1].matched ? match[1].str() : match[2].str();
      if (!Allows(rule, included)) found.push_back({relative, number, included});
    }
  }
  std::sort(found.begin(), found.end(), [](const LayerViolation& a, const LayerViolation& b) {
    return a.file != b.file ? a.file < b.file : a.line < b.line;
  });
  return found;
}

}  // namespace tools
