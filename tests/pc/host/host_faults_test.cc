// Tests of the host folder drive under host calls that fail, made to fail by a preloaded library
// in a program that reads a real folder through the drive (tests/support/probe/host_walk.cc).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_dir.h"

namespace {

using testing_support::ChildProcess;
using testing_support::ReadFile;
using testing_support::ShellQuote;
using testing_support::TempDir;

// What host_walk printed: each directory's line by its DOS path, and the failures.
struct WalkOutput {
  std::map<std::string, std::string> directories;  // "\A" -> "5 120" or "2 20 critical 4"
  std::vector<std::string> order;
  std::vector<std::string> failures;  // "ID PATH ERRNO CALL"
  std::string text;
};

// A folder whose directory names are their DOS names, so that a failure's host path names
// the directory it is in.
void MakeTree(TempDir& dir) {
  for (const char* name : {"F1", "F2", "F3"}) dir.File(name, 10);
  for (int i = 1; i <= 5; ++i) dir.File("A/G" + std::to_string(i), static_cast<size_t>(i));
  dir.File("A/DEEP/H1", 100);
  dir.File("A/DEEP/H2", 200);
  for (int i = 1; i <= 4; ++i) dir.File("B/K" + std::to_string(i), 1000);
}

// Runs host_walk on `folder` with `flags`, under the fault library set by `environment`, the
// program started through `sh -c` after `shell_prefix` when there is one.
WalkOutput Walk(const TempDir& folder, const std::vector<std::string>& environment,
                const std::vector<std::string>& flags = {}, const std::string& shell_prefix = "") {
  TempDir scratch;
  std::vector<std::string> args = {HOST_WALK};
  args.insert(args.end(), flags.begin(), flags.end());
  args.push_back(folder.path().string());
  if (!shell_prefix.empty()) {
    std::string command = shell_prefix + " && exec";
    for (const std::string& arg : args) command += " " + ShellQuote(arg);
    args = {"sh", "-c", command};
  }
  std::vector<std::string> env = {std::string("LD_PRELOAD=") + HOST_FAULTS_SHIM,
                                  "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  env.insert(env.end(), environment.begin(), environment.end());
  std::string out = (scratch.path() / "out").string();
  ChildProcess child(args, env, out, (scratch.path() / "err").string());
  std::optional<int> status = child.Wait(60000);
  EXPECT_EQ(0, status.value_or(-1)) << ReadFile(scratch.path() / "err");
  WalkOutput walked;
  walked.text = ReadFile(out);
  std::istringstream lines(walked.text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("DIR ", 0) == 0) {
      size_t space = line.find(' ', 4);
      std::string path = line.substr(4, space - 4);
      walked.directories[path] = line.substr(space + 1);
      walked.order.push_back(path);
    } else if (line.rfind("failure ", 0) == 0) {
      walked.failures.push_back(line.substr(8));
    }
  }
  return walked;
}

// The DOS path of the directory that a failure at host path `path` concerns: the path itself
// for a directory's own call, its parent for an entry's stat.
std::string DirectoryOf(const WalkOutput& walked, const std::string& path) {
  std::string dos = "\\" + path;
  std::replace(dos.begin(), dos.end(), '/', '\\');
  if (walked.directories.count(dos) > 0) return dos;
  size_t slash = dos.rfind('\\');
  return slash == 0 ? "\\" : dos.substr(0, slash);
}

// Each failure is "ID PATH ERRNO CALL"; its path.
std::string PathOf(const std::string& failure) {
  size_t first = failure.find(' ') + 1;
  size_t last = failure.rfind(' ', failure.rfind(' ') - 1);
  return failure.substr(first, last - first);
}

const std::vector<std::vector<std::string>> kReadModes = {{}, {"--on-demand"}};

TEST(HostFaults, AFailedStatIsACriticalErrorNeverAnEntryOfSizeZero) {
  TempDir dir;
  MakeTree(dir);
  WalkOutput normal = Walk(dir, {});
  ASSERT_EQ(4u, normal.directories.size()) << normal.text;
  ASSERT_TRUE(normal.failures.empty()) << normal.text;
  for (const std::vector<std::string>& mode : kReadModes) {
    for (int at : {2, 5, 9, 14, 20}) {
      SCOPED_TRACE("statx " + std::to_string(at) + (mode.empty() ? "" : " on demand"));
      WalkOutput walked = Walk(
          dir,
          {"HOST_FAULT_CALL=statx", "HOST_FAULT_AT=" + std::to_string(at), "HOST_FAULT_ERRNO=5"},
          mode);
      ASSERT_EQ(1u, walked.failures.size()) << walked.text;
      const std::string& failure = walked.failures[0];
      EXPECT_NE(std::string::npos, failure.find(" 5 statx")) << failure;
      // The directory it concerns stops at a data error (its subdirectories after the entry
      // unseen); the others read as ever.
      std::string failed = DirectoryOf(walked, PathOf(failure));
      for (const auto& [path, line] : walked.directories) {
        if (path == failed) {
          EXPECT_NE(std::string::npos, line.find(" critical 4")) << path;
        } else {
          EXPECT_EQ(normal.directories[path], line) << path;
        }
      }
    }
  }
}

TEST(HostFaults, EachFailureIsRecordedOnceHoweverOftenItIsMet) {
  TempDir dir;
  MakeTree(dir);
  // Every stat from the tenth on fails, and nothing is kept: every listing is read again.
  WalkOutput walked =
      Walk(dir, {"HOST_FAULT_CALL=statx", "HOST_FAULT_AT=10", "HOST_FAULT_TIMES=forever"},
           {"--on-demand", "--budget", "0"});
  ASSERT_FALSE(walked.failures.empty()) << walked.text;
  std::set<std::string> distinct(walked.failures.begin(), walked.failures.end());
  EXPECT_EQ(distinct.size(), walked.failures.size()) << walked.text;
}

TEST(HostFaults, AFailedOpeningOrReadingOfADirectoryIsACriticalErrorAndRecorded) {
  TempDir dir;
  MakeTree(dir);
  struct Case {
    const char* call;
    int at;
    int error;
    int critical;
  } cases[] = {
      {"getdents64", 1, 5, 4},    // the root's first read: the survey has nothing at all
      {"getdents64", 4, 5, 4},    // a subdirectory's
      {"openat", 1, 5, 4},        // the root's opening
      {"openat", 3, 12, 12},      // a subdirectory's, with no memory left
      {"getdents64", 3, 75, 12},  // an overflow
  };
  for (const std::vector<std::string>& mode : kReadModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.at) +
                   (mode.empty() ? "" : " on demand"));
      WalkOutput walked =
          Walk(dir,
               {std::string("HOST_FAULT_CALL=") + c.call, "HOST_FAULT_AT=" + std::to_string(c.at),
                "HOST_FAULT_ERRNO=" + std::to_string(c.error)},
               mode);
      ASSERT_EQ(1u, walked.failures.size()) << walked.text;
      EXPECT_NE(std::string::npos,
                walked.failures[0].find(" " + std::to_string(c.error) + " " + c.call))
          << walked.failures[0];
      std::string failed = DirectoryOf(walked, PathOf(walked.failures[0]));
      ASSERT_EQ(1u, walked.directories.count(failed)) << walked.text;
      EXPECT_NE(std::string::npos,
                walked.directories[failed].find(" critical " + std::to_string(c.critical)))
          << walked.text;
    }
  }
}

TEST(HostFaults, AnInterruptedCallIsMadeAgainButNotForever) {
  TempDir dir;
  MakeTree(dir);
  std::string normal = Walk(dir, {}).text;
  for (const char* call : {"statx", "getdents64", "openat"}) {
    SCOPED_TRACE(call);
    // Interrupted three times in a row: made again, nothing lost.
    EXPECT_EQ(normal, Walk(dir, {std::string("HOST_FAULT_CALL=") + call, "HOST_FAULT_AT=2",
                                 "HOST_FAULT_TIMES=3", "HOST_FAULT_ERRNO=4"})
                          .text);
    // Interrupted every time: the walk ends all the same, each failure recorded.
    WalkOutput walked = Walk(dir, {std::string("HOST_FAULT_CALL=") + call, "HOST_FAULT_AT=2",
                                   "HOST_FAULT_TIMES=forever", "HOST_FAULT_ERRNO=4"});
    ASSERT_FALSE(walked.failures.empty()) << walked.text;
    for (const std::string& failure : walked.failures) {
      EXPECT_NE(std::string::npos, failure.find(" 4 ")) << failure;
    }
  }
}

TEST(HostFaults, FewDescriptorsLoseNoDirectory) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' check of a dynamic type takes descriptors of its own (a pipe), and takes a
  // program without any for a faulty one.
  GTEST_SKIP() << "the sanitizers need descriptors of their own";
#endif
  TempDir dir;
  // 41 directories of 20 files.
  for (int top = 0; top < 8; ++top) {
    for (int sub = 0; sub < 5; ++sub) {
      std::string folder = "T" + std::to_string(top) + "/S" + std::to_string(sub);
      for (int f = 0; f < 20; ++f) dir.File(folder + "/F" + std::to_string(f), 7);
    }
  }
  WalkOutput normal = Walk(dir, {});
  ASSERT_EQ(49u, normal.directories.size());
  for (int limit : {6, 8, 12}) {
    SCOPED_TRACE("ulimit -n " + std::to_string(limit));
    WalkOutput walked = Walk(dir, {}, {}, "ulimit -n " + std::to_string(limit));
    EXPECT_EQ(normal.text, walked.text);
  }
}

}  // namespace
