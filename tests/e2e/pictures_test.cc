// The PNG pictures of real runs: the cell size follows the adapter and the mode, and a
// monochrome display is drawn in one phosphor colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/headless_run.h"
#include "support/picture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::FromUtf8;
using testing_support::Picture;
using testing_support::ReadPng;
using testing_support::ReadSnapshots;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::Snapshot;
using testing_support::TempDir;

struct PictureRun {
  std::vector<Snapshot> snapshots;
  std::vector<Picture> pictures;
};

PictureRun RunWithPictures(TempDir& work, const std::string& options, const std::string& keys) {
  const std::string out = (work.path() / "out").string();
  RunCommand("rm -rf " + ShellQuote(out));
  EXPECT_EQ(0, RunCommand(ShellQuote(DIRSURVEY_BINARY) + " --headless --keys " + ShellQuote(keys) +
                          " --png " + ShellQuote(out) + " --snapshots " + ShellQuote(out) + " " +
                          options + " " + ShellQuote(work.path().string()) + " >/dev/null 2>&1"));
  PictureRun run;
  run.snapshots = ReadSnapshots(out);
  for (size_t n = 1; n <= run.snapshots.size(); ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "/snap-%03zu.png", n);
    run.pictures.push_back(ReadPng(out + name));
  }
  return run;
}

// The first row of `snapshot` (from 1) that holds `text`, or 0.
int RowWith(const Snapshot& snapshot, const std::string& text) {
  for (int row = 1; row <= snapshot.height(); ++row) {
    if (snapshot.Row(row).find(text) != std::string::npos) return row;
  }
  return 0;
}

// The colours of the pixels from row `top` to `bottom` and column `left` to `right` (not
// included); -1 for the picture's height or width.
std::set<uint32_t> Colours(const Picture& picture, int top = 0, int bottom = -1, int left = 0,
                           int right = -1) {
  std::set<uint32_t> colours;
  if (bottom < 0) bottom = picture.height;
  if (right < 0) right = picture.width;
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) colours.insert(picture.at(x, y));
  }
  return colours;
}

TEST(Pictures, TheRefusalOnEachAdapterInItsCellsAndColours) {
  TempDir work;
  const uint32_t white = 0xFFFFFF, light_red = 0xFF5555;
  const struct {
    const char* options;
    const char* text;  // of the refusal
    int cell_width, cell_height;
    std::set<uint32_t> message_colours;  // the message's cell row, black included
  } cases[] = {
      {"--adapter mda", "REQUIRES A VGA", 9, 14, {0, white}},       // 720x350
      {"--adapter hercules", "REQUIRES A VGA", 9, 14, {0, white}},  //
      {"--adapter ega-mono", "REQUIRES A VGA", 9, 14, {0, white}},  // mode 7 as on the MDA
      {"--adapter ega", "REQUIRES A VGA", 8, 14, {0, light_red}},   // 640x350
      {"--adapter cga", "REQUIRES A VGA", 8, 8, {0, light_red}},    // 640x200
      {"--start-drive D", "DRIVE C:", 9, 16, {0, light_red}},       // a VGA at 80x25: its 8x16 font
  };
  for (const auto& c : cases) {
    PictureRun run = RunWithPictures(work, c.options, "x");
    ASSERT_FALSE(run.snapshots.empty()) << c.options;
    const Snapshot& screen = run.snapshots[0];
    const Picture& picture = run.pictures[0];
    ASSERT_EQ(25, screen.height()) << c.options;
    EXPECT_EQ(80 * c.cell_width, picture.width) << c.options;
    EXPECT_EQ(25 * c.cell_height, picture.height) << c.options;
    const int row = RowWith(screen, c.text);
    ASSERT_GT(row, 0) << c.options;
    EXPECT_EQ(c.message_colours, Colours(picture, (row - 1) * c.cell_height, row * c.cell_height))
        << c.options;
    EXPECT_EQ(std::set<uint32_t>{0}, Colours(picture, 0, (row - 1) * c.cell_height)) << c.options;
    // The text starts in its own cell: the blank left of it is dark, its first letter lit.
    const int column = static_cast<int>(screen.rows[row - 1].find(FromUtf8(c.text)));
    EXPECT_EQ(std::set<uint32_t>{0},
              Colours(picture, (row - 1) * c.cell_height, row * c.cell_height,
                      (column - 1) * c.cell_width, column * c.cell_width))
        << c.options;
    EXPECT_EQ(c.message_colours, Colours(picture, (row - 1) * c.cell_height, row * c.cell_height,
                                         column * c.cell_width, (column + 1) * c.cell_width))
        << c.options;
  }
}

TEST(Pictures, MonochromeInTheChosenPhosphor) {
  TempDir work;
  const struct {
    const char* phosphor;
    bool (*hue)(uint32_t);
  } cases[] = {
      {"white", [](uint32_t c) { return c >> 16 == (c >> 8 & 0xFF) && c >> 16 == (c & 0xFF); }},
      {"green",
       [](uint32_t c) { return (c >> 8 & 0xFF) > (c >> 16) && (c >> 8 & 0xFF) > (c & 0xFF); }},
      {"amber",
       [](uint32_t c) { return c >> 16 > (c >> 8 & 0xFF) && (c >> 8 & 0xFF) > (c & 0xFF); }},
  };
  for (const auto& c : cases) {
    PictureRun run =
        RunWithPictures(work, std::string("--adapter mda --phosphor ") + c.phosphor, "x");
    ASSERT_FALSE(run.pictures.empty()) << c.phosphor;
    for (uint32_t colour : Colours(run.pictures[0])) {
      EXPECT_TRUE(colour == 0 || c.hue(colour)) << c.phosphor << ": " << std::hex << colour;
    }
  }
}

// A VGA driving a monochrome display lists in 25 rows; its pictures are 9x16 cells in grey and
// white, and they do not change with the colour attributes the listing writes.
TEST(Pictures, VgaMonoListsItsFirst25RowsInMonochrome) {
  TempDir work;
  for (const char* name : {"GAMES", "WORK", "DOS"}) work.File(std::string(name) + "/A.TXT", 100);
  PictureRun run = RunWithPictures(work, "--adapter vga-mono", "q");
  ASSERT_GE(run.snapshots.size(), 1u);
  const Snapshot& listing = run.snapshots[0];
  const Picture& picture = run.pictures[0];
  ASSERT_EQ(25, listing.height());
  ASSERT_EQ(720, picture.width);
  ASSERT_EQ(400, picture.height);
  const int row = RowWith(listing, "DIRECTORY");
  ASSERT_GT(row, 0);
  EXPECT_NE(0, listing.Attribute(row, 4) & 0x70) << "written in colour";
  EXPECT_EQ((std::set<uint32_t>{0, 0xAAAAAA, 0xFFFFFF}), Colours(picture));
  EXPECT_GT(Colours(picture, (row - 1) * 16, row * 16).size(), 1u) << "the header is drawn";
}

// Without the libraries that the pictures are drawn with: one line naming the library that is
// missing and its package (not the fonts' package), status 2, and no picture.
TEST(Pictures, AMissingLibraryIsOneLineNamingItsPackage) {
  TempDir work;
  const std::string nothing = (work.path() / "nothing").string();
  const std::string zlib_only = (work.path() / "zlib-only").string();
  // The zlib this test runs with (libpng, which the test reads pictures with, loads it).
  std::string zlib;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; zlib.empty() && std::getline(maps, line);) {
    if (line.find("/libz.so.1") != std::string::npos) zlib = line.substr(line.find('/'));
  }
  ASSERT_FALSE(zlib.empty());
  std::filesystem::create_directory(nothing);
  std::filesystem::create_directory(zlib_only);
  std::filesystem::create_symlink(zlib, zlib_only + "/libz.so.1");
  const struct {
    const std::string& folder;
    const char* said;
  } cases[] = {
      {nothing, "reading the console fonts needs the library libz.so.1 (Debian package zlib1g)"},
      {zlib_only,
       "writing PNG pictures needs the library libpng16.so.16 (Debian package "
       "libpng16-16)"},
  };
  for (const auto& c : cases) {
    const std::string out = (work.path() / "out").string();
    std::string errors;
    EXPECT_EQ(2, RunCommand("DIRSURVEY_LIBRARY_FOLDER=" + ShellQuote(c.folder) + " " +
                                ShellQuote(DIRSURVEY_BINARY) + " --headless --png " +
                                ShellQuote(out) + " " + ShellQuote(nothing) + " 2>&1 >/dev/null",
                            &errors))
        << c.said;
    EXPECT_NE(std::string::npos, errors.find(c.said)) << errors;
    EXPECT_EQ(std::string::npos, errors.find("console-setup-linux")) << errors;
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
    EXPECT_FALSE(std::filesystem::exists(out + "/snap-001.png")) << c.said;
  }
}

}  // namespace
