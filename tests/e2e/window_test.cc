// The desktop window for real: dirsurvey --window under a private Xvfb, keys typed with
// xdotool, the window read back with ImageMagick's import and checked pixel by pixel against
// the PNG pictures of the same moments. Skipped, with a message, only where Xvfb cannot start.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/fat_image.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "support/xvfb.h"

namespace {

using testing_support::ChildProcess;
using testing_support::FatImage;
using testing_support::FatKind;
using testing_support::Picture;
using testing_support::ReadPng;
using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;
using testing_support::Xvfb;

constexpr int kDeadlineMs = 20000;

// Where the window should show the frame.
struct Rect {
  int x, y, width, height;
};
constexpr Rect kFirstSize = {0, 0, 720, 540};  // the window as it opens: 4:3, filled

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether `shot` shows `frame` scaled into `area` and black around it: each pixel of the
// frame is the window's pixel under its centre, as nearest-neighbour scaling draws it.
bool Shows(const Picture& shot, const Picture& frame, const Rect& area, std::string* why) {
  if (frame.width == 0 || shot.width < area.x + area.width || shot.height < area.y + area.height) {
    *why = "the window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
    return false;
  }
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside =
          x >= area.x && x < area.x + area.width && y >= area.y && y < area.y + area.height;
      if (!inside && shot.at(x, y) != 0) {
        *why = "not black outside the frame at " + std::to_string(x) + "," + std::to_string(y);
        return false;
      }
    }
  }
  for (int y = 0; y < frame.height; ++y) {
    const int shot_y = area.y + (2 * y + 1) * area.height / (2 * frame.height);
    for (int x = 0; x < frame.width; ++x) {
      const int shot_x = area.x + (2 * x + 1) * area.width / (2 * frame.width);
      if (shot.at(shot_x, shot_y) != frame.at(x, y)) {
        *why = "frame pixel " + std::to_string(x) + "," + std::to_string(y) + " differs";
        return false;
      }
    }
  }
  return true;
}

// A FAT volume of `count` directories (45 make two listing pages): unlike a host folder, its
// free space stays the same between two runs.
std::string Volume(TempDir& dir, int count) {
  FatImage image = FatImage::Make(dir.path().string(), FatKind::kFat16);
  for (int d = 0; d < count; ++d) {
    const std::string name = "D" + std::to_string(100 + d);
    image.Mkdir(name);
    image.Copy(name + "\\F.TXT", 10 * d);
  }
  return image.path();
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xvfb_.running()) {
      GTEST_SKIP() << "Xvfb cannot start here (" << xvfb_.error() << "); the window is not tested";
    }
  }

  std::string Path(const std::string& name) const { return (work_.path() / name).string(); }

  // The pictures and snapshots of a headless run: what the window must show at each key.
  void RunHeadless(const std::vector<std::string>& args, const std::string& keys) {
    std::string command = ShellQuote(DIRSURVEY_BINARY) + " --headless --keys " + ShellQuote(keys) +
                          " --png " + ShellQuote(Path("expected")) + " --snapshots " +
                          ShellQuote(Path("expected"));
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    ASSERT_EQ(0, RunCommand(command + " </dev/null >/dev/null 2>&1"));
  }

  // Starts `dirsurvey --window` on the server and waits for its window. The bell goes to
  // SDL's silent audio driver unless `environment` says otherwise.
  void StartWindow(const std::vector<std::string>& args,
                   std::vector<std::string> environment = {"SDL_AUDIODRIVER=dummy"}) {
    std::vector<std::string> command = {DIRSURVEY_BINARY, "--window",    "--png",
                                        Path("window"),   "--snapshots", Path("window")};
    command.insert(command.end(), args.begin(), args.end());
    environment.push_back(xvfb_.Environment());
    environment.push_back("WAYLAND_DISPLAY=");
    run_ = std::make_unique<ChildProcess>(command, environment, Path("stdout.txt"),
                                          Path("stderr.txt"));
    ASSERT_TRUE(run_->started());
    const auto deadline = Deadline();
    while (window_.empty() && !run_->Ended() && std::chrono::steady_clock::now() < deadline) {
      std::string found;
      RunCommand("DISPLAY=" + xvfb_.display() +
                     " xdotool search --onlyvisible --name '^dirsurvey' 2>/dev/null",
                 &found);
      window_ = found.substr(0, found.find('\n'));
      if (window_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(window_.empty()) << "no window; standard error: " << ReadText(Path("stderr.txt"));
    Xdotool("windowfocus --sync " + window_);
  }

  void Xdotool(const std::string& args) {
    EXPECT_EQ(0, RunCommand("DISPLAY=" + xvfb_.display() + " xdotool " + args + " 2>&1")) << args;
  }

  Picture Screenshot() {
    const std::string path = Path("shot.png");
    std::remove(path.c_str());
    RunCommand("import -display " + xvfb_.display() + " -window " + window_ + " " +
               ShellQuote(path) + " 2>/dev/null");
    return ReadPng(path);
  }

  // Waits until the window shows the picture `name` of the headless run inside `area`
  // (blinking cells are drawn lit in the picture, so the window matches it every other phase).
  void ExpectShown(const std::string& name, const Rect& area = kFirstSize) {
    std::string error;
    const Picture frame = ReadPng(Path("expected/" + name), &error);
    ASSERT_GT(frame.width, 0) << error;
    std::string why;
    const auto deadline = Deadline();
    while (!Shows(Screenshot(), frame, area, &why)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << name << ": " << why;
      ASSERT_FALSE(run_->Ended()) << "the run ended; standard error: "
                                  << ReadText(Path("stderr.txt"));
    }
  }

  // The run's exit status, once it has ended; its standard error is shown with a status
  // other than `expected`.
  void ExpectExitStatus(int expected) {
    std::optional<int> status = run_->Wait(kDeadlineMs);
    ASSERT_TRUE(status) << "the run did not end";
    EXPECT_EQ(expected, *status) << "standard error: " << ReadText(Path("stderr.txt"));
  }

  // The snapshots (text and picture) of the window run are those of the headless run.
  void ExpectSnapshotsAsHeadless(int count) {
    for (int n = 1; n <= count + 1; ++n) {
      char name[16];
      std::snprintf(name, sizeof name, "snap-%03d", n);
      const std::string text = ReadText(Path("window/") + name + ".txt");
      EXPECT_EQ(ReadText(Path("expected/") + name + ".txt"), text) << name;
      EXPECT_EQ(n <= count, !text.empty()) << name;
      EXPECT_EQ(ReadPng(Path("expected/") + name + ".png").rgb,
                ReadPng(Path("window/") + name + ".png").rgb)
          << name;
    }
  }

  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(kDeadlineMs);
  }

  Xvfb xvfb_;
  TempDir work_;
  std::unique_ptr<ChildProcess> run_;
  std::string window_;
};

// The refusal at 80x25 (drive D: is current): 9x16 cells, shown stretched to 4:3.
TEST_F(WindowTest, RefusalScreenIsItsPicture) {
  const std::vector<std::string> args = {"--start-drive", "D", work_.path().string()};
  RunHeadless(args, "x");
  StartWindow(args);
  ExpectShown("snap-001.png");
  Xdotool("key x");
  ExpectExitStatus(0);
  EXPECT_EQ("", ReadText(Path("stderr.txt")));
  ExpectSnapshotsAsHeadless(2);
}

// Two listing pages at 80x50: m pages on, another key rings the bell (a square wave, here
// into SDL's audio file), q ends the run.
TEST_F(WindowTest, KeysPageTheListingAndQEndsIt) {
  const std::vector<std::string> args = {Volume(work_, 45)};
  RunHeadless(args, "mxq");
  StartWindow(args, {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + Path("bell.raw")});
  ExpectShown("snap-001.png");
  Xdotool("key m");
  ExpectShown("snap-002.png");
  Xdotool("key x q");
  ExpectExitStatus(0);
  EXPECT_EQ("", ReadText(Path("stderr.txt")));
  ExpectSnapshotsAsHeadless(4);
  EXPECT_NE(std::string::npos, ReadText(Path("window/snap-003.txt")).find("bells: 1"));

  // 16-bit samples of a square wave at 880 Hz: one level up, the same down, flipping every
  // 25 samples at 44100 a second (the run may end before the whole beep is written).
  const std::string sound = ReadText(Path("bell.raw"));
  std::vector<int16_t> samples(sound.size() / 2);
  std::memcpy(samples.data(), sound.data(), samples.size() * 2);
  std::vector<size_t> flips;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i] != 0 && samples[i] == -samples[i - 1]) flips.push_back(i);
  }
  ASSERT_GT(flips.size(), 10u);
  for (size_t k = 1; k < flips.size(); ++k) EXPECT_EQ(25u, flips[k] - flips[k - 1]) << k;
}

// Also: a bell where the sound device cannot be opened is silent, on screen and off.
TEST_F(WindowTest, ClosingTheWindowEndsTheRunAsCtrlCDoes) {
  const std::vector<std::string> args = {Volume(work_, 3)};
  RunHeadless(args, "q");
  StartWindow(args, {"SDL_AUDIODRIVER=alsa", "AUDIODEV=no-such-device"});
  ExpectShown("snap-001.png");
  Xdotool("key x");
  const auto deadline = Deadline();
  while (!std::filesystem::exists(Path("window/snap-001.txt"))) {  // x was handed over
    ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(xvfb_.CloseWindow(std::stoul(window_)));
  ExpectExitStatus(130);
  EXPECT_EQ("", ReadText(Path("stderr.txt")));
}

// A CGA's frame is 640x200 (8x8 cells): the window opens at 640x480 and fills it.
TEST_F(WindowTest, OpensAtTheAdaptersOwnFrame) {
  const std::vector<std::string> args = {"--adapter", "cga", work_.path().string()};
  RunHeadless(args, "x");
  ASSERT_EQ(640, ReadPng(Path("expected/snap-001.png")).width);
  StartWindow(args);
  ExpectShown("snap-001.png", {0, 0, 640, 480});
  Xdotool("key x");
  ExpectExitStatus(0);
}

// The title says what C: and D: hold, as absolute paths, their bytes escaped as in messages.
TEST_F(WindowTest, TitleNamesWhatTheDrivesHold) {
  const std::filesystem::path c = work_.path() / "c\nline\033[31m";
  std::filesystem::create_directory(c);
  std::filesystem::create_directory(work_.path() / "d");
  StartWindow({"--start-drive", "D", "--d", Path("d"), (c / ".." / c.filename()).string()});
  std::string title;
  RunCommand("DISPLAY=" + xvfb_.display() + " xdotool getwindowname " + window_, &title);
  EXPECT_EQ("dirsurvey - C: = " + work_.path().string() +
                "/c\\x0Aline\\x1B[31m, D: = " + Path("d") + "\n",
            title);
  Xdotool("key x");
  ExpectExitStatus(0);
}

TEST_F(WindowTest, AResizedWindowShowsTheFrameCentredAtFourByThree) {
  const std::vector<std::string> args = {"--start-drive", "D", work_.path().string()};
  RunHeadless(args, "x");
  StartWindow(args);
  ExpectShown("snap-001.png");
  Xdotool("windowsize " + window_ + " 1000 600");
  ExpectShown("snap-001.png", {140, 30, 720, 540});  // scale 1, centred on black
  Xdotool("windowmove " + window_ + " 0 0");         // all of it on the screen, for the screenshot
  Xdotool("windowsize " + window_ + " 1600 1200");
  ExpectShown("snap-001.png", {80, 60, 1440, 1080});  // scale 2
  Xdotool("key ctrl+c");                              // in the window as in the terminal
  ExpectExitStatus(130);
}

// A window made far larger than anything drawn (32767 pixels a side aborted in the X library
// when the whole window was put up at once) is sized back to 8192 a side, and the run goes on.
TEST_F(WindowTest, AnExtremeSizeIsSizedBackAndTheRunGoesOn) {
  const std::vector<std::string> args = {"--start-drive", "D", work_.path().string()};
  RunHeadless(args, "x");
  StartWindow(args);
  ExpectShown("snap-001.png");
  for (int i = 0; i < 10; ++i) {
    Xdotool("windowsize " + window_ + " 32767 32767 windowsize " + window_ + " " +
            std::to_string(800 + 50 * i) + " 600");
  }
  Xdotool("windowsize " + window_ + " 32767 32767");
  std::string geometry;
  const auto deadline = Deadline();
  while (geometry.find("8192x8192") == std::string::npos) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << geometry;
    ASSERT_FALSE(run_->Ended()) << "standard error: " << ReadText(Path("stderr.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    RunCommand("DISPLAY=" + xvfb_.display() + " xdotool getwindowgeometry " + window_, &geometry);
  }
  Xdotool("windowsize " + window_ + " 1000 600");
  ExpectShown("snap-001.png", {140, 30, 720, 540});
  Xdotool("key x");
  ExpectExitStatus(0);
  EXPECT_EQ("", ReadText(Path("stderr.txt")));
}

// The X server going away ends the run as a lost terminal does: status 129, no report, and
// the one line that says so (not the X library's lines).
TEST_F(WindowTest, TheXServerGoingAwayEndsTheRunAsALostTerminal) {
  const std::string volume = Volume(work_, 3);
  RunHeadless({volume}, "q");
  StartWindow({"--report", Path("report.json"), volume});
  ExpectShown("snap-001.png");  // waiting for a key
  xvfb_.Stop();
  ExpectExitStatus(129);
  const std::string errors = ReadText(Path("stderr.txt"));
  EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
  EXPECT_EQ(0u, errors.find("dirsurvey: no report written: ")) << errors;
  EXPECT_FALSE(std::filesystem::exists(Path("report.json")));
}

// A signal ends the run as it ends a run in the terminal: 128 + its number, and no report.
TEST_F(WindowTest, ASignalEndsTheRunWithItsOwnStatus) {
  const std::string volume = Volume(work_, 3);
  RunHeadless({volume}, "q");
  StartWindow({"--report", Path("report.json"), volume});
  ExpectShown("snap-001.png");
  ASSERT_EQ(0, kill(run_->pid(), SIGTERM));
  ExpectExitStatus(128 + SIGTERM);
  EXPECT_EQ("dirsurvey: no report written: the run was ended by a signal\n",
            ReadText(Path("stderr.txt")));
  EXPECT_FALSE(std::filesystem::exists(Path("report.json")));
}

// Without a display to open a window on: one line, status 2, nothing run, and an earlier run's
// snapshots left as they were.
TEST(WindowWithoutDisplay, IsOneLineAndStatusTwo) {
  TempDir work;
  const std::string snaps = (work.path() / "snaps").string();
  std::filesystem::create_directory(snaps);
  const std::string earlier = snaps + "/snap-007.txt";
  std::ofstream(earlier) << "an earlier run\n";
  const struct {
    const char* environment;
    const char* options;
  } cases[] = {
      {"env -u DISPLAY -u WAYLAND_DISPLAY", "--window"},
      {"env -u WAYLAND_DISPLAY DISPLAY=:9997", "--window"},  // no server there
      // a display name with a line break and an escape: shown escaped, on one line
      {"env -u WAYLAND_DISPLAY DISPLAY=\"$(printf ':99\\n97\\033[31m')\"", "--window"},
      {"env DISPLAY=:9997", "--window --headless --keys q"},
  };
  for (const auto& c : cases) {
    std::string errors;
    const int status = RunCommand(std::string(c.environment) + " " + ShellQuote(DIRSURVEY_BINARY) +
                                      " " + c.options + " --snapshots " + ShellQuote(snaps) + " " +
                                      ShellQuote(work.path().string()) + " 2>&1 >/dev/null",
                                  &errors);
    EXPECT_EQ(2, status) << c.environment << " " << c.options;
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
    EXPECT_EQ(0u, errors.find("dirsurvey: ")) << errors;
    EXPECT_EQ(std::string::npos, errors.find('\033')) << errors;
    EXPECT_FALSE(std::filesystem::exists(snaps + "/snap-001.txt")) << c.options;
    EXPECT_EQ("an earlier run\n", ReadText(earlier)) << c.options;
  }
}

// libSDL2 is loaded only for --window, ncursesw and its terminfo library only for the
// terminal display: the binary does not need them to start.
TEST(WindowLibrary, IsNotAmongTheLibrariesTheBinaryNeeds) {
  std::string dynamic;
  ASSERT_EQ(0, RunCommand("readelf -d " + ShellQuote(DIRSURVEY_BINARY), &dynamic));
  std::istringstream lines(dynamic);
  std::vector<std::string> needed;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(NEEDED)") != std::string::npos) needed.push_back(line);
  }
  ASSERT_TRUE(std::any_of(needed.begin(), needed.end(), [](const std::string& line) {
    return line.find("[libc.so.6]") != std::string::npos;
  })) << dynamic;
  for (const std::string& line : needed) {
    for (const char* library : {"SDL", "ncurses", "tinfo"}) {
      EXPECT_EQ(std::string::npos, line.find(library)) << line;
    }
  }
}

// Without libSDL2, or with a library that lacks its functions: one line naming what is missing
// and the package to install, status 2, and nothing run. DISPLAY names no server, so a loaded
// library would fail later, with another message.
TEST(WindowLibrary, MissingIsOneLineAndStatusTwo) {
  TempDir work;
  const std::string snaps = (work.path() / "snaps").string();
  const std::string absent = (work.path() / "no-such" / "libSDL2-2.0.so.0").string();
  const struct {
    std::string library;
    std::string named;  // what the line must name as missing
  } cases[] = {
      {absent, absent}, {"libz.so.1", "SDL_"},  // a library, but not SDL
  };
  for (const auto& c : cases) {
    const std::string errors_file = (work.path() / "errors").string();
    std::string output;
    const int status = RunCommand(
        "env -u WAYLAND_DISPLAY DISPLAY=:9997 DIRSURVEY_SDL_LIBRARY=" + ShellQuote(c.library) +
            " " + ShellQuote(DIRSURVEY_BINARY) + " --window --snapshots " + ShellQuote(snaps) +
            " " + ShellQuote(work.path().string()) + " 2>" + ShellQuote(errors_file),
        &output);
    const std::string errors = ReadText(errors_file);
    EXPECT_EQ(2, status) << c.library;
    EXPECT_EQ("", output) << c.library;
    EXPECT_EQ(1, std::count(errors.begin(), errors.end(), '\n')) << errors;
    EXPECT_EQ(0u, errors.find("dirsurvey: --window needs ")) << errors;
    EXPECT_NE(std::string::npos, errors.find(c.named)) << errors;
    EXPECT_NE(std::string::npos, errors.find("Debian package libsdl2-2.0-0")) << errors;
    EXPECT_FALSE(std::filesystem::exists(snaps + "/snap-001.txt")) << c.library;
  }
}

}  // namespace
