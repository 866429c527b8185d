// --report end to end: the real binary on FAT images and host folders made at test time, its
// report read back and held against the screen it showed; the ways a run ends without one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/fat_image.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

// Keys in the document's own order.
using json = nlohmann::ordered_json;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HeadlessRun;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::RunHeadless;
using testing_support::ShellQuote;
using testing_support::Snapshot;
using testing_support::TempDir;
using testing_support::Tmux;

// A headless run with --report into `dir`/report.json; the document it wrote.
struct ReportRun {
  HeadlessRun run;
  json report;
};

// The report goes to the root of `dir`, so a folder source has to be a subfolder of it: the binary
// refuses a report that lies inside what it surveys. The default key script "q" ends the run as a
// user would.
ReportRun RunWithReport(const TempDir& dir, const std::string& source,
                        const std::string& keys = "q") {
  const std::filesystem::path file = dir.path() / "report.json";
  ReportRun result{RunHeadless({"--report", file.string(), source}, keys), json()};
  // With exceptions off, empty or malformed text gives a discarded value instead of a throw, so
  // the check below can print what the run said. It is an EXPECT because ASSERT needs a function
  // that returns void; after a failure the caller goes on with the discarded value.
  result.report = json::parse(ReadFile(file), nullptr, false);
  EXPECT_FALSE(result.report.is_discarded()) << result.run.error_output;
  return result;
}

// Strips spaces from both ends and leaves other characters alone. Text that is empty or all blank
// returns early, so the second search always finds a character: "  1,500 " has its first at 2 and
// its last at 6, which gives 5 characters.
std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Puts a comma before a digit when the digits left, itself included, are a multiple of three: in
// "56820" that holds at index 2, giving "56,820". The test for i > 0 keeps "100" from starting
// with a comma. The value must not be negative, as the sign would count as a digit.
std::string Grouped(int64_t value) {
  const std::string digits = std::to_string(value);
  std::string text;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

// A figure of the screen against the report's value: the same digits where the mask holds
// it, the overflow sign where it does not.
void ExpectShown(const std::string& shown, int64_t value, int64_t largest, bool grouped,
                 const std::string& what) {
  // `largest` is the biggest value the field has room for, and it still counts as fitting. Two
  // files of 600M make 1,258,291,200 bytes, above the 999,999,999 of the bytes column, so that
  // line must show the sign.
  if (value <= largest) {
    EXPECT_EQ(grouped ? Grouped(value) : std::to_string(value), Trimmed(shown)) << what;
  } else {
    // Indexing an empty string at 0 yields the null character, so a blank field fails the
    // comparison without reading out of bounds.
    EXPECT_EQ('%', Trimmed(shown)[0]) << what << ": " << shown << " for " << value;
  }
}

// Every figure that page 1 shows (table lines, and the panels where they are drawn) against
// the report.
void ExpectReportMatchesScreen(const json& report, const Snapshot& page) {
  const json& directories = report["directories"];
  // The root, index 0, is on row 5 and index 38 on row 43. Directories after that are not held
  // against this page.
  for (size_t i = 0; i < directories.size() && i <= 38; ++i) {
    const int row = 5 + static_cast<int>(i);
    const std::string what = directories[i]["dos_path"];
    // Row, first column and width pick the field, and the limit follows from the width: four
    // columns hold 9999, and the eleven columns of the next field hold 999,999,999 with its two
    // commas.
    ExpectShown(page.Text(row, 26, 4), directories[i]["files"], 9999, false, what);
    ExpectShown(page.Text(row, 30, 11), directories[i]["bytes"], 999999999, true, what);
  }
  // Without the panel heading the function returns here with just the table compared. A test that
  // wants the totals checked too needs enough directories to bring the panels onto page 1, which
  // is why some tests add 36 folders, 10 to 45.
  if (page.Text(5, 46, 24) != "         SPACE ANALYSIS:") return;
  const json& totals = report["totals"];
  const json& volume = report["volume"];
  ExpectShown(page.Text(7, 72, 5), totals["directories"], 99999, false, "directories");
  ExpectShown(page.Text(8, 72, 5), totals["files"], 99999, false, "files");
  ExpectShown(page.Text(10, 66, 11), volume["free_bytes"], 999999999, true, "free");
  ExpectShown(page.Text(13, 66, 11), volume["used_bytes"], 999999999, true, "used");
  ExpectShown(page.Text(16, 66, 11), volume["total_bytes"], 999999999, true, "total");
  // The percentages are compared as whole text, sign and label included, so they do not go through
  // ExpectShown; there a leading '%' would mean overflow.
  EXPECT_EQ(std::to_string(totals["free_percent"].get<int>()) + "% (free)",
            Trimmed(page.Text(11, 66, 11)));
  EXPECT_EQ(std::to_string(totals["used_percent"].get<int>()) + "% (used)",
            Trimmed(page.Text(14, 66, 11)));
  ExpectShown(page.Text(26, 69, 6), totals["files_per_directory"], 999999, false, "per dir");
  ExpectShown(page.Text(27, 69, 6), totals["used_bytes_per_file"], 999999, false, "average");
  // The categories are matched to the rows by position, first one on row 32, so this relies on
  // ordered_json keeping the order of the document. A json type that sorts its keys would pair
  // names with the wrong rows. The row moves on only after both the name and the count have been
  // read from it.
  int row = 32;
  for (const auto& [name, count] : totals["categories"].items()) {
    EXPECT_EQ(name + ":", Trimmed(page.Text(row, 46, 24))) << row;
    ExpectShown(page.Text(row++, 70, 5), count, 99999, false, name);
  }
}

// The real path of every directory, by DOS path.
std::map<std::string, std::string> RealPaths(const json& report) {
  // A null real path becomes "(none)", so a directory without one still has an entry and can be
  // told from a DOS path that is not in the report.
  std::map<std::string, std::string> paths;
  for (const json& directory : report["directories"]) {
    paths[directory["dos_path"]] =
        directory["real_path"].is_null() ? "(none)" : directory["real_path"];
  }
  return paths;
}

// Follows long names through their DOS aliases on an image, then checks the figures of a nested
// folder against sums known from the files copied in.
TEST(Report, AFatImageWithLongNames) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  image.Mkdir("Program Files");
  image.Mkdir("Program Files/Sub Dir");
  image.Mkdir("util");
  image.Mkdir("UPPER");
  for (int i = 10; i < 46; ++i) image.Mkdir("D" + std::to_string(i));  // panels on page 1
  image.Copy("COMMAND.COM", 54645);
  image.Copy("AUTOEXEC.BAT", 120);
  image.Copy("Program Files/Sub Dir/read me.txt", 7);
  image.Copy("Program Files/Sub Dir/notes.bak", 2048);

  ReportRun run = RunWithReport(dir, image.path());
  EXPECT_EQ(0, run.run.status) << run.run.error_output;
  ASSERT_FALSE(run.run.snapshots.empty());
  ExpectReportMatchesScreen(run.report, run.run.snapshots[0]);

  const json& report = run.report;
  EXPECT_EQ("dirsurvey-report", report["format"]);
  EXPECT_EQ(2, report["version"]);
  // The order of the keys is part of this comparison, since ordered_json keeps its members as a
  // sequence.
  EXPECT_EQ(
      (json{{"path", image.path()}, {"kind", "image"}, {"dos_version", "6.22"}, {"drive", "C"}}),
      report["source"]);
  // A survey of a host folder does carry this member, as the next test shows; an image has no host
  // volume to describe.
  EXPECT_FALSE(report["volume"].contains("host"));
  EXPECT_EQ(image.FreeBytes(), report["volume"]["free_bytes"]);
  const std::map<std::string, std::string> paths = RealPaths(report);
  EXPECT_EQ(".", paths.at("C:\\"));
  EXPECT_EQ("Program Files", paths.at("C:\\PROGRA~1"));
  EXPECT_EQ("Program Files/Sub Dir", paths.at("C:\\PROGRA~1\\SUBDIR~1"));
  EXPECT_EQ("util", paths.at("C:\\UTIL"));
  EXPECT_EQ("UPPER", paths.at("C:\\UPPER"));
  // The root, the four named folders and the 36 from D10 to D45.
  EXPECT_EQ(41u, report["directories"].size());
  // The list runs depth first: the root at 0, PROGRA~1 at 1 and its child at 2, ahead of the other
  // folders of the root. The root has level 1, so this one has level 3.
  const json& sub = report["directories"][2];
  EXPECT_EQ("C:\\PROGRA~1\\SUBDIR~1", sub["dos_path"]);
  EXPECT_EQ(3, sub["level"]);
  EXPECT_EQ(2, sub["index"]);
  EXPECT_EQ(2, sub["files"]);
  // 7 bytes of "read me.txt" and 2048 of "notes.bak".
  EXPECT_EQ(2055, sub["bytes"]);
  EXPECT_EQ(1, report["totals"]["categories"]["BACKUP (.bak) FILES"]);
  EXPECT_EQ(false, report["walk_limit_reached"]);
  EXPECT_EQ(0, report["path_limit_passed_over"]);
  // The true figures beside the screen's: the bytes of the files themselves.
  const json& programs = report["directories"][1];
  // This folder holds no file of its own, so its own count is 0 while the subtree figures take in
  // the two files of the folder below it.
  EXPECT_EQ(2, programs["subtree_files"]);
  EXPECT_EQ(2055, programs["subtree_bytes"]);
  EXPECT_EQ(0, programs["files"]);
  // 54645 + 120 + 7 + 2048, the exact lengths of the four files and not the clusters they occupy.
  // The average below is 56820 / 4 = 14205.
  EXPECT_EQ(56820, report["directories"][0]["subtree_bytes"]);
  EXPECT_EQ(56820, report["totals"]["file_bytes"]);
  EXPECT_EQ(56820 / 4, report["totals"]["average_file_size"]);
  EXPECT_EQ(json::array(), report["errors"]);
  EXPECT_EQ(0, report["totals"]["read_errors"]);
}

// Checks that a reader of the report can get from a DOS alias back to the one host name it stands
// for, even where two names are nearly the same.
TEST(Report, AHostFolderMapsEveryAlias) {
  TempDir dir;
  const std::filesystem::path source = dir.Folder("source");
  // The names cover blanks, two that differ only in case, a letter of two UTF-8 bytes, a lone byte
  // that is not valid UTF-8, and a backslash followed by the text "xFF". The last two must stay
  // distinct once the report has escaped the byte.
  for (const char* name : {"Program Files/Common Files", "readme", "README", "caf\xC3\xA9",
                           "bad\xFF", "bad\\xFF", "My Documents", "util/bin"}) {
    dir.Folder(std::string("source/") + name);
  }
  dir.File("source/My Documents/letter.doc", 1500);
  ReportRun run = RunWithReport(dir, source.string());
  EXPECT_EQ(0, run.run.status) << run.run.error_output;
  ASSERT_FALSE(run.run.snapshots.empty());
  ExpectReportMatchesScreen(run.report, run.run.snapshots[0]);
  EXPECT_EQ("folder", run.report["source"]["kind"]);
  // The size of the host's disk differs between machines, so all that can be asked of it is to be
  // above zero.
  EXPECT_TRUE(run.report["volume"]["host"]["total_bytes"].get<uint64_t>() > 0);

  // Read by an independent reader: jq.
  std::string listed;
  // With -r jq prints the decoded strings, so what is compared is the value another parser sees.
  // In the expected text a C++ escape comes on top: four backslashes there are two in the report's
  // value, the escaped form of a single one in the name.
  ASSERT_EQ(0, RunCommand("jq -r '.directories[] | \"\\(.dos_path)=\\(.real_path)\"' " +
                              ShellQuote((dir.path() / "report.json").string()),
                          &listed));
  EXPECT_EQ(
      "C:\\=.\n"
      "C:\\MYDOCU~1=My Documents\n"
      "C:\\PROGRA~1=Program Files\n"
      "C:\\PROGRA~1\\COMMON~1=Program Files/Common Files\n"
      "C:\\README=README\n"
      "C:\\BAD_XF~1=bad\\\\xFF\n"  // a backslash and "xFF": not the byte
      "C:\\BAD_~1=bad\\xFF\n"
      "C:\\CAF_~1=caf\xC3\xA9\n"
      "C:\\README~1=readme\n"
      "C:\\UTIL=util\n"
      "C:\\UTIL\\BIN=util/bin\n",
      listed);

  // The same as a table for people.
  const std::filesystem::path text = dir.path() / "report.txt";
  // This run calls RunHeadless directly because RunWithReport would try to parse the table as
  // JSON.
  HeadlessRun table =
      RunHeadless({"--report", text.string(), "--report-format", "text", source.string()}, "q");
  EXPECT_EQ(0, table.status) << table.error_output;
  const std::string written = ReadFile(text);
  // Position 0 means that the heading is the very first thing in the file, with no line before it.
  EXPECT_EQ(0u, written.find("DOS PATH              REAL PATH                   FILES   BYTES  "
                             "SUBTREE FILES  SUBTREE BYTES\n"))
      << written;
  // The newline at each end pins the whole line, so a change of column width or of alignment fails
  // here.
  EXPECT_NE(std::string::npos,
            written.find("\nC:\\MYDOCU~1           My Documents                    1   1,500  "
                         "            1          1,500\n"))
      << written;
  // The same eleven directories that jq listed above, the root among them.
  EXPECT_NE(std::string::npos, written.find("\nDirectories:             11\n")) << written;
}

// Of the root and 300 folders, 271 entries make it into the report. The run still ends with status
// 0 and tells of the cut through the flag.
TEST(Report, ATreeLargerThanTheTableSetsTheWalkLimit) {
  TempDir dir;
  const std::filesystem::path source = dir.Folder("source");
  // Counting from 1000 gives every name four digits, so the order by name is also the order by
  // number.
  for (int i = 0; i < 300; ++i) dir.Folder("source/d" + std::to_string(1000 + i));
  ReportRun run = RunWithReport(dir, source.string());
  EXPECT_EQ(0, run.run.status) << run.run.error_output;
  ASSERT_FALSE(run.run.snapshots.empty());
  ExpectReportMatchesScreen(run.report, run.run.snapshots[0]);
  EXPECT_EQ(true, run.report["walk_limit_reached"]);
  EXPECT_EQ(271u, run.report["directories"].size());
  EXPECT_EQ(271, run.report["totals"]["directories"]);
  // The root is index 0 and d1000 index 1, so the last entry, index 270, is folder number 1000 +
  // 269.
  EXPECT_EQ("d1269", run.report["directories"][270]["real_path"]);
}

TEST(Report, ADeepTreeCountsWhatDosCannotReach) {
  TempDir dir;
  const std::filesystem::path source = dir.Folder("source");
  std::string chain = "source";
  // Builds a single chain, d100 down to d199, each folder inside the one before.
  for (int i = 0; i < 100; ++i) chain += "/d" + std::to_string(100 + i);
  dir.Folder(chain);
  ReportRun run = RunWithReport(dir, source.string());
  EXPECT_EQ(0, run.run.status) << run.run.error_output;
  // "D100\D101\..." reaches 12 names in 59 characters; the 13th would make 64, and is passed
  // over with all below it.
  EXPECT_EQ(13u, run.report["directories"].size());
  // Only the folder at which the walk stops is counted: the 13th name adds one, and the 87 below
  // it add nothing. The 13 directories listed are the root and the 12 names that fit.
  EXPECT_EQ(1, run.report["path_limit_passed_over"]);
  EXPECT_EQ(false, run.report["walk_limit_reached"]);
}

TEST(Report, ADirectoryOfMoreThanTenThousandFilesSetsTheFileLimit) {
  TempDir dir;
  const std::filesystem::path source = dir.Folder("source");
  const std::string many = ShellQuote(dir.Folder("source/many").string());
  // With -w the numbers are padded to equal width, 00001 to 10001, and xargs shares them out over
  // as many touch commands as the argument limit calls for.
  ASSERT_EQ(0, RunCommand("cd " + many + " && seq -w 1 10001 | xargs touch"));
  // Sparse files: more bytes than the table's mask shows, none of them on the disk.
  const std::string big = ShellQuote(dir.Folder("source/big").string());
  ASSERT_EQ(0, RunCommand("cd " + big + " && truncate -s 600M a.dat b.dat"));
  // These 36 folders bring the panels onto page 1, so that the totals are compared with the screen
  // as well.
  for (int i = 10; i < 46; ++i) dir.Folder("source/d" + std::to_string(i));

  ReportRun run = RunWithReport(dir, source.string());
  EXPECT_EQ(0, run.run.status) << run.run.error_output;
  ASSERT_FALSE(run.run.snapshots.empty());
  ExpectReportMatchesScreen(run.report, run.run.snapshots[0]);
  // Looked up by path, so that the checks do not depend on where the walk places the folders. A
  // path that is missing yields a null value, which fails the comparison and does not throw.
  std::map<std::string, json> by_path;
  for (const json& directory : run.report["directories"])
    by_path[directory["dos_path"]] = directory;
  // One file fewer than the 10001 on the disk: the count stops at the limit, and the flag is what
  // tells that it did.
  EXPECT_EQ(10000, by_path["C:\\MANY"]["files"]);
  EXPECT_EQ(true, by_path["C:\\MANY"]["file_limit_reached"]);
  // 1,258,291,200 still fits a 32-bit int, so the product of plain ints does not overflow.
  EXPECT_EQ(2 * 600 * 1024 * 1024, by_path["C:\\BIG"]["bytes"]);
  EXPECT_EQ(false, by_path["C:\\BIG"]["file_limit_reached"]);
  // 10000 counted in MANY and the two in BIG; the file beyond the limit is missing from the total
  // too.
  EXPECT_EQ(10002, run.report["totals"]["files"]);
}

// The status, standard error and report file of one run of the binary.
struct Ending {
  // A value that no case expects, so an Ending that was never filled in cannot pass for a run.
  int status = -1;
  std::string errors;
  bool report_written = false;
};

// `args` and `out` go into the shell command as they are, so the caller quotes any path in them.
// `report_written` looks at report.json in `dir` and nowhere else; a test that sends its report
// elsewhere has to check that place itself.
Ending RunBinary(const TempDir& dir, const std::string& args,
                 const std::string& out = "/dev/null") {
  const std::filesystem::path errors = dir.path() / "errors.txt";
  const std::filesystem::path file = dir.path() / "report.json";
  // The runs of one test share `dir`, and a report left by an earlier run would otherwise count as
  // written by this one. Removing a file that is not there is no error.
  std::filesystem::remove(file);
  Ending ending;
  ending.status = RunCommand(ShellQuote(DIRSURVEY_BINARY) + " --headless " + args +
                             " </dev/null >" + out + " 2>" + ShellQuote(errors.string()));
  ending.errors = ReadFile(errors);
  ending.report_written = std::filesystem::exists(file);
  return ending;
}

// The status alone does not tell whether there is a report: a used-up key script ends with 3 and
// writes one, while a refusal to run ends with 0 and writes none.
TEST(Report, OnlyARunThatEndsAsAUserEndsItWritesOne) {
  TempDir dir;
  const std::string source = ShellQuote(dir.Folder("source").string());
  const std::string report = ShellQuote((dir.path() / "report.json").string());
  // This folder is never created, so a report inside it has nowhere to go.
  const std::string missing = (dir.path() / "none").string();
  struct Case {
    std::string args;
    int status;
    bool written;
    std::string errors;
  } cases[] = {
      {"--keys q --report " + report, 0, true, ""},
      {"--report " + report, 0, true, ""},  // a report-only run: no key script
      {"--keys m --report " + report, 3, true, "dirsurvey: the key script is used up\n"},
      {"--keys q --adapter cga --report " + report, 0, false,
       "dirsurvey: no report written: the program refused to run\n"},
      {"--keys q --start-drive D --report " + report, 0, false,
       "dirsurvey: no report written: the program refused to run\n"},
      // Checked before the run: a report that could not be written.
      {"--keys q --report " + ShellQuote(missing + "/r.json"), 2, false,
       "dirsurvey: cannot write the report " + missing + "/r.json: no folder " + missing + "\n"},
  };
  for (const Case& c : cases) {
    Ending ending = RunBinary(dir, c.args + " " + source);
    EXPECT_EQ(c.status, ending.status) << c.args;
    EXPECT_EQ(c.written, ending.report_written) << c.args;
    // The whole text is compared, so an empty expectation means that the run said nothing at all.
    EXPECT_EQ(c.errors, ending.errors) << c.args;
  }
  // Into the folder that the run makes for its snapshots.
  const std::filesystem::path made = dir.path() / "made";
  // The folder does not exist yet when the run starts, as in the case of the missing folder above,
  // but here the run itself is going to make it, so the early check has to let it pass.
  Ending beside =
      RunBinary(dir, "--keys q --snapshots " + ShellQuote(made.string()) + " --report " +
                         ShellQuote((made / "r.json").string()) + " " + source);
  EXPECT_EQ(0, beside.status) << beside.errors;
  EXPECT_TRUE(std::filesystem::exists(made / "r.json"));
  // A report that cannot be written at the end: one line and status 2.
  Ending full = RunBinary(dir, "--keys q --report - " + source, "/dev/full");
  // The report goes to standard output, which is /dev/full here: that device fails every write
  // with ENOSPC. The failure shows only once the survey is over, yet the status is the same 2 as
  // for a report refused at the start.
  EXPECT_EQ(2, full.status);
  EXPECT_EQ("dirsurvey: cannot write the report to standard output: No space left on device\n",
            full.errors);
}

// A report that would replace what the run reads or writes is refused before the run: one
// line, status 2, nothing drawn, the image and the folders as they were.
TEST(Report, WhatTheRunReadsOrWritesIsRefusedBeforeTheRun) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  image.Copy("COMMAND.COM", 100);
  // The bytes are kept to be compared after all the cases have run, since a refusal that came too
  // late could already have emptied or replaced the file.
  const std::string before = ReadFile(image.path());
  // An archive that holds it, and a child disk over it as its backing file: files the run
  // reads that the command line names only in part, or not at all.
  const std::string at = ShellQuote(dir.path().string());
  // Leaves inner.img both inside held.zip and, converted, in base.qcow2, with child.qcow2 as an
  // overlay on that base. The child names its base by a relative path, which is resolved from the
  // child's own folder, so the two must stay together.
  ASSERT_EQ(0, RunCommand("cd " + at + " && cp " + ShellQuote(image.path()) +
                          " inner.img && zip -q held.zip inner.img && qemu-img convert -q -f raw"
                          " -O qcow2 inner.img base.qcow2 && qemu-img create -q -f qcow2 -b "
                          "base.qcow2 -F qcow2 child.qcow2"));
  const std::string archive = (dir.path() / "held.zip").string();
  const std::string base = (dir.path() / "base.qcow2").string();
  const std::string archive_before = ReadFile(archive);
  const std::string base_before = ReadFile(base);
  const std::string folder = dir.Folder("folder").string();
  // Only the name is set here. The folder must still be absent after every case, which shows that
  // the refusal comes before the run makes its output folder.
  const std::string snaps = (dir.path() / "snaps").string();
  const std::string q = " --keys q ";
  struct Case {
    // Here `args` holds the source as well, because it differs by case, and `error` is the message
    // without the program's name and the newline, which the loop adds.
    std::string args, error;
  } cases[] = {
      {q + "--report " + ShellQuote(image.path()) + " " + ShellQuote(image.path()),
       "cannot write the report " + image.path() + ": it is a source of the run"},
      {q + "--report " + ShellQuote(folder + "/r.json") + " " + ShellQuote(folder),
       "cannot write the report " + folder + "/r.json: it lies inside a source of the run"},
      {q + "--report " + ShellQuote(snaps) + " --snapshots " + ShellQuote(snaps) + " " +
           ShellQuote(folder),
       "cannot write the report " + snaps + ": the snapshots go to " + snaps},
      {q + "--report " + ShellQuote(image.path()) + " --d " + ShellQuote(image.path()) + " " +
           ShellQuote(folder),
       "cannot write the report " + image.path() + ": it is a source of the run"},
      {q + "--report " + ShellQuote(archive) + " " + ShellQuote(archive + ":inner.img"),
       "cannot write the report " + archive + ": it is a source of the run"},
      {q + "--report " + ShellQuote(base) + " " + ShellQuote((dir.path() / "child.qcow2").string()),
       "cannot write the report " + base + ": it is a source of the run"},
  };
  for (const Case& c : cases) {
    Ending ending = RunBinary(dir, c.args);
    EXPECT_EQ(2, ending.status) << c.args;
    EXPECT_EQ("dirsurvey: " + c.error + "\n", ending.errors) << c.args;
    EXPECT_FALSE(std::filesystem::exists(snaps)) << c.args;
  }
  EXPECT_EQ(before, ReadFile(image.path()));
  EXPECT_EQ(archive_before, ReadFile(archive));
  EXPECT_EQ(base_before, ReadFile(base));
}

// Into a pipe as the shell gives it: "--report >(command)".
TEST(Report, GoesStraightIntoAProcessSubstitution) {
  // Process substitution belongs to bash, so the command is passed to bash as one argument. The
  // paths are quoted once for bash and the whole once more for the outer shell.
  TempDir dir;
  const std::string source = dir.Folder("source").string();
  const std::string copy = (dir.path() / "copy.json").string();
  // The cat runs beside the program and may still be writing when the program ends. Waiting for it
  // makes the copy complete before it is read, and the status is saved first because the wait
  // would replace it.
  const int status =
      RunCommand("bash -c " +
                 ShellQuote(ShellQuote(DIRSURVEY_BINARY) +
                            " --headless --keys q --report >(cat > " + ShellQuote(copy) + ") " +
                            ShellQuote(source) + " 2>/dev/null; status=$?; wait $!; exit $status"));
  EXPECT_EQ(0, status);
  EXPECT_EQ("dirsurvey-report", json::parse(ReadFile(copy), nullptr, false).value("format", ""));
}

// An ending signal while the report is written leaves no temporary file behind: written as a
// file without a name, nothing is left; where the file system makes none, the signal waits
// until the report is in place.
TEST(Report, ASignalDuringItsWriteLeavesNothingBehind) {
  // `environment` is put in front of the command unquoted, so a setting needs its trailing blank.
  // `left` is the full content of the output folder afterwards.
  struct Case {
    std::string environment;
    std::vector<std::string> left;
    std::string errors;
  } cases[] = {
      {"", {}, "dirsurvey: no report written: the run was ended by a signal\n"},
      {"SIGNAL_ON_WRITE_NO_TMPFILE=1 ", {"report.json"}, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string source = dir.Folder("source").string();
    dir.File("source/AUTOEXEC.BAT", 10);
    // A folder of its own, apart from the source and the error file, so that whatever is listed in
    // it later came from the run.
    const std::filesystem::path out = dir.Folder("out");
    const std::string errors = (dir.path() / "errors.txt").string();
    // A preloaded library comes ahead of the AddressSanitizer runtime, which in a sanitized build
    // refuses to start unless it is first; the option turns that check off.
    const int status =
        RunCommand("LD_PRELOAD=" + ShellQuote(SIGNAL_ON_WRITE_SHIM) +
                   " SIGNAL_ON_WRITE_IN=" + ShellQuote(out.string()) + " " + c.environment +
                   "ASAN_OPTIONS=verify_asan_link_order=0 " + ShellQuote(DIRSURVEY_BINARY) +
                   " --headless --report " + ShellQuote((out / "report.json").string()) + " " +
                   ShellQuote(source) + " </dev/null >/dev/null 2>" + ShellQuote(errors));
    // The signal ends the run in both cases, 128 + 15 = 143, even where the report was completed
    // first.
    EXPECT_EQ(128 + SIGTERM, status) << c.environment;
    std::string said = ReadFile(errors);
    if (said.ends_with("Terminated\n")) said.resize(said.size() - 11);  // the shell's own word
    EXPECT_EQ(c.errors, said) << c.environment;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
      left.push_back(entry.path().filename().string());
    }
    // A directory iterator gives no fixed order, but no case expects more than one entry, so the
    // names need no sorting.
    EXPECT_EQ(c.left, left) << c.environment;
    if (!c.left.empty()) {
      // Being in place is not enough: the text has to parse, which a report cut off in the middle
      // would not.
      EXPECT_FALSE(json::parse(ReadFile(out / "report.json"), nullptr, false).is_discarded());
    }
  }
}

// A read that the host fails: the survey says it is incomplete and ends with status 1, and the
// report lists the failure beside the directory it cut short; no figure is smaller silently.
TEST(Report, AFailedHostReadMakesTheSurveyIncomplete) {
  TempDir dir;
  const std::string source = dir.Folder("source").string();
  // Three folders of 60 files, 180 in all; the checks at the end rest on these two numbers.
  for (int d = 0; d < 3; ++d) {
    for (int f = 0; f < 60; ++f) {
      dir.File("source/d" + std::to_string(d) + "/f" + std::to_string(f) + ".txt", 10);
    }
  }
  const std::string report = (dir.path() / "report.json").string();
  const std::string errors = (dir.path() / "errors.txt").string();
  // Asks the preloaded library to fail statx at call 100 with error 5. Leak detection is switched
  // off for this run, so that a leak report cannot change the status or the error text.
  const int status =
      RunCommand("LD_PRELOAD=" + ShellQuote(HOST_FAULTS_SHIM) +
                 " HOST_FAULT_CALL=statx HOST_FAULT_AT=100 HOST_FAULT_ERRNO=5"
                 " ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 " +
                 ShellQuote(DIRSURVEY_BINARY) + " --headless --report " + ShellQuote(report) + " " +
                 ShellQuote(source) + " </dev/null >/dev/null 2>" + ShellQuote(errors));
  EXPECT_EQ(1, status);
  EXPECT_EQ("dirsurvey: the survey is incomplete: 1 read error\n", ReadFile(errors));
  const json written = json::parse(ReadFile(report), nullptr, false);
  ASSERT_FALSE(written.is_discarded());
  ASSERT_EQ(1u, written["errors"].size());
  const json& error = written["errors"][0];
  EXPECT_EQ("statx", error["call"]);
  EXPECT_EQ(5, error["errno"]);
  EXPECT_EQ(std::strerror(5), error["message"]);
  // `directory` is an index into the list of directories. It is checked to be a number first, as
  // converting a null would throw.
  ASSERT_TRUE(error["directory"].is_number());
  const json& cut = written["directories"][error["directory"].get<size_t>()];
  EXPECT_EQ("data error", cut["error"]);
  EXPECT_EQ(1, cut["read_errors"]);
  // The failed path must begin with the directory's own path. The added slash makes it a whole
  // name: "d1/" matches "d1/f7.txt" but would not match "d10/f7.txt".
  EXPECT_EQ(0u, error["path"].get<std::string>().rfind(cut["real_path"].get<std::string>() + "/"))
      << error["path"];
  // Every directory that holds fewer than its 60 files says why.
  int64_t files = 0;
  for (const json& directory : written["directories"]) {
    files += directory["files"].get<int64_t>();
    // Level 2 is the three folders directly below the root, which itself holds no files.
    if (directory["level"] == 2 && directory["files"] != 60) {
      EXPECT_TRUE(directory["error"].is_string()) << directory["dos_path"];
    }
  }
  // The exact number is left open, because it depends on which folder was cut and how far its
  // reading had come.
  EXPECT_LT(files, 180);
  EXPECT_EQ(1, written["totals"]["read_errors"]);
}

// A FAT image whose reads fail one at a time, each run the next: every run that surveys either
// counts every file or ends with status 1 and lists the failed read.
TEST(Report, AFailedImageReadIsNeverSilent) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  // Six folders of three files make the 18 that a complete survey has to count.
  for (int d = 0; d < 6; ++d) {
    image.Mkdir("D" + std::to_string(d));
    image.CopyMany("D" + std::to_string(d), {"A.TXT", "B.TXT", "C.TXT"}, 700);
  }
  const std::string report = (dir.path() / "report.json").string();
  const std::string errors = (dir.path() / "errors.txt").string();
  int incomplete = 0;
  // Each round moves the failure one read further, so that it strikes different stages of the run
  // in turn, from mounting the image to walking its folders.
  for (int at = 1; at <= 40; ++at) {
    // A run that writes no report would otherwise be judged by the one from the round before.
    std::filesystem::remove(report);
    const int status = RunCommand("LD_PRELOAD=" + ShellQuote(HOST_FAULTS_SHIM) +
                                  " HOST_FAULT_CALL=pread HOST_FAULT_AT=" + std::to_string(at) +
                                  " HOST_FAULT_ERRNO=5 ASAN_OPTIONS=verify_asan_link_order=0 " +
                                  ShellQuote(DIRSURVEY_BINARY) + " --headless --report " +
                                  ShellQuote(report) + " " + ShellQuote(image.path()) +
                                  " </dev/null >/dev/null 2>" + ShellQuote(errors));
    if (status == 2) continue;  // the image could not be mounted: nothing surveyed
    const json written = json::parse(ReadFile(report), nullptr, false);
    ASSERT_FALSE(written.is_discarded()) << at << ": " << ReadFile(errors);
    // Status 0 is accepted only with the full count and an empty list of errors; a lower count
    // with this status would be the silent loss the test looks for.
    if (status == 0) {
      EXPECT_EQ(18, written["totals"]["files"]) << at;
      EXPECT_EQ(json::array(), written["errors"]) << at;
      continue;
    }
    ASSERT_EQ(1, status) << at << ": " << ReadFile(errors);
    ++incomplete;
    EXPECT_EQ("dirsurvey: the survey is incomplete: 1 read error\n", ReadFile(errors)) << at;
    ASSERT_EQ(1u, written["errors"].size()) << at;
    EXPECT_EQ("pread", written["errors"][0]["call"]) << at;
    EXPECT_EQ(5, written["errors"][0]["errno"]) << at;
  }
  // Without this the loop could pass with every run ending in 0 or 2, and the checks on an
  // incomplete survey would never have been made.
  EXPECT_GT(incomplete, 0);
}

// A directory that cannot be read (mode 000) is flagged and counted, the screen as it was.
TEST(Report, AnUnreadableDirectoryIsFlagged) {
  TempDir dir;
  const std::string source = dir.Folder("source").string();
  dir.File("source/locked/INSIDE.TXT", 5);
  dir.File("source/open/INSIDE.TXT", 5);
  chmod((dir.path() / "source/locked").c_str(), 0);
  const std::string out = dir.Folder("out").string();
  // As root, the run is made as nobody, for whom mode 000 means what it says.
  std::string as_user;
  // Root passes over the permission bits and would read the locked folder. The other user in turn
  // needs to get through the work folder and to create the report in `out`, hence the two wider
  // modes.
  if (geteuid() == 0) {
    chmod(dir.path().c_str(), 0755);
    chmod(out.c_str(), 0777);
    as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  }
  const std::string report = out + "/report.json";
  std::string errors;
  const int status =
      RunCommand(as_user + ShellQuote(DIRSURVEY_BINARY) + " --headless --report " +
                     ShellQuote(report) + " " + ShellQuote(source) + " </dev/null >/dev/null 2>&1",
                 &errors);
  // Done before the first ASSERT, which could leave the function with the folder still locked.
  chmod((dir.path() / "source/locked").c_str(), 0755);  // so that the folder can be removed
  EXPECT_EQ(1, status) << errors;
  const json written = json::parse(ReadFile(report), nullptr, false);
  ASSERT_FALSE(written.is_discarded()) << errors;
  std::map<std::string, json> by_path;
  for (const json& directory : written["directories"]) by_path[directory["dos_path"]] = directory;
  EXPECT_EQ("access denied", by_path["C:\\LOCKED"]["error"]);
  EXPECT_EQ(0, by_path["C:\\LOCKED"]["files"]);
  // The failure stays with the folder it happened in; its neighbour is surveyed as usual and has a
  // null error.
  EXPECT_TRUE(by_path["C:\\OPEN"]["error"].is_null());
  ASSERT_EQ(1u, written["errors"].size());
  // The path is relative to the source, like the real paths of the directories.
  EXPECT_EQ("locked", written["errors"][0]["path"]);
  EXPECT_EQ("openat", written["errors"][0]["call"]);
  EXPECT_EQ(EACCES, written["errors"][0]["errno"]);
}

// A run in the real terminal display, its standard error and status kept in `dir`.
std::string TerminalCommand(const TempDir& dir, const std::string& source) {
  // The exec keeps the process number, so the one written to `pid` is the program's own and a
  // signal sent to it does not stop at the shell. The status is printed once the program has
  // ended, and the sleep keeps the terminal open long enough for it to be read.
  const std::string at = ShellQuote(dir.path().string());
  return "cd " + at + " && sh -c 'echo $$ > pid; exec " + ShellQuote(DIRSURVEY_BINARY) +
         " --report report.json " + ShellQuote(source) + "' 2>errors.txt; echo status=$?; sleep 60";
}

TEST(Report, InTheTerminalQWritesItCtrlCAndSignalsDoNot) {
  // The statuses follow the shell's rule of 128 plus the signal number: 130 for SIGINT, 2, and 143
  // for SIGTERM, 15.
  struct Case {
    std::string keys;  // tmux keys, or "TERM" for the signal
    std::string status;
    bool written;
    std::string errors;
  } cases[] = {
      {"q", "status=0", true, ""},
      {"C-c", "status=130", false, "dirsurvey: no report written: the run was interrupted\n"},
      {"TERM", "status=143", false,
       "dirsurvey: no report written: the run was ended by a signal\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string source = dir.Folder("source").string();
    dir.File("source/AUTOEXEC.BAT", 10);
    Tmux tmux(TerminalCommand(dir, source));
    // Nothing is sent before the screen shows that the survey is done, so all three cases end the
    // program from the same state.
    std::string screen = tmux.WaitFor("(done)");
    ASSERT_NE(std::string::npos, screen.find("(done)")) << screen;
    if (c.keys == "TERM") {
      // The file is written before the program takes the shell's place, so it is complete by now.
      // The newline after the number does not disturb stoi.
      kill(std::stoi(ReadFile(dir.path() / "pid")), SIGTERM);
    } else {
      tmux.Keys(c.keys);
    }
    // This line appears after the program has ended, so the report and the error file are final
    // when they are looked at below.
    screen = tmux.WaitFor("status=");
    EXPECT_NE(std::string::npos, screen.find(c.status)) << c.keys << "\n" << screen;
    EXPECT_EQ(c.written, std::filesystem::exists(dir.path() / "report.json")) << c.keys;
    std::string errors = ReadFile(dir.path() / "errors.txt");
    // The shell's own word on a child that a signal ended.
    if (errors.ends_with("Terminated\n")) errors.resize(errors.size() - 11);
    EXPECT_EQ(c.errors, errors) << c.keys;
  }
}

}  // namespace
