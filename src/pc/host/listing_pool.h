// A pool of worker threads that read a host folder's directories ahead of the tree walk:
// names, sorting, aliases, templates, stats and DOS times, in the order the walk enters them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "pc/drives/host_listing.h"
#include "pc/host/directory_table.h"
#include "pc/host/listing_read.h"

namespace pc {

/// Reads listings on worker threads. When a listing is finished, its subdirectories that the
/// tree walk will enter (plain directories, not hidden, not system) are queued in the walk's
/// order (depth first, in listing order), so that the walk finds them ready; a listing the
/// walk asks for and that is not ready goes before all else. Read-ahead stops while the
/// listings held (and those being read) reach the memory budget, or the listings read ahead
/// and not yet taken reach the window. Workers start as work comes, at most `threads` of them;
/// each reads a directory whole, and a large directory's stats are shared out in ranges to
/// whichever workers are free.
class ListingPool {
 public:
  /// `held_bytes` counts the memory of every listing the drive holds, in the pool or out of it.
  ListingPool(const HostFolderRoot& root, DirectoryTable& table, int threads, size_t budget,
              std::atomic<size_t>& held_bytes);
  /// Stops the workers; a read in progress is called off.
  ~ListingPool();
  ListingPool(const ListingPool&) = delete;
  ListingPool& operator=(const ListingPool&) = delete;

  /// The listing of `dir` (its status tells a failed read), handed over: the one read ahead,
  /// or one read now by the pool while the caller waits, calling `progress` about every 20 ms.
  /// `progress` may throw; the pool stays sound.
  std::unique_ptr<HostListing> Take(DirectoryId dir, const std::function<void()>& progress);

  /// Drops what the pool holds or reads of `dir`: the next Take reads it afresh.
  void Forget(DirectoryId dir);

  /// The listings that the workers may read ahead of the walk.
  static constexpr size_t kWindow = 512;
  /// Entries of one directory stat'ed as one piece of work.
  static constexpr size_t kRange = 128;

 private:
  // The walk's order: a directory's key is its parent's key and its index in the parent.
  using Key = std::vector<uint32_t>;
  static constexpr uint32_t kWhole = UINT32_MAX;  // a task that reads a whole directory

  // One directory being read, shared by the workers that stat its ranges.
  struct Job {
    template <typename... Args>
    explicit Job(Args&&... args) : reading(std::forward<Args>(args)...) {}
    ListingRead reading;
    size_t bytes = 0;  // what it takes while it is read, as counted in the pool's reading_bytes_
    std::atomic<size_t> ranges_left{0};
    std::atomic<bool> called_off{false};
  };
  // What the pool knows of one directory.
  struct Directory {
    enum Stage : uint8_t { kUnknown, kQueued, kReading, kFinished, kTaken };
    Stage stage = kUnknown;
    bool keyed = false;
    bool demanded = false;  // the walk waits for it
    bool ahead = false;     // read ahead and counted in the window until taken
    bool stale = false;     // forgotten while it was read
    Key key;
    std::shared_ptr<Job> job;
    std::unique_ptr<HostListing> finished;
  };
  struct Task {
    Key key;
    uint32_t range = kWhole;
    DirectoryId dir = 0;
    friend bool operator<(const Task& a, const Task& b) {
      if (a.key != b.key) return a.key < b.key;
      if (a.range != b.range) return a.range < b.range;
      return a.dir < b.dir;
    }
  };
  Directory& At(DirectoryId dir);
  bool ReadingAhead() const;
  bool NextTask(Task* task);
  void Push(Task task, bool urgent);
  void Wake();
  void Demand(DirectoryId dir);
  void Work();
  void RunTask(const Task& task, ReaderScratch& scratch, std::unique_lock<std::mutex>& lock,
               const std::function<bool()>& go_on);
  void StatRange(DirectoryId dir, const std::shared_ptr<Job>& job, size_t range,
                 ReaderScratch& scratch, std::unique_lock<std::mutex>& lock,
                 const std::function<bool()>& go_on);
  void Finish(DirectoryId dir, Job& job, std::unique_lock<std::mutex>& lock);
  void Publish(DirectoryId dir, std::unique_ptr<HostListing> listing);

  const HostFolderRoot& root_;
  DirectoryTable& table_;
  const size_t max_threads_;
  const size_t budget_;
  std::atomic<size_t>& held_bytes_;

  std::mutex mutex_;
  std::condition_variable work_;       // a task for an idle worker, or the end
  std::condition_variable done_;       // the listing the caller of Take waits for is finished
  std::deque<Directory> directories_;  // by id
  std::deque<Task> urgent_;            // what the walk waits for
  std::set<Task> ranges_;              // ranges of directories being read ahead
  std::set<Task> ahead_;               // directories to read ahead, in the walk's order
  size_t ahead_count_ = 0;             // read ahead and not yet taken
  size_t reading_bytes_ = 0;           // the memory of the directories being read
  size_t idle_ = 0;                    // workers waiting for a task
  size_t signals_ = 0;                 // wake-ups sent to idle workers and not yet taken
  DirectoryId waited_for_ = UINT32_MAX;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
  std::unique_ptr<ReaderScratch> own_scratch_;  // the caller's, should no worker start
};

}  // namespace pc
