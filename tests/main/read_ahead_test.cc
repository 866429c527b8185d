// The whole run on a host folder read ahead by the drive's worker threads and read on demand on
// the caller's thread: every screen the user would see is the same.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "main/analyser.h"
#include "pc/host/host_folder_drive.h"
#include "pc/machine.h"
#include "pc/video/screen_capture.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunCommand;
using testing_support::ShellQuote;
using testing_support::TempDir;

// A drive that shows another one with fixed free-space figures, so that two runs on a live
// folder compare whatever else writes to its disk meanwhile.
class FixedSpaceDrive : public pc::Drive {
 public:
  explicit FixedSpaceDrive(std::unique_ptr<pc::Drive> inner) : inner_(std::move(inner)) {}
  pc::DirectoryId Root() const override { return inner_->Root(); }
  pc::DriveStatus ReadEntry(pc::DirectoryId dir, uint32_t& position, pc::DirEntry& entry) override {
    return inner_->ReadEntry(dir, position, entry);
  }
  pc::DriveStatus FindEntry(pc::DirectoryId dir, const pc::NameTemplate& name_template,
                            pc::DirEntry& entry) override {
    return inner_->FindEntry(dir, name_template, entry);
  }
  pc::DriveStatus MakeDirectory(pc::DirectoryId parent, const std::string& name) override {
    return inner_->MakeDirectory(parent, name);
  }
  pc::DriveStatus RemoveDirectory(pc::DirectoryId parent, const std::string& name) override {
    return inner_->RemoveDirectory(parent, name);
  }
  pc::DriveStatus FreeSpace(pc::DiskSpace& space) override {
    space = {8, 512, 12345, 54321};
    return pc::DriveStatus::Ok();
  }

 private:
  std::unique_ptr<pc::Drive> inner_;
};

// Keys from a list; the screen as it stood at each key read, and at the end.
class RecordingFrontend : public pc::Frontend {
 public:
  explicit RecordingFrontend(std::string keys) : keys_(std::move(keys)) {}
  std::string PollKey(const pc::Machine& machine) override {
    screens.push_back(pc::CaptureScreen(machine));
    if (keys_.empty()) throw pc::ProgramEnd{pc::kNoKeysLeftExitCode, true};
    std::string key(1, keys_.front());
    keys_.erase(0, 1);
    return key;
  }
  void Bell(const pc::Machine&) override {}
  void Refresh(const pc::Machine&) override {}
  void Finished(const pc::Machine& machine, int) override {
    screens.push_back(pc::CaptureScreen(machine));
  }
  std::vector<pc::ScreenImage> screens;

 private:
  std::string keys_;
};

std::vector<pc::ScreenImage> Screens(const std::string& folder,
                                     const pc::HostFolderOptions& options,
                                     const std::string& keys) {
  std::string error;
  std::unique_ptr<pc::Drive> drive = pc::OpenHostFolder(folder, options, &error);
  EXPECT_NE(nullptr, drive) << error;
  pc::Machine machine;
  machine.dos().Mount(pc::kDriveC, std::make_unique<FixedSpaceDrive>(std::move(drive)));
  machine.dos().SetCurrentDrive(pc::kDriveC);
  RecordingFrontend frontend(keys);
  machine.set_frontend(&frontend);
  EXPECT_EQ(0, machine.Run(main_program::RunProgram));
  machine.set_frontend(nullptr);
  return frontend.screens;
}

// Three levels, more directories than one page holds, names that need aliases, hidden and
// system entries, a link, an empty directory, and a directory large enough that its stats are
// shared out among workers.
void MakeTree(TempDir& dir) {
  const char* extensions[] = {"txt", "exe", "com", "bat", "doc", "jpg", "zip", "c", "h", "dat"};
  for (int top = 0; top < 6; ++top) {
    std::string name = top % 2 == 0 ? "Top " + std::to_string(top) : "top" + std::to_string(top);
    for (int sub = 0; sub < 8; ++sub) {
      std::string folder = name + "/sub" + std::to_string(sub) + (sub == 3 ? ".long name" : "");
      for (int f = 0; f < 5 + top + sub; ++f) {
        dir.File(folder + "/file" + std::to_string(f) + "." + extensions[(top + f) % 10],
                 static_cast<size_t>(f * 37));
      }
    }
    dir.File(name + "/.hidden/inside", 3);
  }
  for (int f = 0; f < 1500; ++f) dir.File("wide/a rather long name " + std::to_string(f), 1);
  dir.Folder("EMPTYDIR.EXT");
  dir.Folder("top2/sub1/deeper/deepest/bottom");
  RunCommand("ln -s top1 " + ShellQuote((dir.path() / "link").string()));
}

void ExpectSameScreens(const std::vector<pc::ScreenImage>& expected,
                       const std::vector<pc::ScreenImage>& screens) {
  ASSERT_EQ(expected.size(), screens.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].rows, screens[i].rows) << "screen " << i;
    EXPECT_TRUE(expected[i].cells == screens[i].cells) << "screen " << i;
  }
}

const std::string kKeys = "mmmmq";

TEST(ReadAhead, TheRunShowsTheSameScreensWithAndWithoutIt) {
  TempDir dir;
  MakeTree(dir);
  std::vector<pc::ScreenImage> ahead = Screens(dir.path().string(), {.threads = 4}, kKeys);
  ASSERT_EQ(kKeys.size() + 1, ahead.size());
  ExpectSameScreens(Screens(dir.path().string(), {.read_ahead = false}, kKeys), ahead);
}

// Host calls under which no worker thread can be started after the first `started` ones.
class NoThreadCalls : public pc::HostCalls {
 public:
  NoThreadCalls(bool out_of_memory, int started) : out_of_memory_(out_of_memory), left_(started) {}
  void BeforeThreadStart() override {
    if (left_-- > 0) return;
    if (out_of_memory_) throw std::bad_alloc();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  }

 private:
  bool out_of_memory_;
  int left_;
};

TEST(ReadAhead, ARunWhoseWorkersCannotStartShowsTheSameScreens) {
  TempDir dir;
  MakeTree(dir);
  std::vector<pc::ScreenImage> expected =
      Screens(dir.path().string(), {.read_ahead = false}, kKeys);
  for (bool out_of_memory : {false, true}) {
    for (int started : {0, 1}) {
      SCOPED_TRACE(std::string(out_of_memory ? "bad_alloc" : "system_error") + " after " +
                   std::to_string(started));
      auto calls = std::make_shared<NoThreadCalls>(out_of_memory, started);
      ExpectSameScreens(expected,
                        Screens(dir.path().string(), {.threads = 4, .calls = calls}, kKeys));
    }
  }
}

}  // namespace
