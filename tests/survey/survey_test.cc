// The survey steps of a run on real volumes: the table, the counts, the categories and the
// labels of every directory.
#include "survey/survey.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <numeric>
#include <string>

#include "pc/drives/empty_floppy_drive.h"
#include "screen/number_text.h"
#include "support/fat_image.h"
#include "support/machine_with_c.h"
#include "support/memory_drive.h"
#include "support/temp_dir.h"
#include "survey/dir_tree.h"
#include "survey/find_file.h"
#include "survey/labels.h"

namespace survey {
namespace {

using testing_support::FatDrive;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HostDrive;
using testing_support::MachineWithC;
using testing_support::TempDir;

std::string Lines(int n) {
  return std::string(n, kHorizontalLine);
}
std::string Branch(int blanks) {
  return std::string(blanks, ' ') + "\xC0\xC4";
}

// A run's survey steps on a machine whose C: holds `drive`.
struct SurveyRun {
  explicit SurveyRun(std::unique_ptr<pc::Drive> drive)
      : pc(std::move(drive)), survey(pc.library(), state) {}

  void Collect() {
    survey.SetDriveTexts();
    survey.CollectDirectoryTree();
    survey.BuildTableTexts();
  }
  void All() {
    Collect();
    survey.ScanAllDirectories();
  }
  int32_t CategorySum() const {
    return std::accumulate(state.categoryCount.begin(), state.categoryCount.end(), 0);
  }
  int32_t Count(FileCategory category) const {
    return state.categoryCount[static_cast<std::size_t>(category)];
  }
  // The entry whose relativePath is `path`, or -1.
  int Entry(const std::string& path) const {
    for (int i = 0; i < state.entryCount; ++i) {
      if (state.relativePath[i] == path) return i;
    }
    return -1;
  }

  MachineWithC pc;
  RunState state;
  Survey survey;
};

TEST(SurveyTest, TheExampleTreeFromWalkToLabels) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  for (const char* path : {"DOS", "UTIL", "GAMES", "UTIL\\BIN", "UTIL\\SRC", "UTIL\\BIN\\OLD"}) {
    image.Mkdir(path);
  }
  image.Copy("COMMAND.COM", 100);
  image.Copy("AUTOEXEC.BAT", 20);
  image.Copy("README", 7);  // found after AUTOEXEC.BAT: still kMiscAssorted
  image.Copy("UTIL\\BIN\\TOOL.EXE", 2000);
  image.Copy("UTIL\\BIN\\OLD\\TOOL.BAK", 1500);
  image.Copy("UTIL\\SRC\\TOOL.BAS", 300);
  image.Copy("UTIL\\SRC\\TOOL.INC", 40);
  image.Copy("GAMES\\PIC.LBM", 5);
  SurveyRun run(FatDrive(image.path()));
  run.All();
  const RunState& s = run.state;

  ASSERT_EQ(7, s.entryCount);
  const std::string root("C:\\\0", 4);
  EXPECT_EQ(root + std::string(8, ' '),
            std::string(s.record[0].name.begin(), s.record[0].name.end()));
  EXPECT_EQ(1, s.record[0].level);
  EXPECT_EQ(0, s.record[0].attribute);

  const std::array<std::string, 7> paths = {
      root, "DOS", "UTIL", "UTIL\\BIN", "UTIL\\BIN\\OLD", "UTIL\\SRC", "GAMES"};
  const std::array<std::string, 7> files = {" 3", " 0", " 0", " 1", " 1", " 2", " 1"};
  const std::array<std::string, 7> bytes = {" 127", " 0", " 0", " 2000", " 1500", " 340", " 5"};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(paths[i], s.relativePath[i]) << i;
    EXPECT_EQ(files[i], s.filesText[i]) << i;
    EXPECT_EQ(bytes[i], s.bytesText[i]) << i;
  }
  EXPECT_EQ(std::string(" C:\\\0", 5) + Lines(17), s.label[0]);
  EXPECT_EQ('\0', s.label[0][4]);
  EXPECT_EQ("  DOS" + Lines(17), s.label[1]);
  EXPECT_EQ(Branch(5) + "BIN" + Lines(12), s.label[3]);
  EXPECT_EQ(Branch(9) + "OLD" + Lines(8), s.label[4]);
  EXPECT_EQ(Branch(5) + "SRC" + Lines(12), s.label[5]);
  EXPECT_EQ("  GAMES" + Lines(15), s.label[6]);
  EXPECT_EQ(8, s.totalFiles);
  EXPECT_EQ(s.totalFiles, run.CategorySum());
  EXPECT_EQ(3, run.Count(FileCategory::kBatchExecutable));
  EXPECT_EQ(1, run.Count(FileCategory::kMiscAssorted));
  EXPECT_EQ(1, run.Count(FileCategory::kBackupFiles));
  EXPECT_EQ(1, run.Count(FileCategory::kSourceCode));
  EXPECT_EQ(1, run.Count(FileCategory::kLibObjCode));
  EXPECT_EQ(1, run.Count(FileCategory::kArchiveFiles));
  // Entries past the last directory keep their initial contents.
  EXPECT_EQ(0, s.record[7].level);
  EXPECT_EQ("", s.label[7]);
  EXPECT_EQ("", s.nameLevel[7]);
}

TEST(SurveyTest, ADirectoryNameWithABlankInsideKeepsItsWholeName) {
  // FAT allows a blank inside a short name; such a directory is not its namesake MY.
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  image.Mkdir("MY");
  image.Mkdir("MYXDIR");
  image.Mkdir("MYXDIR\\SUB");
  image.Copy("MY\\A.TXT", 1);
  image.Copy("MYXDIR\\B.EXE", 10);
  image.Copy("MYXDIR\\SUB\\C.EXE", 5);
  const std::string bytes = image.Read(0, 1474560);
  const std::size_t entry = bytes.find("MYXDIR     ");
  ASSERT_NE(std::string::npos, entry);
  image.Patch(entry + 2, " ");
  SurveyRun run(FatDrive(image.path()));
  run.All();
  const int my = run.Entry("MY");
  const int blank = run.Entry("MY DIR");
  const int sub = run.Entry("MY DIR\\SUB");
  ASSERT_NE(-1, my);
  ASSERT_NE(-1, blank);
  ASSERT_NE(-1, sub);
  EXPECT_EQ(" 1", run.state.filesText[my]);
  EXPECT_EQ(" 10", run.state.bytesText[blank]);
  EXPECT_EQ(" 5", run.state.bytesText[sub]);
  EXPECT_EQ("  MY DIR" + Lines(14), run.state.label[blank]);
  EXPECT_EQ(Branch(5) + "SUB" + Lines(12), run.state.label[sub]);
  EXPECT_EQ(3, run.state.totalFiles);
}

TEST(SurveyTest, AnEmptyRootStillGetsItsRow) {
  TempDir dir;
  SurveyRun run(HostDrive(dir.path().string()));
  run.All();
  EXPECT_EQ(1, run.state.entryCount);
  EXPECT_EQ(" 0", run.state.filesText[0]);
  EXPECT_EQ(" 0", run.state.bytesText[0]);
  EXPECT_EQ(0, run.state.totalFiles);
  EXPECT_EQ(22u, run.state.label[0].size());
}

TEST(SurveyTest, AFailedWalkLeavesTheRootAlone) {
  // C: holds no disk: the walk fails, and the run goes on with the root as its one entry.
  SurveyRun run(std::make_unique<pc::EmptyFloppyDrive>());
  run.All();
  EXPECT_NE(0, run.state.errorCode);
  EXPECT_EQ(1, run.state.entryCount);
  EXPECT_EQ(std::string("C:\\\0", 4), run.state.relativePath[0]);
  EXPECT_EQ(" 0", run.state.filesText[0]);
  EXPECT_EQ(" 0", run.state.bytesText[0]);
  EXPECT_EQ(22u, run.state.label[0].size());
  EXPECT_EQ(0, run.pc.machine().dos().default_handler_prompts());
}

TEST(SurveyTest, CountsPlainFilesOnly) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  image.Mkdir("DATA");
  image.Copy("DATA\\A.TXT", 100);
  image.Copy("DATA\\B.TXT", 0);
  image.Copy("DATA\\HIDDEN.TXT", 50);
  image.Attrib("DATA\\HIDDEN.TXT", "+h");
  image.Copy("DATA\\SYSTEM.TXT", 60);
  image.Attrib("DATA\\SYSTEM.TXT", "+s");
  image.Mkdir("DATA\\SUB");
  image.Copy("DATA\\C.TXT", 2048);
  image.Attrib("DATA\\C.TXT", "+r -a");
  // The read-only file found last in the root is the search attribute of DATA's search.
  image.Copy("LAST.TXT", 1);
  image.Attrib("LAST.TXT", "+r");
  SurveyRun run(FatDrive(image.path()));
  run.All();
  const int data = run.Entry("DATA");
  ASSERT_NE(-1, data);
  EXPECT_EQ(" 3", run.state.filesText[data]);
  EXPECT_EQ(" 2148", run.state.bytesText[data]);
  EXPECT_EQ(" 0", run.state.filesText[run.Entry("DATA\\SUB")]);
  EXPECT_EQ(4, run.state.totalFiles);
  EXPECT_EQ(4, run.Count(FileCategory::kTextDocAscii));
}

TEST(SurveyTest, SeesAtMostTenThousandFilesOfADirectory) {
  TempDir dir;
  for (const auto& [folder, files] : {std::pair{"ten", 10000}, std::pair{"more", 10001}}) {
    const std::filesystem::path path = dir.Folder(folder);
    for (int i = 0; i < files; ++i) std::ofstream(path / ("f" + std::to_string(i) + ".txt")) << 'x';
  }
  SurveyRun run(HostDrive(dir.path().string()));
  run.All();
  for (const char* path : {"TEN", "MORE"}) {
    const int entry = run.Entry(path);
    ASSERT_NE(-1, entry) << path;
    EXPECT_EQ(" 10000", run.state.filesText[entry]) << path;
    EXPECT_EQ(" 10000", run.state.bytesText[entry]) << path;
    // Only the directory with a file beyond the limit says it met it.
    EXPECT_EQ(std::string(path) == "MORE", run.state.fileLimitReached[entry]) << path;
  }
  EXPECT_FALSE(run.state.fileLimitReached[0]);
  EXPECT_FALSE(run.state.walkLimitReached);
  EXPECT_EQ(20000, run.state.totalFiles);
  EXPECT_EQ(20000, run.Count(FileCategory::kTextDocAscii));
}

TEST(SurveyTest, DeepDirectoriesCountTheirOwnFiles) {
  TempDir dir;
  dir.File("ROOT.TXT", 10);
  dir.File("a/b/c/deep/ONE.EXE", 1000);
  dir.File("a/b/c/deep/TWO.EXE", 24);
  dir.File("a/b/c/deep/e/f/SIX.BAS", 6);
  SurveyRun run(HostDrive(dir.path().string()));
  run.All();
  const RunState& s = run.state;
  const int deep = run.Entry("A\\B\\C\\DEEP");
  ASSERT_NE(-1, deep);
  EXPECT_EQ(5, s.record[deep].level);
  EXPECT_EQ(" 2", s.filesText[deep]);
  EXPECT_EQ(" 1024", s.bytesText[deep]);
  EXPECT_EQ(Branch(9) + "DEEP" + Lines(7), s.label[deep]);
  const int six = run.Entry("A\\B\\C\\DEEP\\E\\F");
  ASSERT_NE(-1, six);
  EXPECT_EQ(" 1", s.filesText[six]);
  EXPECT_EQ(Branch(9) + "F" + Lines(10), s.label[six]);
  EXPECT_EQ(" 1", s.filesText[0]);  // the root's file is counted once
  EXPECT_EQ(4, s.totalFiles);
}

TEST(SurveyTest, HugeTreesFillTheTableAndStop) {
  TempDir wide;
  for (int i = 0; i < 300; ++i) wide.File("d" + std::to_string(1000 + i) + "/F.TXT", 3);
  SurveyRun many(HostDrive(wide.path().string()));
  many.All();
  EXPECT_EQ(static_cast<int16_t>(kTableSize), many.state.entryCount);
  EXPECT_EQ(270, many.state.totalFiles);
  EXPECT_EQ(" 1", many.state.filesText[kTableSize - 1]);
  EXPECT_TRUE(many.state.walkLimitReached);

  // A tree that fills the table exactly meets no limit.
  TempDir full;
  for (int i = 0; i < kMaxRecords; ++i) full.Folder("d" + std::to_string(1000 + i));
  SurveyRun exact(HostDrive(full.path().string()));
  exact.Collect();
  EXPECT_EQ(static_cast<int16_t>(kTableSize), exact.state.entryCount);
  EXPECT_FALSE(exact.state.walkLimitReached);

  TempDir tall;
  std::string chain = "x";
  for (int i = 1; i < 70; ++i) chain += "/x";
  tall.File(chain + "/F.TXT", 1);
  tall.File("x/x/x/x/x/G.TXT", 1);
  SurveyRun deep(HostDrive(tall.path().string()));
  deep.All();
  EXPECT_EQ(1, deep.state.pathLimitPassedOver);  // the first directory beyond DOS's reach
  // The chain is taken as far as DOS reaches it; F.TXT lies deeper.
  EXPECT_GT(deep.state.entryCount, 20);
  EXPECT_LE(deep.state.entryCount, kMaxLevel);
  EXPECT_EQ(1, deep.state.totalFiles);
  EXPECT_EQ(" 1", deep.state.filesText[5]);  // G.TXT, at level 6
  for (int i = 1; i < deep.state.entryCount; ++i) {
    EXPECT_EQ(22u, deep.state.label[i].size());
  }
}

// What the host is handed beside the screen: the directories passed over for their path's
// length (and not those passed over for a name DOS refuses), and the error that cut a
// directory's listing short.
TEST(SurveyTest, WhatThePassedOverAndTheCutShortAreForTheHost) {
  auto drive = std::make_unique<testing_support::MemoryDrive>();
  // Seven names of eight characters: a path of 62 characters.
  std::string chain = "ABCDEFGH";
  drive->AddDirectory(chain);
  for (int level = 3; level <= 8; ++level) drive->AddDirectory(chain += "\\ABCDEFGH");
  drive->AddDirectory(chain + "\\LAST");               // 67 characters
  drive->AddDirectory(chain + "\\X");                  // 64: one too many
  drive->AddDirectory(chain.substr(0, 53) + "\\XYZ");  // 57: within reach
  drive->AddDirectory("BAD+NAME");                     // not a name DOS takes
  drive->AddDirectory("FAILING");
  drive->AddFile("FAILING\\LOST.TXT", 5);
  drive->FailDirectory("FAILING", pc::DriveStatus::Critical(pc::critical_error::kDataError));
  drive->AddDirectory("EMPTY");
  drive->AddFile("FULL.TXT", 7);
  SurveyRun run(std::move(drive));
  run.All();
  EXPECT_EQ(2, run.state.pathLimitPassedOver);
  EXPECT_NE(-1, run.Entry(chain.substr(0, 53) + "\\XYZ"));
  EXPECT_EQ(4, run.state.scanError[run.Entry("FAILING")]);  // the critical "data error"
  EXPECT_EQ(0, run.state.fileCount[run.Entry("FAILING")]);
  EXPECT_EQ(0, run.state.scanError[run.Entry("EMPTY")]);
  EXPECT_EQ(0, run.state.scanError[0]);
  EXPECT_EQ(1, run.state.fileCount[0]);
  EXPECT_EQ(7, run.state.byteCount[0]);
  // The scan held the critical-error trap across its listings and put the vector back.
  EXPECT_EQ(pc::kDefaultCriticalHandler, run.pc.machine().Vector(0x24)) << "trap left in place";
}

// The work buffers after a directory's scan are what its finds, made one by one through
// FindFile, leave in them: the last file's attribute (the next directory's search attribute),
// time, date, size and name field with what followed a longer name's NUL.
TEST(SurveyTest, AScanLeavesTheBuffersAsItsFindsOneByOneLeaveThem) {
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  image.Mkdir("SUB");
  image.Copy("LONGNAME.TXT", 10);
  image.Copy("A.B", 3);
  image.Copy("SUB\\X.EXE", 5);
  auto memory = std::make_unique<testing_support::MemoryDrive>();
  memory->AddDirectory("SUB");
  memory->AddFile("LONGNAME.TXT", 10, pc::attr::kArchive, 0x6B5E, 0x5A21);
  // The root's last file: its attribute is the search attribute of SUB's listing, which
  // admits no system file.
  memory->AddFile("A.B", 3, pc::attr::kReadOnly, 0x1234, 0x3C5F);
  memory->AddFile("SUB\\X.EXE", 5, pc::attr::kArchive, 0x0021, 0x0101);
  memory->AddFile("SUB\\S.SYS", 7, pc::attr::kSystem, 0xBF7D, 0xFF9F);
  std::vector<std::unique_ptr<pc::Drive>> drives;
  drives.push_back(FatDrive(image.path()));
  drives.push_back(std::move(memory));
  for (std::unique_ptr<pc::Drive>& drive : drives) {
    SurveyRun run(std::move(drive));
    run.Collect();
    RunState& s = run.state;
    ASSERT_EQ(2, s.entryCount);
    for (int16_t i = 0; i < s.entryCount; ++i) {
      int16_t attribute = s.attribute;
      std::string time_text = s.timeText, date_text = s.dateText, file_name = s.fileName;
      uint32_t size = s.size;
      run.survey.ScanDirectory(i);
      int16_t op = find_op::kFindFirst;
      int16_t error_code = 0;
      int files = 0;
      for (;;) {
        FindFile(run.pc.library(), attribute, time_text, date_text, size, s.pattern, file_name, op,
                 error_code);
        if (error_code != 0) break;
        ++files;
        op = find_op::kFindNext;
      }
      EXPECT_EQ(files, s.fileCount[i]) << i;
      EXPECT_EQ(attribute, s.attribute) << i;
      EXPECT_EQ(time_text, s.timeText) << i;
      EXPECT_EQ(date_text, s.dateText) << i;
      EXPECT_EQ(size, s.size) << i;
      EXPECT_EQ(file_name, s.fileName) << i;
      EXPECT_EQ(error_code, s.errorCode) << i;
    }
    EXPECT_EQ(3, s.totalFiles);
  }
}

// Per directory: files, bytes, and the files of each category.
using Figures = std::map<std::string, std::string>;

Figures Survey(SurveyRun& run) {
  run.Collect();
  Figures figures;
  for (int16_t i = 0; i < run.state.entryCount; ++i) {
    const auto before = run.state.categoryCount;
    run.survey.ScanDirectory(i);
    std::string text = run.state.filesText[i] + run.state.bytesText[i] + " |";
    // The host's numbers are the texts' own.
    EXPECT_EQ(run.state.filesText[i], screen::NumberText(run.state.fileCount[i]));
    EXPECT_EQ(run.state.bytesText[i], screen::NumberText(run.state.byteCount[i]));
    EXPECT_EQ(0, run.state.scanError[i]);
    for (std::size_t c = 0; c < kCategoryCount; ++c) {
      text += " " + std::to_string(run.state.categoryCount[c] - before[c]);
    }
    figures[run.state.relativePath[i]] = text;
  }
  return figures;
}

TEST(SurveyTest, AHostFolderAndAFatImageOfOneTreeGiveTheSameFigures) {
  struct File {
    const char* path;
    std::size_t size;
  };
  const File files[] = {
      {"COMMAND.COM", 54645},      {"CONFIG.SYS", 120},       {"DOS/FORMAT.COM", 22717},
      {"DOS/README.TXT", 900},     {"DOS/HELP.HLP", 0},       {"UTIL/PKZIP.EXE", 42166},
      {"UTIL/OLD.ZIP", 3000},      {"UTIL/BIN/X.OBJ", 77},    {"UTIL/BIN/OLD/X.BAK", 5},
      {"UTIL/SRC/MAIN.BAS", 1234}, {"UTIL/SRC/MAIN.INC", 56}, {"GAMES/LOGO.PCX", 8000},
      {"GAMES/SHEET.WK1", 640},    {"GAMES/NOTES", 3},
  };
  TempDir host;
  TempDir images;
  FatImage image = FatImage::Make(images.path().string(), FatKind::kFat16);
  for (const char* folder : {"DOS", "GAMES", "UTIL", "UTIL/BIN", "UTIL/BIN/OLD", "UTIL/SRC"}) {
    host.Folder(folder);
    image.Mkdir(folder);
  }
  for (const File& file : files) {
    host.File(file.path, file.size);
    image.Copy(file.path, file.size);
  }
  SurveyRun on_host(HostDrive(host.path().string()));
  SurveyRun on_image(FatDrive(image.path()));
  const Figures host_figures = Survey(on_host);
  EXPECT_EQ(7u, host_figures.size());
  EXPECT_EQ(host_figures, Survey(on_image));
  EXPECT_EQ(14, on_host.state.totalFiles);
  EXPECT_EQ(on_host.state.categoryCount, on_image.state.categoryCount);
}

}  // namespace
}  // namespace survey
