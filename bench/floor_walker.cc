// The floor of a host-folder survey, for whole_run_bench: the least work that reads every
// directory of a tree and stats every entry. N threads share one queue of directories; each
// directory is opened with openat from its parent's descriptor (kept open while its
// subdirectories wait), read with getdents64, and every entry is statx'ed. Prints the counts.
//
//   floor_walker [--threads N] FOLDER
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

/// An open directory, closed when the last of its waiting subdirectories has been opened.
struct OpenDirectory {
  explicit OpenDirectory(int descriptor) : fd(descriptor) {}
  ~OpenDirectory() { close(fd); }
  int fd;
};

/// A directory to read: its name in its parent.
struct Task {
  std::shared_ptr<OpenDirectory> parent;
  std::string name;
};

/// The shared queue, and the count of directories queued or being read.
class Queue {
 public:
  void Push(Task task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    ++pending_;
    ready_.notify_one();
  }
  // The next task; false when every directory has been read.
  bool Pop(Task* task) {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !tasks_.empty() || pending_ == 0; });
    if (tasks_.empty()) return false;
    *task = std::move(tasks_.front());
    tasks_.pop_front();
    return true;
  }
  void Done() {
    std::lock_guard lock(mutex_);
    if (--pending_ == 0) ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  size_t pending_ = 0;
};

std::atomic<long long> directories{0}, entries{0}, bytes{0};

void Read(Queue& queue, const Task& task, std::vector<char>& buffer) {
  int fd =
      openat(task.parent->fd, task.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  auto self = std::make_shared<OpenDirectory>(fd);
  ++directories;
  for (;;) {
    ssize_t got = getdents64(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += record->d_reclen;
      const char* name = record->d_name;
      if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
      struct statx st {};
      if (statx(fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE, &st) != 0) {
        continue;
      }
      ++entries;
      if (S_ISDIR(st.stx_mode)) {
        queue.Push({self, name});
      } else {
        bytes += static_cast<long long>(st.stx_size);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  int threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  int arg = 1;
  if (argc == 4 && std::strcmp(argv[1], "--threads") == 0) {
    threads = std::max(1, std::atoi(argv[2]));
    arg = 3;
  }
  if (arg + 1 != argc) {
    std::fprintf(stderr, "usage: floor_walker [--threads N] FOLDER\n");
    return 2;
  }
  int root = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root < 0) return 1;
  Queue queue;
  queue.Push({std::make_shared<OpenDirectory>(root), argv[arg]});
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    workers.emplace_back([&] {
      std::vector<char> buffer(32 * 1024);
      Task task;
      while (queue.Pop(&task)) {
        Read(queue, task, buffer);
        task = {};
        queue.Done();
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  std::printf("%lld directories, %lld entries, %lld bytes\n", directories.load(), entries.load(),
              bytes.load());
  return 0;
}
