// The layer rule of src/, read from the includes of every file: calls go down only (app ->
// main -> survey -> screen, dos -> pc), the analyser (dos, screen, survey, main) takes from pc/
// nothing but the machine's face, and the core (the analyser, pc/ without pc/host/, and
// app/render/) includes nothing of the host side. The build's per-layer include folders
// enforce the same rule at compile time; this test names each edge that breaks it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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

// Every quoted include under `src` that the rule of its file's path does not allow, as
// "survey/walk.cc: pc/machine.h", sorted. A file that no rule holds may include nothing.
std::vector<std::string> Violations(const std::filesystem::path& src) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
    const std::string relative = entry.path().lexically_relative(src).generic_string();
    const Rule* rule = RuleOf(relative);
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, kInclude)) continue;
      if (!Allows(rule, match[1])) found.push_back(relative + ": " + std::string(match[1]));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

TEST(IncludeRuleTest, TheSourceTreeKeepsIt) {
  EXPECT_EQ(std::vector<std::string>{}, Violations(DIRSURVEY_SOURCE_DIR));
}

TEST(IncludeRuleTest, EveryWrongEdgeIsNamed) {
  testing_support::TempDir src;
  const std::vector<std::pair<std::string, std::string>> files = {
      // The machine whole, or a part of it behind the face.
      {"survey/walk.cc", "#include \"pc/machine.h\"\n"},
      {"survey/walk.h", "#include \"pc/kernel/dta.h\"\n#include \"pc/memory.h\"\n"},
      {"main/run.cc", "  #  include \"pc/drives/drive.h\"\n"},
      // Upwards, sideways, and the machine into the analyser.
      {"screen/writer.cc", "#include \"survey/survey.h\"\n"},
      {"dos/calls.cc", "#include \"screen/text_writer.h\"\n"},
      {"pc/kernel.cc", "#include \"dos/library.h\"\n"},
      {"main/panels.cc", "#include \"app/program.h\"\n"},
      {"extra/thing.h", "#include \"pc/platform.h\"\n"},
      // The core into the host side.
      {"pc/kernel/kernel.cc", "#include \"pc/host/host_folder_drive.h\"\n"},
      {"app/render/font.cc", "#include \"app/options.h\"\n#include \"pc/machine.h\"\n"},
      // What the rule allows.
      {"survey/fine.cc",
       "#include \"pc/platform.h\"\n#include \"dos/library.h\"\n#include \"screen/a.h\"\n"
       "#include <vector>\n// #include \"pc/machine.h\" in a comment\n"},
      {"app/fine.cc", "#include \"pc/machine.h\"\n#include \"main/analyser.h\"\n"},
      {"app/render/fine.cc", "#include \"app/render/a.h\"\n#include \"pc/video/b.h\"\n"},
      {"pc/fine.cc", "#include \"pc/kernel/dta.h\"\n"},
      {"pc/host/fine.cc", "#include \"pc/host/a.h\"\n#include \"pc/drives/b.h\"\n"},
      {"pc/hostile.cc", "#include \"pc/hostile.h\"\n"},
      {"survey/notes.txt", "#include \"pc/machine.h\"\n"},
  };
  for (const auto& [path, text] : files) src.File(path, text);

  EXPECT_EQ((std::vector<std::string>{
                "app/render/font.cc: app/options.h",
                "app/render/font.cc: pc/machine.h",
                "dos/calls.cc: screen/text_writer.h",
                "extra/thing.h: pc/platform.h",
                "main/panels.cc: app/program.h",
                "main/run.cc: pc/drives/drive.h",
                "pc/kernel.cc: dos/library.h",
                "pc/kernel/kernel.cc: pc/host/host_folder_drive.h",
                "screen/writer.cc: survey/survey.h",
                "survey/walk.cc: pc/machine.h",
                "survey/walk.h: pc/kernel/dta.h",
                "survey/walk.h: pc/memory.h",
            }),
            Violations(src.path()));
}

}  // namespace
