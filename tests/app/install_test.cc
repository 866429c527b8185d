// Installing: the manual page, made from the tables of --help, a stripped binary, the
// changelog and the copyright notice, put where `cmake --install` puts them; and the Debian
// package of the same, as lintian sees it.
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

  // Compressed as Debian wants them.
  const std::filesystem::path share = std::filesystem::path(prefix) / "share";
  std::string page;
  EXPECT_EQ(
      0, RunCommand("gzip -dc " + ShellQuote((share / "man/man1/dirsurvey.1.gz").string()), &page));
  EXPECT_EQ(ManualPage(), page);
  std::string changelog;
  EXPECT_EQ(0, RunCommand("gzip -dc " + ShellQuote((share / "doc/dirsurvey/changelog.gz").string()),
                          &changelog));
  EXPECT_EQ(0u, changelog.find("dirsurvey (" DIRSURVEY_VERSION ") ")) << changelog;
  EXPECT_NE(std::string::npos, Content(share / "doc/dirsurvey/copyright").find("Copyright:"));
}

// The package that tools/package.sh makes, made from this build: lintian finds no error and no
// warning in it, and libSDL2 (only for --window) is recommended, not depended on.
TEST(InstallTest, DebianPackageIsLintianClean) {
  if (RunCommand("command -v lintian >/dev/null && command -v dpkg-shlibdeps >/dev/null") != 0) {
    GTEST_SKIP() << "lintian or dpkg-dev is not installed; the package is not checked";
  }
  TempDir dir;
  std::string log;
  ASSERT_EQ(0, RunCommand("cpack --config " +
                              ShellQuote(std::string(DIRSURVEY_BUILD_DIR) + "/CPackConfig.cmake") +
                              " -G DEB -B " + ShellQuote(dir.path().string()) + " 2>&1",
                          &log))
      << log;
  std::string package;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().extension() == ".deb") package = ShellQuote(entry.path().string());
  }
  ASSERT_FALSE(package.empty()) << log;
  std::string depends, recommends;
  ASSERT_EQ(0, RunCommand("dpkg-deb -f " + package + " Depends", &depends));
  EXPECT_EQ(std::string::npos, depends.find("sdl")) << depends;
  EXPECT_NE(std::string::npos, depends.find("console-setup-linux")) << depends;
  ASSERT_EQ(0, RunCommand("dpkg-deb -f " + package + " Recommends", &recommends));
  EXPECT_NE(std::string::npos, recommends.find("libsdl2-2.0-0")) << recommends;
  std::string tags;
  EXPECT_EQ(0, RunCommand("lintian --fail-on error,warning " + package + " 2>/dev/null", &tags))
      << tags;
}

// Every option, key and example of --help is in the manual page, with the same words.
TEST(InstallTest, ManualPageSaysWhatTheHelpSays) {
  TempDir dir;
  std::filesystem::path page = dir.File("dirsurvey.1", ManualPage());
  std::string shown = Words(Rendered(page, dir));
  for (const char* heading : {"NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "KEYS", "THE SURVEY",
                              "THE TERMINAL", "SNAPSHOTS AND PICTURES", "THE WINDOW", "THE REPORT",
                              "EXIT STATUS", "ENVIRONMENT", "EXAMPLES"}) {
    EXPECT_NE(std::string::npos, shown.find(std::string(" ") + heading + " ")) << heading;
  }
  // What a user of the program meets and the help has no room for.
  for (const char* said :
       {"NO_COLOR set and not empty", "TERM the terminal's type", "LANG, LC_ALL, LC_CTYPE",
        "DISPLAY, WAYLAND_DISPLAY", "Alt+Enter switches fullscreen", "status 130", "status 129",
        "270 directories below the root and 10,000 files a directory",
        "names that begin with a dot are hidden, and symbolic links", "fewer than 38 directories",
        "--report gives the totals of any drive", "128+N the run was ended by signal N",
        "names the Debian package to install", "TMPDIR where a compressed image",
        "first 65,536 entries", "bells: N", "the CGA 8x8 (640x200)"}) {
    EXPECT_NE(std::string::npos, shown.find(said)) << said;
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
