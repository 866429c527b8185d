// Every disk format end to end: images made by the real tools from one FAT image show the raw
// image's screens cell for cell and its report; a CD-ROM image shows its own tree as a network
// drive; damaged containers end in one line and status 2 with nothing left behind.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/disk_formats.h"
#include "support/fat_image.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::HeadlessRun;
using testing_support::ImageFormat;
using testing_support::ReadFile;
using testing_support::RunCommand;
using testing_support::RunHeadless;
using testing_support::ShellQuote;
using testing_support::TempDir;

// The tree every image holds: long names, a deeper directory, files of a few categories.
void Fill(FatImage& image) {
  image.Mkdir("Long Directory");
  image.Mkdir("Long Directory/deeper");
  image.Mkdir("DOS");
  image.Copy("DOS/COMMAND.COM", 54645);
  image.Copy("AUTOEXEC.BAT", 120);
  image.Copy("Long Directory/read me first.txt", 3000);
  image.Copy("Long Directory/deeper/DATA.DBF", 70000);
}

// A headless run with --report; the report it wrote (null when none).
struct SurveyRun {
  HeadlessRun run;
  json report;
};

SurveyRun Survey(const TempDir& dir, const std::string& source, const std::string& keys = "mq") {
  const fs::path file = dir.path() / "report.json";
  fs::remove(file);
  SurveyRun result{RunHeadless({"--report", file.string(), source}, keys), json()};
  result.report = json::parse(ReadFile(file), nullptr, false);
  return result;
}

void ExpectSameScreens(const HeadlessRun& expected, const HeadlessRun& actual) {
  ASSERT_EQ(expected.snapshots.size(), actual.snapshots.size()) << actual.error_output;
  for (size_t s = 0; s < expected.snapshots.size(); ++s) {
    EXPECT_EQ(expected.snapshots[s].rows, actual.snapshots[s].rows) << "snapshot " << s;
    EXPECT_EQ(expected.snapshots[s].attributes, actual.snapshots[s].attributes) << "snapshot " << s;
  }
}

// Every FAT container shows exactly the screens of the raw image it was made of, and reports
// the same directories with their long names, under its own source kind.
TEST(DiskFormats, EveryContainerShowsTheRawImage) {
  TempDir dir;
  const std::string hard = (dir.path() / "hard").string(),
                    floppy = (dir.path() / "floppy").string();
  fs::create_directories(hard);
  fs::create_directories(floppy);
  FatImage hard_image = FatImage::Make(hard, FatKind::kFat16);
  Fill(hard_image);
  const std::string older = (dir.path() / "older.img").string();
  fs::copy_file(hard_image.path(), older);
  hard_image.Copy("Long Directory/added later.txt", 5000);
  FatImage floppy_image = FatImage::Make(floppy, FatKind::kFloppy12);
  Fill(floppy_image);

  const SurveyRun hard_raw = Survey(dir, hard_image.path()),
                  floppy_raw = Survey(dir, floppy_image.path());
  ASSERT_EQ(0, hard_raw.run.status) << hard_raw.run.error_output;
  ASSERT_EQ("image", hard_raw.report["source"]["kind"]);
  for (const ImageFormat& format : testing_support::ImageFormats()) {
    SCOPED_TRACE(format.name);
    const std::string out = (dir.path() / format.name).string();
    fs::create_directories(out);
    const std::string made =
        MakeImage(format.floppy ? floppy_image.path() : hard_image.path(), older, format, out);
    if (made.empty()) continue;
    const SurveyRun raw = format.floppy ? floppy_raw : hard_raw;
    const SurveyRun run = Survey(dir, made);
    EXPECT_EQ(0, run.run.status) << run.run.error_output;
    ExpectSameScreens(raw.run, run.run);
    ASSERT_FALSE(run.report.is_discarded());
    EXPECT_EQ(format.kind, run.report["source"]["kind"]);
    EXPECT_EQ(raw.report["directories"], run.report["directories"]);
  }
}

// A CD-ROM image made by xorriso with Joliet and Rock Ridge shows its own tree: ISO names as
// 8.3 names and aliases, the real names in the report, a network drive with no free space; a
// hybrid image is a CD-ROM, though a FAT partition stands in its partition table.
TEST(DiskFormats, CdRomImageShowsItsOwnTreeAsANetworkDrive) {
  TempDir dir;
  dir.File("tree/README.TXT", 100);
  dir.File("tree/Some Long Directory/a file with spaces.text", 2000);
  dir.File("tree/Some Long Directory/deeper/lower.c", 30);
  dir.File("tree/verylongfilename_number_one.txt", 4);
  dir.File("tree/verylongfilename_number_two.txt", 5);
  dir.Folder("tree/emptydir");
  // The last: a hybrid image, its volume behind an MBR that also holds a FAT partition.
  const std::string fat = (dir.path() / "efi.img").string();
  ASSERT_EQ(0, RunCommand("truncate -s 1474560 " + ShellQuote(fat) + " && mkfs.fat -F 12 " +
                          ShellQuote(fat) + " >/dev/null"));
  for (const std::string& options :
       std::vector<std::string>{"-J -R -iso-level 3", "-J -iso-level 2", "-R",
                                "-J -R -iso-level 3 -append_partition 2 0x0c " + fat}) {
    SCOPED_TRACE(options);
    const fs::path iso = dir.path() / "cd.iso";
    fs::remove(iso);
    ASSERT_EQ(0, RunCommand("xorriso -as mkisofs -quiet -V SAMPLE_CD " + options + " -o " +
                            ShellQuote(iso.string()) + " " +
                            ShellQuote((dir.path() / "tree").string()) + " 2>/dev/null"));
    const SurveyRun run = Survey(dir, iso.string(), "q");
    ASSERT_EQ(0, run.run.status) << run.run.error_output;
    EXPECT_EQ("iso", run.report["source"]["kind"]);
    EXPECT_EQ(0, run.report["volume"]["free_bytes"]);
    std::vector<std::string> paths;
    for (const json& d : run.report["directories"]) {
      paths.push_back(d["dos_path"].get<std::string>() + " " + d["real_path"].get<std::string>() +
                      " " + std::to_string(d["files"].get<int>()) + " " +
                      std::to_string(d["bytes"].get<int>()));
    }
    const bool long_names = options.find("iso-level") != std::string::npos;
    const std::string some = long_names ? "SOME_L~1" : "SOME_LON";
    EXPECT_EQ((std::vector<std::string>{
                  "C:\\ . 3 109",
                  "C:\\EMPTYDIR emptydir 0 0",
                  "C:\\" + some + " Some Long Directory 1 2000",
                  "C:\\" + some + "\\DEEPER Some Long Directory/deeper 1 30",
              }),
              paths);
  }
  // A listing of more than a page shows the panels: the drive line is the network drive's.
  for (int i = 0; i < 50; ++i) dir.Folder("many/d" + std::to_string(i));
  const fs::path many = dir.path() / "many.iso";
  ASSERT_EQ(0, RunCommand("xorriso -as mkisofs -quiet -o " + ShellQuote(many.string()) + " " +
                          ShellQuote((dir.path() / "many").string()) + " 2>/dev/null"));
  const SurveyRun run = Survey(dir, many.string(), "q");
  ASSERT_FALSE(run.run.snapshots.empty()) << run.run.error_output;
  std::string screen;
  for (const std::u32string& row : run.run.snapshots.front().rows) {
    screen += testing_support::ToUtf8(row) + "\n";
  }
  EXPECT_NE(std::string::npos, screen.find("TYPE: REMOTE, NETWORK DRIVE")) << screen;
}

// What the source's folder and the temporary folder hold: nothing may be added to either.
std::vector<std::string> Contents(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Inverts the byte at `offset` of `file`.
void InvertByte(const fs::path& file, std::uintmax_t offset) {
  std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
  const auto at = static_cast<std::streamoff>(offset);
  char byte = 0;
  stream.seekg(at);
  stream.get(byte);
  stream.seekp(at);
  stream.put(static_cast<char>(~byte));
  ASSERT_TRUE(stream.good()) << file;
}

// A source that cannot be used ends before anything runs: one line on standard error naming
// what it is and why, status 2, no snapshot or report, nothing left in the temporary folder
// (here one of the test's own) even when the image spilled into it.
TEST(DiskFormats, UnusableSourcesEndInOneLineAndLeaveNothing) {
  TempDir dir, temporary;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  Fill(image);
  const std::string raw = image.path(), d = dir.path().string();
  auto sh = [&](const std::string& command) {
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(d) + " && { " + command + "; } >/dev/null 2>&1"))
        << command;
  };
  sh("qemu-img convert -O qcow2 fat16.img base.qcow2 && qemu-img create -q -f qcow2 -b "
     "base.qcow2 -F qcow2 child.qcow2 && mkdir lone && mv child.qcow2 lone/ && cd lone && "
     "qemu-img create -q -f qcow2 -b ../base.qcow2 -F qcow2 up.qcow2");
  // A differencing VHD without its parent, and beside a base.vhd of another disk.
  ASSERT_FALSE(testing_support::MakeImage(raw, raw, {"vhd-child", "vhd"}, d).empty());
  sh("mv disk.vhd-child lone/child.vhd && mkdir strange && cp lone/child.vhd strange/ && "
     "qemu-img convert -O vpc fat16.img strange/base.vhd");
  sh("qemu-img convert -O vpc fat16.img dynamic.vhd && head -c 300000 dynamic.vhd > cut.vhd");
  sh("cp dynamic.vhd flipped.vhd && printf '\\377\\377\\377\\377\\377\\377\\377\\377' | "
     "dd of=flipped.vhd bs=1 seek=1536 conv=notrunc");
  sh("qemu-img convert -O vmdk fat16.img whole.vmdk && head -c 70000 whole.vmdk > cut.vmdk");
  sh("qemu-img convert -O qcow2 fat16.img whole.qcow2 && head -c 200000 whole.qcow2 > cut.qcow2");
  sh("cp whole.qcow2 flipped.qcow2 && printf '\\377\\377\\377\\377' | "
     "dd of=flipped.qcow2 bs=1 seek=40 conv=notrunc");
  sh("gzip -c fat16.img > whole.gz && head -c 20000 whole.gz > cut.gz");
  sh("cp whole.gz flipped.gz && cp whole.gz crc.gz && cp whole.gz header.gz && "
     "printf '\\377' | dd of=header.gz bs=1 seek=3 conv=notrunc");
  // Bytes inverted rather than overwritten, since an image made anew may hold any value there:
  // two of the compressed data, and one of the stored CRC-32, which then never matches.
  InvertByte(dir.path() / "flipped.gz", 3000);
  InvertByte(dir.path() / "flipped.gz", 3001);
  InvertByte(dir.path() / "crc.gz", fs::file_size(dir.path() / "crc.gz") - 7);
  sh("zip -q -P secret locked.zip fat16.img && 7z a -bd -bso0 -psecret locked.7z fat16.img");
  sh("cp fat16.img other.img && zip -q two.zip fat16.img other.img");
  sh("truncate -s 1474560 floppy.img && mkfs.fat -F 12 floppy.img && dsktrans -itype raw "
     "-otype imd floppy.img disk.imd && head -c 4000 disk.imd > cut.imd");
  sh("xorriso -as mkisofs -quiet -o cd.iso " + ShellQuote(d + "/lone") +
     " && head -c 40000 cd.iso > cut.iso");
  // 80 MiB that compress to almost nothing: past the memory budget, into a temporary file.
  sh("head -c 83886080 /dev/zero | tr '\\0' 'x' > bomb && zip -q -m bomb.zip bomb");
  sh("printf 'just some notes\\n' > notes.txt && : > empty.img");
  sh("qemu-img create -q -f qcow2 -o encrypt.format=aes,encrypt.key-secret=s --object "
     "secret,id=s,data=abc locked.qcow2 10M");

  struct Case {
    std::string source;
    std::string says;
  } cases[] = {
      {"lone/child.qcow2", "parent base.qcow2 is not beside it"},
      {"lone/up.qcow2", "parent base.qcow2 is not beside it"},
      {"lone/child.vhd", "parent base.vhd is not beside it"},
      {"strange/child.vhd", "parent base.vhd is another disk than the one it was made over"},
      {"cut.vhd", "VHD image is damaged"},
      {"flipped.vhd", "vhd"},
      {"cut.vmdk", "VMDK image is damaged"},
      {"cut.qcow2", "qcow2 image is damaged"},
      {"flipped.qcow2", "qcow2 image is damaged"},
      {"cut.gz", "gzip stream is truncated or damaged"},
      {"flipped.gz", "gzip stream is "},
      {"crc.gz", "gzip stream is damaged: incorrect data check"},
      {"header.gz", "gzip cannot be read: its header is damaged"},
      {"locked.zip", "zip archive member fat16.img is encrypted"},
      {"locked.7z", "7z archive member fat16.img is encrypted"},
      {"two.zip", "holds 2 disk images: fat16.img, other.img; choose one as ARCHIVE:NAME"},
      {"two.zip:missing.img", "holds no member missing.img (it holds fat16.img, other.img)"},
      {"cut.imd", "imd floppy image cannot be used"},
      {"cut.iso", "ISO 9660 volume cannot be read: it is truncated"},
      {"bomb.zip", "zip archive holds no disk image (it holds bomb)"},
      {"bomb.zip:bomb", "bomb: text, not a disk image"},
      {"notes.txt", "text, not a disk image"},
      {"empty.img", "an empty file, not a disk image"},
      {"locked.qcow2", "encrypted"},
  };
  const fs::path snapshots = dir.path() / "snaps";
  setenv("TMPDIR", temporary.path().c_str(), 1);
  const std::vector<std::string> before = Contents(dir.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const fs::path report = dir.path() / "out.json";
    HeadlessRun run = RunHeadless({"--report", report.string(), d + "/" + c.source}, "q");
    EXPECT_EQ(2, run.status);
    EXPECT_NE(std::string::npos, run.error_output.find(c.says)) << run.error_output;
    EXPECT_EQ(1, std::count(run.error_output.begin(), run.error_output.end(), '\n'))
        << run.error_output;
    EXPECT_TRUE(run.snapshots.empty());
    EXPECT_FALSE(fs::exists(report));
    EXPECT_TRUE(Contents(temporary.path()).empty());
  }
  // Past the memory budget the bomb goes on into the temporary file; where that cannot grow
  // (here past the file size limit, above the budget) it is one line, and the file goes too.
  std::string output;
  EXPECT_EQ(2, RunCommand("prlimit --fsize=72000000 " + ShellQuote(DIRSURVEY_BINARY) +
                              " --headless --keys q " + ShellQuote(d + "/bomb.zip:bomb") + " 2>&1",
                          &output));
  EXPECT_NE(std::string::npos, output.find("member bomb: cannot hold the expanded image in " +
                                           temporary.path().string() + ": File too large"))
      << output;
  EXPECT_TRUE(Contents(temporary.path()).empty());
  EXPECT_EQ(before, Contents(dir.path()));
  // The chosen member of two mounts.
  HeadlessRun chosen = RunHeadless({d + "/two.zip:other.img"}, "q");
  EXPECT_EQ(0, chosen.status) << chosen.error_output;
  unsetenv("TMPDIR");
}

// The libraries that only some runs need are loaded only by those: a raw image's run opens no
// format library, nor libpng and zlib without pictures. A machine without them refuses the
// formats that need them in one line that names the Debian package to install, and still runs
// every other source.
TEST(DiskFormats, FormatLibrariesAreLoadedOnlyWhenNeeded) {
  TempDir dir, nothing;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  const std::string d = dir.path().string();
  ASSERT_EQ(0,
            RunCommand("cd " + ShellQuote(d) +
                       " && qemu-img convert -O qcow2 fat12.img disk.qcow2 && gzip -k fat12.img"));
  // The shared objects a run opens, as the dynamic loader reports them.
  auto opened = [&](const std::string& source) {
    std::string output;
    RunCommand("LD_DEBUG=files " + ShellQuote(DIRSURVEY_BINARY) + " --headless --keys q " +
                   ShellQuote(d + "/" + source) + " 2>&1 >/dev/null",
               &output);
    return output;
  };
  const std::string raw = opened("fat12.img"), qcow = opened("disk.qcow2");
  for (const char* library :
       {"libarchive", "libvhdi", "libvmdk", "libqcow", "libdsk", "libpng", "libz."}) {
    EXPECT_EQ(std::string::npos, raw.find(library)) << library;
  }
  EXPECT_NE(std::string::npos, qcow.find("libqcow.so.1"));
  EXPECT_EQ(std::string::npos, qcow.find("libarchive"));

  setenv("DIRSURVEY_LIBRARY_FOLDER", nothing.path().c_str(), 1);
  for (const auto& [source, package] :
       {std::pair{"disk.qcow2", "(Debian package libqcow1)"},
        std::pair{"fat12.img.gz", "(Debian package libarchive13)"}}) {
    HeadlessRun run = RunHeadless({d + "/" + source}, "q");
    EXPECT_EQ(2, run.status) << source;
    EXPECT_NE(std::string::npos, run.error_output.find(package)) << run.error_output;
    EXPECT_EQ(1, std::count(run.error_output.begin(), run.error_output.end(), '\n'))
        << run.error_output;
  }
  EXPECT_EQ(0, RunHeadless({d + "/fat12.img"}, "q").status);
  unsetenv("DIRSURVEY_LIBRARY_FOLDER");
}

// A collection surveyed as independent runs with GNU parallel: 50 images, each with its report.
TEST(DiskFormats, ParallelSurveysACollection) {
  if (RunCommand("command -v parallel >/dev/null") != 0) GTEST_SKIP() << "GNU parallel is missing";
  TempDir dir;
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFloppy12);
  const std::string d = dir.path().string();
  std::string make = "cd " + ShellQuote(d) + " && mkdir disks reports";
  for (int i = 0; i < 50; ++i) {
    // Each image holds a file of its own size, so that every report can be told apart.
    make += " && cp fat12.img disks/disk" + std::to_string(i) + ".img && MTOOLS_SKIP_CHECK=1 " +
            "mcopy -i disks/disk" + std::to_string(i) + ".img <(head -c " + std::to_string(i + 1) +
            " /dev/zero) ::/FILE.DAT";
  }
  ASSERT_EQ(0, RunCommand("bash -c " + ShellQuote(make)));
  ASSERT_EQ(0, RunCommand("cd " + ShellQuote(d) + " && parallel --will-cite -j 8 " +
                          ShellQuote(DIRSURVEY_BINARY) +
                          " --headless --keys q --report reports/{/.}.json {} ::: disks/*.img"));
  for (int i = 0; i < 50; ++i) {
    json report = json::parse(
        ReadFile(dir.path() / "reports" / ("disk" + std::to_string(i) + ".json")), nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << i;
    EXPECT_EQ(i + 1, report["directories"][0]["bytes"]) << i;
  }
}

}  // namespace
