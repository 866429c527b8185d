// The layer rule of src/, read from the includes of every file: calls go down only (app ->
// main -> survey -> screen, dos -> pc), and the analyser (dos, screen, survey, main) takes
// from pc/ nothing but the machine's face. The build's per-layer include folders enforce the
// same rule at compile time; this test names each edge that breaks it.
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

// What the files of one folder of src/ may include: whole folders, and single headers.
struct Rule {
  std::set<std::string> folders;
  std::set<std::string> headers;
};

const std::string kFace = "pc/platform.h";

const std::map<std::string, Rule> kRules = {
    {"app", {{"app", "main", "survey", "screen", "dos", "pc"}, {}}},
    {"main", {{"main", "survey", "screen", "dos"}, {kFace}}},
    {"survey", {{"survey", "dos", "screen"}, {kFace}}},
    {"screen", {{"screen"}, {kFace}}},
    {"dos", {{"dos"}, {kFace}}},
    {"pc", {{"pc"}, {}}},
};

// Every quoted include under `src` that the rule of its file's folder does not allow, as
// "survey/walk.cc: pc/machine.h", sorted. A folder without a rule allows nothing.
std::vector<std::string> Violations(const std::filesystem::path& src) {
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string extension = entry.path().extension().string();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cc")) continue;
    const std::filesystem::path relative = entry.path().lexically_relative(src);
    const auto rule = kRules.find(relative.begin()->string());
    std::ifstream in(entry.path());
    std::string line;
    std::smatch match;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string included = match[1];
      const std::string folder = included.substr(0, included.find('/'));
      const bool allowed = rule != kRules.end() && (rule->second.folders.count(folder) != 0 ||
                                                    rule->second.headers.count(included) != 0);
      if (!allowed) found.push_back(relative.string() + ": " + included);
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
      // What the rule allows.
      {"survey/fine.cc",
       "#include \"pc/platform.h\"\n#include \"dos/library.h\"\n#include \"screen/a.h\"\n"
       "#include <vector>\n// #include \"pc/machine.h\" in a comment\n"},
      {"app/fine.cc", "#include \"pc/machine.h\"\n#include \"main/analyser.h\"\n"},
      {"pc/fine.cc", "#include \"pc/kernel/dta.h\"\n"},
      {"survey/notes.txt", "#include \"pc/machine.h\"\n"},
  };
  for (const auto& [path, text] : files) src.File(path, text);

  EXPECT_EQ((std::vector<std::string>{
                "dos/calls.cc: screen/text_writer.h",
                "extra/thing.h: pc/platform.h",
                "main/panels.cc: app/program.h",
                "main/run.cc: pc/drives/drive.h",
                "pc/kernel.cc: dos/library.h",
                "screen/writer.cc: survey/survey.h",
                "survey/walk.cc: pc/machine.h",
                "survey/walk.h: pc/kernel/dta.h",
                "survey/walk.h: pc/memory.h",
            }),
            Violations(src.path()));
}

}  // namespace
