// Installing: the manual page, made from the tables of --help, and a stripped binary, both
// put where `cmake --install` puts them.
#include "app/usage_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/options.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

std::string Content(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The page as man shows it: formatted by groff, which must have nothing to warn about.
std::string Rendered(const std::filesystem::path& page, const TempDir& dir) {
  std::string warnings = (dir.path() / "warnings").string();
  std::string text;
  EXPECT_EQ(0, RunCommand("groff -man -Tutf8 -P-cbou -ww " + ShellQuote(page.string()) + " 2>" +
                              ShellQuote(warnings),
                          &text));
  EXPECT_EQ("", Content(warnings));
  return text;
}

// Collapses runs of blanks and line breaks, as groff fills and justifies lines.
std::string Words(const std::string& text) {
  std::istringstream in(text);
  std::string out, word;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(InstallTest, InstallsAStrippedBinaryAndTheManualPage) {
  TempDir dir;
  std::string prefix = (dir.path() / "usr").string();
  std::string log;
  ASSERT_EQ(0, RunCommand("cmake --install " + ShellQuote(DIRSURVEY_BUILD_DIR) + " --prefix " +
                              ShellQuote(prefix) + " 2>&1",
                          &log))
      << log;
  std::filesystem::path binary = std::filesystem::path(prefix) / "bin" / "dirsurvey";
  std::string sections;
  ASSERT_EQ(0, RunCommand("readelf -S --wide " + ShellQuote(binary.string()), &sections));
  EXPECT_EQ(std::string::npos, sections.find(".symtab"));
  EXPECT_EQ(std::string::npos, sections.find(".debug_info"));
  std::string version;
  EXPECT_EQ(0, RunCommand(ShellQuote(binary.string()) + " -V", &version));
  EXPECT_EQ("dirsurvey " DIRSURVEY_VERSION "\n", version);

  std::filesystem::path page = std::filesystem::path(prefix) / "share/man/man1/dirsurvey.1";
  EXPECT_EQ(ManualPage(), Content(page));
}

// Every option, key and example of --help is in the manual page, with the same words.
TEST(InstallTest, ManualPageSaysWhatTheHelpSays) {
  TempDir dir;
  std::filesystem::path page = dir.File("dirsurvey.1", ManualPage());
  std::string shown = Words(Rendered(page, dir));
  for (const char* heading :
       {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "EXIT STATUS", "EXAMPLES"}) {
    EXPECT_NE(std::string::npos, shown.find(std::string(" ") + heading + " ")) << heading;
  }
  for (const OptionHelp& option : OptionHelpTable()) {
    EXPECT_NE(std::string::npos, shown.find(Words(option.names + " " + option.text)))
        << option.names;
  }
  for (const char* said :
       {"m show the next page", "q leave the program", "Ctrl-C end the run at once",
        "dirsurvey --headless --keys mq --snapshots out floppy.img"}) {
    EXPECT_NE(std::string::npos, shown.find(said)) << said;
    EXPECT_NE(std::string::npos, Words(UsageText()).find(said)) << said;
  }
}

}  // namespace
}  // namespace app
