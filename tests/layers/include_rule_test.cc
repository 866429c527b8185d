// The layer rule of src/ (tools/layer_rule.h), which the build checks on every file: the
// source tree keeps it, and each edge that breaks it is named.
#include "layer_rule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// The violations under `src` as "survey/walk.cc: pc/machine.h".
std::vector<std::string> Violations(const std::filesystem::path& src) {
  std::vector<std::string> found;
  for (const tools::LayerViolation& v : tools::LayerViolations(src)) {
    found.push_back(v.file + ": " + v.included);
  }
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
      // Through the include path in angle brackets, or beside the file.
      {"screen/mask.cc", "#include <pc/memory.h>\n#include <cstdint>\n#include \"mask.h\"\n"},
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
                "screen/mask.cc: pc/memory.h",
                "screen/mask.cc: mask.h",
                "screen/writer.cc: survey/survey.h",
                "survey/walk.cc: pc/machine.h",
                "survey/walk.h: pc/kernel/dta.h",
                "survey/walk.h: pc/memory.h",
            }),
            Violations(src.path()));
}

}  // namespace
