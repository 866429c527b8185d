// The pieces of --report: its options, names as report text, the two writers and the file
// that appears whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/report/json_report.h"
#include "app/report/real_paths.h"
#include "app/report/report_file.h"
#include "app/report/text_report.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

// Checks a report's way from the command line to the disk: options, escaped names, the text and
// JSON writers, and the file. Both writers get the same hand-made SmallReport, so its figures are
// tied to the expected table as well as to the expected JSON. The file tests ask CheckReportTarget
// first and then write, and they also write without the check, since a folder can vanish between
// the two.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ReportOptions, FileAndFormat) {
  Options options;
  std::string error;
  ASSERT_TRUE(ParseOptions({"--report", "-", "--report-format=text"}, &options, &error)) << error;
  EXPECT_EQ("-", options.report_file.value_or(""));
  EXPECT_EQ(ReportFormat::kText, options.report_format);
  // The reset to defaults keeps the text format of the parse above from carrying over into the
  // check of the default.
  ASSERT_TRUE(ParseOptions({"--report=r.json"}, &(options = {}), &error)) << error;
  EXPECT_EQ(ReportFormat::kJson, options.report_format);

  // An empty name, a missing value, an unknown format, and a format without any report.
  const std::vector<std::vector<std::string>> bad = {{"--report="},
                                                     {"--report"},
                                                     {"--report=r", "--report-format", "xml"},
                                                     {"--report-format=text"}};
  for (const auto& args : bad) {
    // Clears what the case before may have set; a report_file left from the third would give the
    // fourth the report it must lack.
    options = {};
    EXPECT_FALSE(ParseOptions(args, &options, &error)) << args.back();
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

TEST(ReportText, NamesAreUtf8WithEveryOtherByteEscaped) {
  // Expected texts show a broken sequence escaped byte by byte, with the valid characters around
  // it untouched.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad\xFF", "bad\\xFF"},
      {"\xC0\x80", "\\xC0\\x80"},                    // an overlong zero
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut\xE2\x82", "cut\\xE2\\x82"},
      {"\x80z", "\\x80z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, EscapedName(c.bytes)) << c.text;
  // The literals are split after the \x escapes, which would otherwise swallow the hex digits B
  // and E.
  EXPECT_EQ(
      "C:\\\xC3\x9C"
      "BER",
      Cp437Text("C:\\\x9A"
                "BER"));
}

// The file counts add up, 3 + 10000 + 1 + 0 = 10004, and the used bytes are 3000 - 1000. The rows
// cover a plain directory, one at the file limit, a name with a newline and an unknown real path.
SurveyReport SmallReport() {
  SurveyReport report;
  report.source_path = "tree";
  report.dos_version = "6.22";
  report.free_bytes = 1000;
  report.total_bytes = 3000;
  report.used_bytes = 2000;
  report.directories = {
      {0, 1, "C:\\", ".", 3, 2148, false},
      {1, 2, "C:\\CAF_~1", "caf\xC3\xA9", 10000, 1234567890, true},
      {2, 2, "C:\\NEW_~1", "new\nline", 1, 5, false},
      {3, 2, "C:\\GONE", std::nullopt, 0, 0, false},
  };
  report.total_directories = 4;
  report.total_files = 10004;
  report.categories[0] = {"BATCH/EXECUTABLE FILES", 7};
  report.walk_limit_reached = true;
  return report;
}

TEST(ReportText, AnAlignedTableWithTheTotalsBelow) {
  const std::vector<std::string> lines = Lines(TextReport(SmallReport()));
  ASSERT_GE(lines.size(), 8u);
  EXPECT_EQ("DOS PATH   REAL PATH     FILES           BYTES", lines[0]);
  EXPECT_EQ("C:\\        .                 3           2,148", lines[1]);
  // Width is counted in characters: the é takes two bytes but one place. The + stands after the
  // digits, outside their alignment.
  EXPECT_EQ("C:\\CAF_~1  caf\xC3\xA9         10,000+  1,234,567,890", lines[2]);
  EXPECT_EQ("C:\\NEW_~1  new\\x0Aline       1               5", lines[3]);
  EXPECT_EQ("C:\\GONE    ?                 0               0", lines[4]);
  // Position 0 limits rfind to the start of the line. This note explains the + mark and comes
  // before the one on the walk limit.
  EXPECT_EQ(0u, lines[5].rfind("+ more than 10,000 files", 0)) << lines[5];
  EXPECT_NE(std::string::npos, lines[6].find("more directories than the table")) << lines[6];
  const std::string text = TextReport(SmallReport());
  EXPECT_NE(std::string::npos, text.find("\nFiles:                   10,004\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nBATCH/EXECUTABLE FILES:  7\n")) << text;
  EXPECT_NE(std::string::npos, text.find("(folder, DOS 6.22, drive C:)")) << text;
}

TEST(ReportJson, OneDocumentInTheReportsOrder) {
  const std::string text = JsonReport(SmallReport());
  // Parsed as ordered_json because the plain type sorts its members and would lose the order under
  // test.
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ((std::vector<std::string>{"format", "version", "source", "volume", "directories",
                                      "totals", "walk_limit_reached"}),
            keys);
  EXPECT_EQ("dirsurvey-report", document["format"]);
  EXPECT_EQ(1, document["version"]);
  EXPECT_FALSE(document["volume"].contains("host"));
  const auto& directories = document["directories"];
  ASSERT_EQ(4u, directories.size());
  EXPECT_EQ("caf\xC3\xA9", directories[1]["real_path"]);
  EXPECT_EQ(1234567890, directories[1]["bytes"]);
  EXPECT_EQ(true, directories[1]["file_limit_reached"]);
  // The newline comes back unchanged: only JSON's own escaping applies here, not the \x0A of the
  // text report.
  EXPECT_EQ("new\nline", directories[2]["real_path"]);
  // Null where the table shows a question mark.
  EXPECT_TRUE(directories[3]["real_path"].is_null());
  EXPECT_EQ(7, document["totals"]["categories"]["BATCH/EXECUTABLE FILES"]);
  EXPECT_EQ(true, document["walk_limit_reached"]);
}

TEST(ReportFile, AppearsWholeAndReplacesALinkPlantedThere) {
  TempDir dir;
  const std::filesystem::path victim = dir.File("victim", "keep me");
  const std::filesystem::path target = dir.path() / "report.json";
  std::filesystem::create_symlink(victim, target);
  std::string error;
  ASSERT_TRUE(CheckReportTarget(target.string(), &error)) << error;
  ASSERT_TRUE(WriteReportFile(target.string(), "{}\n", &error)) << error;
  // The link itself was replaced; writing through it would have changed the victim, whose text is
  // compared below.
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ("{}\n", ReadFile(target));
  EXPECT_EQ("keep me", ReadFile(victim));
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.path()),
                             std::filesystem::directory_iterator()));
}

TEST(ReportFile, WhatCannotBeWrittenIsOneLine) {
  TempDir dir;
  dir.Folder("folder");
  std::string error;
  EXPECT_TRUE(CheckReportTarget("-", &error));
  // One target whose folder is missing and one that is itself a folder; both must be refused
  // before a run starts, each with a message of one line.
  for (const std::string& target :
       {(dir.path() / "missing/r.json").string(), (dir.path() / "folder").string()}) {
    EXPECT_FALSE(CheckReportTarget(target, &error)) << target;
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
  // A folder that vanished after the check.
  EXPECT_FALSE(WriteReportFile((dir.path() / "missing/r.json").string(), "{}", &error));
  EXPECT_NE(std::string::npos, error.find("missing/r.json")) << error;
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
}

}  // namespace
}  // namespace app
