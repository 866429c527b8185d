// The write loop: every byte through short writes and interrupting signals, and a failed write
// reported with its errno.
#include "app/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

namespace app {
namespace {

// A pipe takes 64 KiB at a time, and a timer signal without SA_RESTART breaks into the writes
// of a reader that drains it slowly: the writer sees short writes and EINTR, and goes on.
TEST(WriteAllTest, WritesEveryByteThroughShortWritesAndSignals) {
  struct sigaction tick = {}, before = {};
  tick.sa_handler = [](int) {};
  sigemptyset(&tick.sa_mask);
  ASSERT_EQ(0, sigaction(SIGALRM, &tick, &before));
  itimerval every_ms = {{0, 1000}, {0, 1000}}, off = {};
  ASSERT_EQ(0, setitimer(ITIMER_REAL, &every_ms, nullptr));

  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  std::string sent(4 << 20, '\0');
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 4096);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
      if (n > 0) received.append(buffer, static_cast<size_t>(n));
    }
  });
  bool ok = WriteAll(fds[1], sent);
  close(fds[1]);
  reader.join();
  close(fds[0]);
  setitimer(ITIMER_REAL, &off, nullptr);
  sigaction(SIGALRM, &before, nullptr);
  EXPECT_TRUE(ok);
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size();
}

TEST(WriteAllTest, AFailedWriteKeepsItsErrno) {
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(WriteAll(full, "x"));
  EXPECT_EQ(ENOSPC, errno);
  close(full);

  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  close(fds[0]);
  sighandler_t before = signal(SIGPIPE, SIG_IGN);
  errno = 0;
  EXPECT_FALSE(WriteAll(fds[1], "x"));
  EXPECT_EQ(EPIPE, errno);
  signal(SIGPIPE, before);
  close(fds[1]);

  EXPECT_TRUE(WriteAll(-1, ""));  // nothing to write: no call at all
}

// At an offset: the bytes land there, the file's own position stays, and a failure keeps its
// errno (a descriptor that cannot seek, a full device).
TEST(WriteAllTest, AtAnOffsetTheBytesLandThereAndThePositionStays) {
  char name[] = "/tmp/write-all-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  unlink(name);
  ASSERT_TRUE(WriteAll(fd, "abc"));
  ASSERT_TRUE(WriteAllAt(fd, "XY", 2, 8));
  ASSERT_TRUE(WriteAllAt(fd, "Z", 1, 1));
  EXPECT_EQ(3, lseek(fd, 0, SEEK_CUR));
  char back[10] = {};
  ASSERT_EQ(10, pread(fd, back, sizeof back, 0));
  EXPECT_EQ(std::string("aZc\0\0\0\0\0XY", 10), std::string(back, 10));
  close(fd);

  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  errno = 0;
  EXPECT_FALSE(WriteAllAt(fds[1], "x", 1, 0));
  EXPECT_EQ(ESPIPE, errno);
  close(fds[0]);
  close(fds[1]);
  int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  errno = 0;
  EXPECT_FALSE(WriteAllAt(full, "x", 1, 0));
  EXPECT_EQ(ENOSPC, errno);
  close(full);
}

}  // namespace
}  // namespace app
