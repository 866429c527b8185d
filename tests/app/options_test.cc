// The command line: good values land in Options, bad ones give one line and status 2.
#include "app/options.h"

#include <gtest/gtest.h>

#include <sstream>

#include "pc/printable_text.h"
#include "support/temp_dir.h"

namespace app {
namespace {

// Parses arguments that are expected to be good. A refusal is recorded with its reason but does
// not stop the test, since a fatal assertion cannot be used in a function that returns a value;
// the caller then goes on with whatever options were filled in.
Options Parse(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  EXPECT_TRUE(ParseOptions(args, &options, &error)) << error;
  return options;
}

TEST(OptionsTest, Defaults) {
  Options options = Parse({});
  EXPECT_EQ(pc::AdapterModel::kVga, options.adapter);
  // Drives count from 0 for A, so 2 is C.
  EXPECT_EQ(2, options.start_drive);
  EXPECT_EQ(".", options.source);
  EXPECT_EQ(6, options.dos_major);
  EXPECT_EQ(22, options.dos_minor);
  EXPECT_FALSE(options.second_source || options.snapshots_dir || options.png_dir);
  EXPECT_FALSE(options.remote || options.writable || options.headless);
}

TEST(OptionsTest, EveryOptionInBothForms) {
  Options options = Parse({"--adapter", "vga+hercules", "--start-drive=q", "--d", "img.bin",
                           "--dos-version=3.1", "--remote", "--writable", "--headless",
                           "--keys=a<up>", "--snapshots", "out", "--png=pics", "tree"});
  EXPECT_EQ(pc::AdapterModel::kVgaPlusHercules, options.adapter);
  // The letter was given in lower case as q and counts like Q, which is 16.
  EXPECT_EQ('Q' - 'A', options.start_drive);  // a letter without a drive is allowed
  // value_or turns an option that was not set into an empty string, so the comparison fails
  // cleanly instead of reading an empty optional.
  EXPECT_EQ("img.bin", options.second_source.value_or(""));
  EXPECT_EQ(3, options.dos_major);
  // A single digit after the point counts tens: 3.1 is the same version as 3.10.
  EXPECT_EQ(10, options.dos_minor);
  EXPECT_TRUE(options.remote && options.writable && options.headless);
  // The script a<up> gives two keys. The second is a zero byte followed by H, so its length is
  // passed explicitly; without it the string would end at the zero.
  EXPECT_EQ((std::vector<std::string>{"a", std::string("\0H", 2)}), options.keys);
  EXPECT_EQ("out", options.snapshots_dir.value_or(""));
  EXPECT_EQ("pics", options.png_dir.value_or(""));
  EXPECT_EQ("tree", options.source);
}

TEST(OptionsTest, WindowAndPhosphor) {
  EXPECT_FALSE(Parse({}).window);
  EXPECT_EQ(Phosphor::kWhite, Parse({}).phosphor);
  Options options = Parse({"--window", "--phosphor", "amber"});
  EXPECT_TRUE(options.window);
  EXPECT_EQ(Phosphor::kAmber, options.phosphor);
  EXPECT_EQ(Phosphor::kGreen, Parse({"--phosphor=green"}).phosphor);
  // When an option is repeated, the later value wins, even with the two forms mixed.
  EXPECT_EQ(Phosphor::kWhite, Parse({"--phosphor=green", "--phosphor", "white"}).phosphor);
}

// After the double dash even -h is taken as the source and not as the request for help.
TEST(OptionsTest, SourceAfterDoubleDashMayStartWithADash) {
  EXPECT_EQ("-odd", Parse({"--", "-odd"}).source);
  EXPECT_EQ("-h", Parse({"--", "-h"}).source);
}

TEST(OptionsTest, ShortFormsOfHelpAndVersion) {
  EXPECT_TRUE(Parse({"-h"}).help);
  EXPECT_TRUE(Parse({"-V"}).version);
  EXPECT_FALSE(Parse({"-h"}).version);
}

// Both parts are needed, and each has at most two digits: 6.222 and 100.1 are refused. A single
// minor digit counts tens, so 10.5 gives 50 while 3.0 and 3.00 both give 0. Version 1.25 is well
// formed but still refused.
TEST(OptionsTest, DosVersions) {
  struct Case {
    const char* text;
    bool ok;
    int major = 0, minor = 0;
  } cases[] = {
      {"3.0", true, 3, 0},   {"3.00", true, 3, 0},  {"3.1", true, 3, 10},   {"3.10", true, 3, 10},
      {"3.30", true, 3, 30}, {"6.22", true, 6, 22}, {"10.5", true, 10, 50}, {"6", false},
      {"6.", false},         {".22", false},        {"6.222", false},       {"1.25", false},
      {"x.y", false},        {"6.2a", false},       {"-6.22", false},       {"", false},
      {"100.1", false},
  };
  for (const Case& c : cases) {
    uint8_t major = 0, minor = 0;
    EXPECT_EQ(c.ok, ParseDosVersion(c.text, &major, &minor)) << c.text;
    // The numbers are compared for accepted texts alone; a refused row leaves its expected values
    // at 0 and they mean nothing.
    if (c.ok) {
      EXPECT_EQ(c.major, major) << c.text;
      EXPECT_EQ(c.minor, minor) << c.text;
    }
  }
}

TEST(OptionsTest, BadArgumentsAreRefusedWithAReason) {
  // Besides bad values, the rows cover a value that is missing or empty, a value given to a switch
  // that takes none, unknown options, a second source, and --window together with --headless,
  // which are each fine alone.
  const std::vector<std::vector<std::string>> cases = {
      {"--adapter", "svga"}, {"--adapter"},      {"--start-drive", "1"},
      {"--start-drive=CD"},  {"--start-drive="}, {"--dos-version", "six"},
      {"--keys", "<nope>"},  {"--keys", "a<b"},  {"--snapshots="},
      {"--remote=yes"},      {"--frobnicate"},   {"-x"},
      {"one", "two"},        {"--d="},           {"--phosphor", "blue"},
      {"--phosphor"},        {"--window=yes"},   {"--window", "--headless"},
  };
  for (const auto& args : cases) {
    Options options;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &options, &error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

// What the user typed is shown with its control bytes and malformed UTF-8 escaped, so a
// reason stays one line and nothing in it reaches the terminal as a command.
TEST(OptionsTest, UserTextInAReasonIsShownEscaped) {
  const std::vector<std::vector<std::string>> cases = {
      {"--adapter", "vga\n\x1B[2J"}, {"--start-drive", "\x1B"}, {"--dos-version", "6\n22"},
      {"--keys", "<\x1B[31m>"},      {"--adapter", "\xFF\xFE"}, {"-\n"},
      {"--\x1B]0;title\x07"},        {"one", "two\nthree"},
  };
  for (const auto& args : cases) {
    Options options;
    std::string error;
    EXPECT_FALSE(ParseOptions(args, &options, &error)) << args[0];
    // Escaping the message once more changes nothing, so no raw control byte or malformed UTF-8 is
    // left in it.
    EXPECT_EQ(pc::PrintableText(error), error);
    // Looks for a literal backslash and x, which shows that the odd bytes were escaped and not
    // silently dropped.
    EXPECT_NE(std::string::npos, error.find("\\x")) << error;
  }
}

// The real binary: a bad option is one line on standard error and status 2.
TEST(OptionsTest, BinaryRefusesBadOptionsWithOneLineAndStatusTwo) {
  testing_support::TempDir dir;
  const std::string errors = (dir.path() / "err").string();
  // These strings go through a shell, so the key script is quoted; bare angle brackets would be
  // taken as redirections.
  for (const std::string args :
       {"--adapter svga", "--start-drive 7", "--dos-version 6", "--keys '<f11>'", "--bogus"}) {
    // Standard output is thrown away and standard error goes to a file, so the text checked below
    // is what the program wrote as its error.
    int status = testing_support::RunCommand(std::string(DIRSURVEY_BINARY) + " --headless " + args +
                                             " </dev/null >/dev/null 2>" + errors);
    EXPECT_EQ(2, status) << args;
    std::string text;
    testing_support::RunCommand("cat " + errors, &text);
    // rfind with position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(0u, text.rfind("dirsurvey: ", 0)) << text;
    EXPECT_EQ(1, std::count(text.begin(), text.end(), '\n')) << text;
  }
}

TEST(OptionsTest, BinaryHelpAndVersion) {
  const std::string binary = DIRSURVEY_BINARY;
  std::string out, short_out;
  EXPECT_EQ(0, testing_support::RunCommand(binary + " --version", &out));
  EXPECT_EQ("dirsurvey " DIRSURVEY_VERSION "\n", out);
  EXPECT_EQ(0, testing_support::RunCommand(binary + " -V", &short_out));
  EXPECT_EQ(out, short_out);
  // Both strings still hold the version line; emptying them keeps it out of the help text, even if
  // the next run were to append.
  out.clear();
  short_out.clear();
  EXPECT_EQ(0, testing_support::RunCommand(binary + " --help", &out));
  EXPECT_EQ(0, testing_support::RunCommand(binary + " -h", &short_out));
  EXPECT_EQ(out, short_out);
  EXPECT_NE(std::string::npos, out.find("--start-drive LETTER"));
  // Every line fits an 80-column terminal, the list of adapters included.
  std::istringstream lines(out);
  // size counts bytes, so a character of several bytes would use up more of the 80 than the one
  // column it fills.
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  // The punctuation is part of the check: a comma follows the models inside the list, and a line
  // break follows vga+hercules.
  for (const char* model : {"vga-mono,", "vga+mono,", "mda,", "vga+hercules\n"}) {
    EXPECT_NE(std::string::npos, out.find(model)) << model;
  }
  // The keys, and three examples.
  for (const char* key : {"\n  m ", "\n  q ", "\n  Ctrl-C "}) {
    // The line break and two blanks in front tie each key to the start of its own line, so the
    // letter m inside a word does not count.
    EXPECT_NE(std::string::npos, out.find(key)) << key;
  }
  // The heading must be found before counting starts, because the loop searches onwards from its
  // position.
  size_t examples = out.find("\nexamples:\n");
  ASSERT_NE(std::string::npos, examples);
  // Counts the lines that begin with two blanks and the program's name, up to the first empty line
  // after the heading. Without such a line the limit is npos and the count runs to the end of the
  // text. Each search starts one past the last match, so no example counts twice.
  int count = 0;
  for (size_t at = out.find("\n  dirsurvey ", examples);
       at != std::string::npos && at < out.find("\n\n", examples + 1);
       at = out.find("\n  dirsurvey ", at + 1)) {
    ++count;
  }
  EXPECT_EQ(3, count);
}

}  // namespace
}  // namespace app
