// The pieces of --report: its options, names as report text, the report gathered from a run,
// the two writers, and the targets it may and may not go to.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/exit_status.h"
#include "app/options.h"
#include "app/report/json_report.h"
#include "app/report/report_file.h"
#include "app/report/report_names.h"
#include "app/report/run_report.h"
#include "app/report/survey_report.h"
#include "app/report/text_report.h"
#include "main/run_program.h"
#include "support/machine_with_c.h"
#include "support/memory_drive.h"
#include "support/temp_dir.h"

namespace app {
namespace {

using testing_support::MemoryDrive;
using testing_support::ReadFile;
using testing_support::TempDir;

// Drives the report code from option parsing to the finished file, each stage checked by itself.
// SmallReport is a hand-made report that both writers print, so a changed figure there shifts the
// expected text and the expected JSON together. For the gathering tests, FailingDrives mounts
// drives that fail in known places, Survey runs the analyser on them, and GatherReport joins the
// result with what the still mounted drives recorded. The file tests each work in a TempDir of
// their own; they ask CheckReportTarget whether a target may be used and WriteReportFile to fill
// it, and the two must agree on links, devices and descriptors.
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
  // Assigning {} first puts back the defaults, and the assignment yields the same object to take
  // the address of. Without it the kText of the parse above could linger and hide a wrong default
  // format.
  ASSERT_TRUE(ParseOptions({"--report=r.json"}, &(options = {}), &error)) << error;
  EXPECT_EQ(ReportFormat::kJson, options.report_format);

  // In order: an empty file name, a missing value, an unknown format, and a format with no report
  // to apply it to.
  const std::vector<std::vector<std::string>> bad = {{"--report="},
                                                     {"--report"},
                                                     {"--report=r", "--report-format", "xml"},
                                                     {"--report-format=text"}};
  for (const auto& args : bad) {
    // Starts from the defaults, since the third case may leave report_file set to r, and the last
    // case must be refused for having no --report at all.
    options = {};
    EXPECT_FALSE(ParseOptions(args, &options, &error)) << args.back();
    EXPECT_EQ(std::string::npos, error.find('\n')) << error;
  }
}

// A report-only run: --headless without --keys types q, so that a script needs none; an empty
// script stays empty.
TEST(ReportOptions, AHeadlessRunWithoutAScriptTypesQ) {
  // Two rows expect no keys for different reasons: an explicit empty --keys counts as a script,
  // and a run without --headless gets no default key.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> keys;
  } cases[] = {
      {{"--headless", "--report", "r.json"}, {"q"}},
      {{"--headless", "--keys", ""}, {}},
      {{"--headless", "--keys", "m"}, {"m"}},
      {{"--report", "r.json"}, {}},
  };
  for (const Case& c : cases) {
    Options options;
    std::string error;
    ASSERT_TRUE(ParseOptions(c.args, &options, &error)) << error;
    EXPECT_EQ(c.keys, options.keys) << c.args.size();
  }
}

TEST(ReportText, NamesAreUtf8WithEveryOtherByteEscapedReversibly) {
  // Valid UTF-8 passes through; a byte that belongs to no valid sequence becomes \x and two hex
  // digits. In "cut" the E2h starts a three-byte sequence that ends after two, so both bytes are
  // escaped singly, while the letters before them stay.
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"plain", "plain"},
      // A backslash is written twice, so that no name reads as another's escape.
      {"a\\xFF", "a\\\\xFF"},
      {"a\xFF", "a\\xFF"},
      {"\\", "\\\\"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"bad\xFF", "bad\\xFF"},
      {"\xC0\x80", "\\xC0\\x80"},                    // an overlong zero
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},           // a surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
      {"cut\xE2\x82", "cut\\xE2\\x82"},
      {"\x80z", "\\x80z"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, EscapedName(c.bytes)) << c.text;
  // 9Ah is Ü in code page 437, C3h 9Ch in UTF-8. The literals are split because B and E are hex
  // digits and would otherwise be read as part of the \x escape. The backslash of a DOS path stays
  // single here, unlike in EscapedName.
  EXPECT_EQ(
      "C:\\\xC3\x9C"
      "BER",
      Cp437Text("C:\\\x9A"
                "BER"));
}

TEST(ReportText, ErrorsByTheirDosNames) {
  // Critical errors stand under their own number, while DOS function errors lie 256 higher: path
  // not found is 3, so 259; access denied is 5, so 261; fail on INT 24h is 83, so 339. A code
  // without a name, negative ones included, is printed as a number.
  const std::pair<int16_t, std::string> codes[] = {
      {4, "data error"},       {8, "sector not found"}, {12, "general failure"},
      {259, "path not found"}, {261, "access denied"},  {339, "fail on INT 24h"},
      {0, "error code 0"},     {999, "error code 999"}, {-1, "error code -1"},
  };
  for (const auto& [code, name] : codes) EXPECT_EQ(name, ErrorCodeName(code)) << code;
  EXPECT_EQ("access denied", DosNameOfHostError(EACCES));
  EXPECT_EQ("data error", DosNameOfHostError(EIO));
  // An errno of 0 stands for no host error, yet it still has to yield a name; EMFILE, which has no
  // close DOS counterpart, ends as the general one.
  EXPECT_EQ("sector not found", DosNameOfHostError(0));
  EXPECT_EQ("general failure", DosNameOfHostError(EMFILE));
}

// The figures are set by hand and need not agree with each other. The root's subtree holds 10,008
// files while total_files is 10,004, so the tests can tell which field a writer printed.
SurveyReport SmallReport() {
  SurveyReport report;
  report.source_path = "tree";
  report.dos_version = "6.22";
  report.free_bytes = 1000;
  report.total_bytes = 3000;
  report.used_bytes = 2000;
  // One row for each special case: the plain root, a directory at the file limit with a two-byte
  // character in its name, one with a newline in its name and an error, and one whose real path is
  // unknown.
  report.directories = {
      {0, 1, "C:\\", ".", 3, 2148, false, 10008, 1234570043, std::nullopt, 0},
      {1, 2, "C:\\CAF_~1", "caf\xC3\xA9", 10000, 1234567890, true, 10000, 1234567890, std::nullopt,
       0},
      {2, 2, "C:\\NEW_~1", "new\nline", 1, 5, false, 1, 5, "data error", 2},
      {3, 2, "C:\\GONE", std::nullopt, 0, 0, false, 0, 0, std::nullopt, 0},
  };
  report.total_directories = 4;
  report.total_files = 10004;
  report.file_bytes = 1234570043;
  report.categories[0] = {"BATCH/EXECUTABLE FILES", 7};
  report.average_file_size = 123406;
  report.used_bytes_per_file = 0;
  report.walk_limit_reached = true;
  report.path_limit_passed_over = 2;
  // The first entry is a failed host call with its errno. The second, with an empty call and errno
  // 0, is an error without a host call behind it. The third belongs to no directory and carries
  // C2h 9Bh, valid UTF-8 for a control character.
  report.errors = {{'C', 2, "new\nline/x.txt", "statx", EIO, "Input/output error"},
                   {'C', 2, "new\nline", "", 0, "data error"},
                   {'D', std::nullopt, "csi\xC2\x9B", "getdents64", EMFILE, "Too many open files"}};
  return report;
}

TEST(ReportText, AnAlignedTableWithTheTotalsAndErrorsBelow) {
  const std::string text = TextReport(SmallReport());
  const std::vector<std::string> lines = Lines(text);
  // An ASSERT, because the checks below index up to lines[8].
  ASSERT_GE(lines.size(), 9u);
  // Paths are aligned left and numbers right, with two spaces between columns; each column is as
  // wide as its widest cell. The REAL PATH column is 11 wide, from new\x0Aline.
  EXPECT_EQ("DOS PATH   REAL PATH     FILES           BYTES  SUBTREE FILES  SUBTREE BYTES",
            lines[0]);
  EXPECT_EQ("C:\\        .                 3           2,148         10,008  1,234,570,043",
            lines[1]);
  // Padding counts characters, not bytes: café is five bytes but four characters, so nine spaces
  // fill 11 + 2. The + has a place of its own after the digits, which keeps 10,000 aligned with
  // the counts of the other rows.
  EXPECT_EQ("C:\\CAF_~1  caf\xC3\xA9         10,000+  1,234,567,890         10,000  1,234,567,890",
            lines[2]);
  // The newline is escaped, so that a name cannot break its row in two. The error follows the last
  // column, behind a ! that a note below the table explains.
  EXPECT_EQ(
      "C:\\NEW_~1  new\\x0Aline       1               5              1              5  ! data "
      "error",
      lines[3]);
  EXPECT_EQ("C:\\GONE    ?                 0               0              0              0",
            lines[4]);
  // The notes come in a fixed order: the + mark, the ! mark, the walk limit, the directories
  // passed over. A result of 0 from rfind with position 0 means that the line starts with the
  // text.
  EXPECT_EQ(0u, lines[5].rfind("+ more than 10,000 files", 0)) << lines[5];
  EXPECT_EQ(0u, lines[6].rfind("! the survey could not read the directory whole", 0)) << lines[6];
  EXPECT_NE(std::string::npos, lines[7].find("more directories than the table")) << lines[7];
  EXPECT_EQ(0u, lines[8].rfind("2 directories were passed over", 0)) << lines[8];
  // The newlines at both ends make the search match a whole line, label, padding and value.
  EXPECT_NE(std::string::npos, text.find("\nFiles:                   10,004\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nBytes in files:          1,234,570,043\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nAverage file size:       123,406 bytes\n")) << text;
  EXPECT_NE(std::string::npos, text.find("\nBATCH/EXECUTABLE FILES:  7\n")) << text;
  EXPECT_NE(std::string::npos, text.find("(folder, DOS 6.22, drive C:)")) << text;
  // Each error reads drive, path, call, message; the second has no call, so that part is dropped
  // rather than left empty. C2h 9Bh is escaped although it is valid UTF-8, because a terminal may
  // act on a control character.
  EXPECT_NE(std::string::npos, text.find("\n\nThe survey is incomplete: 3 read errors\n"
                                         "  C: new\\x0Aline/x.txt: statx: Input/output error\n"
                                         "  C: new\\x0Aline: data error\n"
                                         "  D: csi\\xC2\\x9B: getdents64: Too many open files\n"))
      << text;
  // The noun follows the count: one read error, but 3 read errors above.
  EXPECT_EQ("the survey is incomplete: 1 read error", IncompleteSurvey(1));
}

TEST(ReportJson, OneDocumentInTheReportsOrder) {
  const std::string text = JsonReport(SmallReport());
  // ordered_json keeps the members as they stand in the text; the plain json type would sort them
  // by name and the check of the order would mean nothing.
  const nlohmann::ordered_json document = nlohmann::ordered_json::parse(text);
  std::vector<std::string> keys;
  for (const auto& [key, value] : document.items()) keys.push_back(key);
  EXPECT_EQ(
      (std::vector<std::string>{"format", "version", "source", "volume", "directories", "totals",
                                "walk_limit_reached", "path_limit_passed_over", "errors"}),
      keys);
  EXPECT_EQ("dirsurvey-report", document["format"]);
  EXPECT_EQ(2, document["version"]);
  EXPECT_FALSE(document["volume"].contains("host"));
  const auto& directories = document["directories"];
  ASSERT_EQ(4u, directories.size());
  EXPECT_EQ("caf\xC3\xA9", directories[1]["real_path"]);
  EXPECT_EQ(1234567890, directories[1]["bytes"]);
  EXPECT_EQ(true, directories[1]["file_limit_reached"]);
  EXPECT_TRUE(directories[1]["error"].is_null());
  // JSON carries the name itself, not the \x0A form of the text report: the newline is escaped
  // only by JSON's own rules, and parsing gives it back.
  EXPECT_EQ("new\nline", directories[2]["real_path"]);
  EXPECT_EQ("data error", directories[2]["error"]);
  // Two of the three errors carry directory index 2; the total below is 3, as it also counts the
  // one on D:.
  EXPECT_EQ(2, directories[2]["read_errors"]);
  EXPECT_EQ(1234570043, directories[0]["subtree_bytes"]);
  EXPECT_EQ(10008, directories[0]["subtree_files"]);
  // An unknown real path is null here, where the text report prints a question mark.
  EXPECT_TRUE(directories[3]["real_path"].is_null());
  const auto& totals = document["totals"];
  EXPECT_EQ(7, totals["categories"]["BATCH/EXECUTABLE FILES"]);
  EXPECT_EQ(1234570043, totals["file_bytes"]);
  EXPECT_EQ(123406, totals["average_file_size"]);
  EXPECT_EQ(0, totals["used_bytes_per_file"]);
  EXPECT_EQ(3, totals["read_errors"]);
  EXPECT_EQ(true, document["walk_limit_reached"]);
  EXPECT_EQ(2, document["path_limit_passed_over"]);
  // The list of name and value pairs becomes an object. Comparing ordered_json objects also
  // compares the order of their members.
  EXPECT_EQ((nlohmann::ordered_json{{"drive", "C"},
                                    {"directory", 2},
                                    {"path", "new\nline/x.txt"},
                                    {"call", "statx"},
                                    {"errno", EIO},
                                    {"message", "Input/output error"}}),
            document["errors"][0]);
  // An empty call and an errno of 0 are written as null, so a reader of the JSON need not know
  // these two markers; an absent directory is null as well.
  EXPECT_TRUE(document["errors"][1]["call"].is_null());
  EXPECT_TRUE(document["errors"][1]["errno"].is_null());
  EXPECT_TRUE(document["errors"][2]["directory"].is_null());
  EXPECT_TRUE(document["errors"][0]["directory"].is_number());
}

// The analyser's run on a machine whose C: is a memory drive; its survey's result.
std::optional<main_program::SurveyResult> Survey(testing_support::MachineWithC& pc) {
  std::optional<main_program::SurveyResult> result;
  // Typed before Run, because Run returns only when the program has ended and nobody could press a
  // key meanwhile.
  pc.machine().console().TypeAhead("q");
  // The program fills the captured optional. It starts empty, so a run that yields no survey can
  // be told from one with zero figures.
  pc.machine().Run(
      [&result](pc::Machine& machine) { main_program::RunProgramWithResult(machine, result); });
  return result;
}

// A drive that failed where the survey read: a listing cut short (a bad sector the analyser
// meets), a failed stat that the analyser never hears of, a failure outside the table, and one
// on D:.
struct FailingDrives {
  // Only four files can be counted: 100 + 2000 + 10 + 20 = 2130 bytes. LOST.TXT lies in the
  // directory that fails, so its 5 bytes must not show up in any total.
  FailingDrives() {
    auto c = std::make_unique<MemoryDrive>();
    c->AddFile("COMMAND.COM", 100);
    c->AddDirectory("UTIL");
    c->AddFile("UTIL\\TOOL.EXE", 2000);
    c->AddDirectory("UTIL\\BIN");
    c->AddFile("UTIL\\BIN\\A.TXT", 10);
    c->AddFile("UTIL\\BIN\\B.TXT", 20);
    c->AddDirectory("UTIL\\BAD");
    c->AddFile("UTIL\\BAD\\LOST.TXT", 5);
    c->FailDirectory("UTIL\\BAD", pc::DriveStatus::Critical(pc::critical_error::kDataError));
    c->AddDirectory("DOS");
    // The id ties the failure to the DOS directory's row in the report. The next one uses 999, the
    // id of no directory here, and so ends without a row.
    c->AddReadFailure({c->IdOf("DOS"), "DOS/GONE.SYS", EIO, "statx"});
    c->AddReadFailure({999, "elsewhere", EACCES, "openat"});
    auto d = std::make_unique<MemoryDrive>();
    // An empty path means the root of the drive, which the report shows as a dot.
    d->AddReadFailure({0, "", EMFILE, "getdents64"});
    pc.MountC(std::move(c));
    pc.machine().dos().Mount(pc::kDriveD, std::move(d));
  }
  // Built before the constructor's body runs, so the drives can be mounted there. It shares its
  // name with the namespace pc, but a name before :: is looked up only among namespaces and types,
  // so pc::DriveStatus still finds the namespace.
  testing_support::MachineWithC pc;
};

// The directory of `report` at `dos_path`.
const ReportDirectory& At(const SurveyReport& report, const std::string& dos_path) {
  // The match is exact, letter case included. The reference points into the report, which must
  // outlive it.
  for (const ReportDirectory& directory : report.directories) {
    if (directory.dos_path == dos_path) return directory;
  }
  // ADD_FAILURE marks the test as failed but does not stop it, so a reference is still owed: the
  // first directory, which means that the report must not be empty.
  ADD_FAILURE() << dos_path;
  return report.directories.front();
}

TEST(ReportGather, FiguresSubtreesAndTheErrorsTheSurveyMet) {
  FailingDrives drives;
  const std::optional<main_program::SurveyResult> result = Survey(drives.pc);
  ASSERT_TRUE(result);
  EXPECT_TRUE(SurveyMetErrors(*result, drives.pc.machine().dos()));
  // Takes the DOS side as well as the result, since the failed stat and the failures outside the
  // table are known to the drives alone.
  const SurveyReport report = GatherReport({"tree"}, *result, drives.pc.machine().dos());

  const ReportDirectory& root = At(report, "C:\\");
  // The root's subtree takes in everything readable, 2130 bytes in 4 files. UTIL lacks only
  // COMMAND.COM: 2130 - 100 = 2030 bytes in 3 files.
  EXPECT_EQ(2130, root.subtree_bytes);
  EXPECT_EQ(4, root.subtree_files);
  const ReportDirectory& util = At(report, "C:\\UTIL");
  EXPECT_EQ(2030, util.subtree_bytes);
  EXPECT_EQ(3, util.subtree_files);
  EXPECT_EQ("UTIL/BIN", At(report, "C:\\UTIL\\BIN").real_path);
  EXPECT_EQ(2130, report.file_bytes);
  EXPECT_EQ(4, report.total_files);
  // Integer division: 2130 / 4 gives 532, the half byte dropped.
  EXPECT_EQ(2130 / 4, report.average_file_size);
  EXPECT_EQ(result->usedBytes / 4, report.used_bytes_per_file);
  EXPECT_EQ("BATCH/EXECUTABLE FILES", report.categories[0].first);
  // COMMAND.COM and TOOL.EXE.
  EXPECT_EQ(2, report.categories[0].second);
  EXPECT_EQ("MISC/ASSORTED FILES", report.categories[8].first);

  // The bad sector: the analyser's own error, listed once; the failed stat, which DOS never
  // heard of, marks its directory too.
  const ReportDirectory& bad = At(report, "C:\\UTIL\\BAD");
  EXPECT_EQ(0, bad.files);
  EXPECT_EQ("data error", bad.error.value_or("none"));
  EXPECT_EQ(1, bad.read_errors);
  const ReportDirectory& dos = At(report, "C:\\DOS");
  EXPECT_EQ("data error", dos.error.value_or("none"));
  EXPECT_EQ(1, dos.read_errors);
  // Marks stay with the directory that failed: UTIL has none although UTIL\BAD below it could not
  // be read.
  EXPECT_FALSE(util.error);
  EXPECT_EQ(0, util.read_errors);

  // The three failures put on the drives and the one bad sector. The order is fixed too: C:'s
  // recorded failures, then the analyser's own error, then D:.
  ASSERT_EQ(4u, report.errors.size());
  const ReportError& stat = report.errors[0];
  EXPECT_EQ('C', stat.drive);
  EXPECT_EQ(dos.index, stat.directory);
  EXPECT_EQ("DOS/GONE.SYS", stat.path);
  EXPECT_EQ("statx", stat.call);
  EXPECT_EQ(EIO, stat.error_number);
  EXPECT_EQ(std::strerror(EIO), stat.message);
  EXPECT_FALSE(report.errors[1].directory);  // not a directory of the table
  const ReportError& sector = report.errors[2];
  EXPECT_EQ(bad.index, sector.directory);
  // The analyser's error is given by real path with forward slashes, like the others; its empty
  // call shows that no host call is named.
  EXPECT_EQ("UTIL/BAD", sector.path);
  EXPECT_EQ("", sector.call);
  EXPECT_EQ("data error", sector.message);
  EXPECT_EQ('D', report.errors[3].drive);
  EXPECT_EQ(".", report.errors[3].path);
}

TEST(ReportGather, ASurveyThatMetErrorsEndsWithStatusOneAndSaysSo) {
  // An incomplete survey changes only a status of 0. A run that already ends with another status,
  // such as kKeysUsedUp, keeps it, and the line on stderr appears either way.
  struct Case {
    bool failing;
    int status, expected;
    std::string errors;
  } cases[] = {
      {true, 0, kSurveyIncomplete, "dirsurvey: the survey is incomplete: 4 read errors\n"},
      {true, kKeysUsedUp, kKeysUsedUp, "dirsurvey: the survey is incomplete: 4 read errors\n"},
      {false, 0, 0, ""},
  };
  for (const Case& c : cases) {
    FailingDrives drives;
    // Mounting empty drives over both letters takes the failing ones away, so this case differs
    // from the others only in its drives.
    if (!c.failing) {
      drives.pc.MountC(std::make_unique<MemoryDrive>());
      drives.pc.machine().dos().Mount(pc::kDriveD, std::make_unique<MemoryDrive>());
    }
    const std::optional<main_program::SurveyResult> result = Survey(drives.pc);
    // The extra parentheses keep this a variable; without them the line would declare a function
    // that returns a RunReport.
    RunReport report((Options()));  // no --report: the status and the line all the same
    // Capturing has to start before Finish, which prints the line and returns the status.
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.expected, report.Finish(result, drives.pc.machine().dos(), c.status));
    EXPECT_EQ(c.errors, testing::internal::GetCapturedStderr());
  }
}

// The entries of a folder, by name.
std::vector<std::string> Listing(const std::filesystem::path& folder) {
  // Sorted, because directory_iterator promises no order.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ReportFile, AppearsWholeAndReplacesALinkPlantedThere) {
  TempDir dir;
  const std::filesystem::path victim = dir.File("victim", "keep me");
  const std::filesystem::path target = dir.path() / "report.json";
  std::filesystem::create_symlink(victim, target);
  std::string error;
  ASSERT_TRUE(CheckReportTarget(target.string(), {}, &error)) << error;
  ASSERT_TRUE(WriteReportFile(target.string(), "{}\n", &error)) << error;
  // The report took the place of the link instead of being written through it, so the victim keeps
  // its text.
  EXPECT_FALSE(std::filesystem::is_symlink(target));
  EXPECT_EQ("{}\n", ReadFile(target));
  EXPECT_EQ("keep me", ReadFile(victim));
  // Nothing else is left in the folder: no temporary file.
  EXPECT_EQ((std::vector<std::string>{"report.json", "victim"}), Listing(dir.path()));
  // As readable as any new file: not the owner's alone, as a temporary file would be.
  struct stat made {};
  ASSERT_EQ(0, stat(target.c_str(), &made));
  // umask can be read only by setting it, so it is set to 0 and put back at once. With a mask of
  // 022 the file must have mode 0666 & ~022 = 0644.
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(0666 & ~mask, made.st_mode & 0777);
}

// A target that would replace or change what the run reads or writes is refused before the
// run, each with its one-line reason.
TEST(ReportFile, WhatTheRunReadsOrWritesIsNeverATarget) {
  TempDir dir;
  const std::filesystem::path folder = dir.Folder("source");
  const std::string image = dir.File("v.img", 4096).string();
  const std::string second = dir.Folder("second").string();
  const std::string snaps = dir.Folder("snaps").string();
  // Three other ways to reach a source. The hard link has no path in common with the image, so
  // only the identity of the file gives it away.
  std::filesystem::create_symlink(image, dir.path() / "to-image");
  std::filesystem::create_hard_link(image, dir.path() / "same-image");
  std::filesystem::create_directory_symlink(folder, dir.path() / "to-source");
  dir.Folder("plain");
  const int held = open(image.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // A file that a drive holds open (a parent disk), and an archive named with its member.
  const std::string parent = dir.File("parent.vhd", 512).string();
  // The parent's path is missing from the sources below; only this descriptor tells that the run
  // is using the file, so it must stay open until the checks are done.
  const int parent_held = open(parent.c_str(), O_RDONLY);
  ASSERT_GE(parent_held, 0);
  const std::string archive = dir.File("held.zip", 512).string();
  // Neither new/pictures nor to-source/later exists yet: the first is a folder the run will make,
  // the second leads through a link into a source.
  const ReportSurroundings around{
      .sources = {folder.string(), image, second, archive + ":inner.img"},
      .source_descriptors = {parent_held},
      .snapshot_folders = {snaps, (dir.path() / "new/pictures").string(),
                           (dir.path() / "to-source/later").string()}};
  const std::string at = dir.path().string() + "/";
  // Some near pairs mark the borders. snap-001.txt and snap-0042.png are refused but snap-1.txt is
  // taken, as one digit is too few for a snapshot's name. new/r.json is taken because the run
  // makes new on the way to its pictures, while new/source/r.json has no such folder.
  // to-source/later/r.json is refused as lying in a source, although snapshots go there.
  struct Case {
    std::string target, reason;  // "" for a target that is taken
  } cases[] = {
      {at + "v.img", "it is a source of the run"},
      {at + "to-image", "it is a source of the run"},
      {at + "same-image", "it is a source of the run"},
      {at + "parent.vhd", "it is a source of the run"},
      {at + "held.zip", "it is a source of the run"},
      {"/dev/fd/" + std::to_string(held), "it holds a source of the run"},
      {"/proc/self/fd/" + std::to_string(held), "it holds a source of the run"},
      {at + "source", "it is a source of the run"},
      {at + "source/r.json", "it lies inside a source of the run"},
      {at + "to-source/./r.json", "it lies inside a source of the run"},
      {at + "second/r.json", "it lies inside a source of the run"},
      {at + "snaps/snap-001.txt", "a snapshot of the run takes that name"},
      {at + "snaps/snap-0042.png", "a snapshot of the run takes that name"},
      {at + "new", "the snapshots go to " + at + "new/pictures"},
      {at + "new/pictures", "the snapshots go to " + at + "new/pictures"},
      {at + "new/pictures/snap-003.png", "a snapshot of the run takes that name"},
      {at + "new/source/r.json", "no folder " + at + "new/source"},
      {at + "to-source/later/r.json", "it lies inside a source of the run"},
      {at + "plain", "it is a folder"},
      {at + "missing/r.json", "no folder " + at + "missing"},
      {"/dev/fd/999", "no descriptor 999 is open"},
      {at + "snaps/r.json", ""},
      {at + "snaps/snap-1.txt", ""},
      {at + "plain/r.json", ""},
      // A folder that the run makes for its pictures, or one above it.
      {at + "new/pictures/r.json", ""},
      {at + "new/r.json", ""},
      {"-", ""},
      {"/dev/null", ""},
      {"/dev/stderr", ""},
  };
  for (const Case& c : cases) {
    std::string error;
    // An empty reason stands for success, so one comparison covers both the refused and the
    // accepted targets.
    EXPECT_EQ(c.reason.empty(), CheckReportTarget(c.target, around, &error)) << c.target;
    if (!c.reason.empty()) {
      EXPECT_EQ("cannot write the report " + c.target + ": " + c.reason, error);
    }
  }
  close(held);
  close(parent_held);
}

// A character device, a FIFO and a descriptor take the report as it is written, themselves or
// through a link; none of them becomes a file.
TEST(ReportFile, StreamsAreWrittenInto) {
  TempDir dir;
  std::string error;
  const std::filesystem::path null_link = dir.path() / "null";
  std::filesystem::create_symlink("/dev/null", null_link);
  ASSERT_TRUE(WriteReportFile(null_link.string(), "{}\n", &error)) << error;
  // A link to a device is followed and stays a link, unlike a link to a plain file, which the
  // report replaces.
  EXPECT_TRUE(std::filesystem::is_symlink(null_link));
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  int pipe_ends[2];
  ASSERT_EQ(0, pipe(pipe_ends));
  const std::string descriptor = "/dev/fd/" + std::to_string(pipe_ends[1]);
  const std::filesystem::path fd_link = dir.path() / "out";
  std::filesystem::create_symlink("/proc/self/fd/" + std::to_string(pipe_ends[1]), fd_link);
  // Both names lead to the pipe's write end, one directly and one through a link. The nine bytes
  // fit the pipe's buffer, so the write returns before anything is read.
  for (const std::string& target : {descriptor, fd_link.string()}) {
    ASSERT_TRUE(CheckReportTarget(target, {}, &error)) << error;
    ASSERT_TRUE(WriteReportFile(target, "{\"a\": 1}\n", &error)) << error;
    char buffer[64] = {};
    EXPECT_EQ("{\"a\": 1}\n", std::string(buffer, read(pipe_ends[0], buffer, sizeof buffer)));
  }
  EXPECT_TRUE(std::filesystem::is_symlink(fd_link));
  // A reader gone is a write error, not the end of the process.
  close(pipe_ends[0]);
  // The write end is still open here, so the name resolves and the failure comes from the write
  // itself.
  EXPECT_FALSE(WriteReportFile(descriptor, "{}\n", &error));
  EXPECT_EQ("cannot write the report " + descriptor + ": Broken pipe", error);
  close(pipe_ends[1]);

  const std::filesystem::path fifo = dir.path() / "fifo";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::string read_back;
  // Opening a FIFO for writing waits for a reader, so the reader needs its own thread, started
  // before the write. It ends once the writer closes, and join makes read_back ready to look at.
  std::thread reader([&] { read_back = ReadFile(fifo); });
  ASSERT_TRUE(CheckReportTarget(fifo.string(), {}, &error)) << error;
  EXPECT_TRUE(WriteReportFile(fifo.string(), "through\n", &error)) << error;
  reader.join();
  EXPECT_EQ("through\n", read_back);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));

  // /dev/full takes an open but fails each write, which shows that a failure after opening is
  // reported as well.
  EXPECT_FALSE(WriteReportFile("/dev/full", "{}\n", &error));
  EXPECT_EQ("cannot write the report /dev/full: No space left on device", error);
}

TEST(ReportFile, WhatCannotBeWrittenIsOneLine) {
  TempDir dir;
  std::string error;
  // A folder that vanished after the check.
  EXPECT_FALSE(WriteReportFile((dir.path() / "missing/r.json").string(), "{}", &error));
  EXPECT_EQ("cannot write the report " + (dir.path() / "missing/r.json").string() +
                ": No such file or directory",
            error);
  // The folder does not exist, so the message has to quote a path that holds a newline and still
  // stay on one line.
  const std::string odd = (dir.path() / "odd\nname/r.json").string();
  EXPECT_FALSE(CheckReportTarget(odd, {}, &error));
  EXPECT_EQ(std::string::npos, error.find('\n')) << error;
}

}  // namespace
}  // namespace app
