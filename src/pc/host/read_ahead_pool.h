// Worker threads that read a host folder's directories for its drive: they take reads from a
// queue and hand the finished listings back. What is read, and what becomes of a listing, is
// decided by the drive's own thread alone (listing_cache.h).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "pc/host/listing_read.h"
#include "pc/host/mutex.h"

namespace pc {

/// Orders reads as the tree walk meets their directories: a directory's key is its parent's
/// key followed by its index in the parent's listing.
using WalkKey = std::vector<uint32_t>;

/// One directory to read.
struct ReadTask {
  DirectoryId dir = 0;
  DirectoryId parent = 0;
  uint64_t ticket = 0;  // the asker's number for this read, handed back with its listing
  DirectoryPlace place;
  WalkKey key;
};

/// A read done: its listing, none when it was called off.
struct FinishedRead {
  DirectoryId dir = 0;
  uint64_t ticket = 0;
  bool ahead = false;  // read ahead: counted in the window until the drive has used it
  ChargedListing listing;
};

/// Reads directories on up to `threads` workers, started as work comes, or on the thread that
/// asks for reads while there is no worker (none needed yet, or none could be started). A
/// worker is started by whichever thread finds work waiting and no worker free for it (the
/// asker as it asks for reads, a worker as it takes a piece of work), never under the lock,
/// several at once if need be. While workers there
/// are, the asker waiting for a directory takes ranges of stats only: that directory's first,
/// and those of others a bite at a time, back as soon as a read is in. Reads
/// asked for first (ReadFirst) go before all else; reads ahead are taken by the workers in walk
/// order while the budget has room for one more read as large as the largest yet (besides those
/// under way) and fewer than kWindow listings read ahead wait to be used.
/// Each read is begun by one thread, but a large directory's stats are shared out in ranges
/// to whichever thread is free; those of the directory the asker waits for before all else
/// but the reads asked for first, so that the walk goes on as soon as they can be had.
///
/// Thread contract: the constructor, the destructor and every member function are called by one
/// thread, the drive's own; the workers touch nothing outside the pool but the folder and the
/// budget.
class ReadAheadPool {
 public:
  ReadAheadPool(HostFolderRoot& root, int threads);
  /// Stops the workers; reads in progress are called off.
  ~ReadAheadPool();
  ReadAheadPool(const ReadAheadPool&) = delete;
  ReadAheadPool& operator=(const ReadAheadPool&) = delete;

  /// Queues `task` to be read ahead, in walk order, in place of one queued for its directory.
  void ReadAhead(ReadTask task) EXCLUDES(mutex_);
  /// Queues `task` before all else.
  void ReadFirst(ReadTask task) EXCLUDES(mutex_);
  /// Moves the read of `dir` (key `key`) from the queue of reads ahead to the front; false
  /// when it is not queued (begun already, or never asked).
  bool Hurry(DirectoryId dir, const WalkKey& key) EXCLUDES(mutex_);
  /// Drops every read ahead not yet begun, and gives their directories and tickets.
  std::vector<std::pair<DirectoryId, uint64_t>> DropQueued() EXCLUDES(mutex_);
  /// One listing read ahead has been used or let go: the window has room for one more.
  void Consumed() EXCLUDES(mutex_);
  /// No worker is started from now on (each takes descriptors as it starts).
  void StartNoMoreWorkers() EXCLUDES(mutex_);
  /// The budget may have room again.
  void Nudge() EXCLUDES(mutex_);

  /// Whether reads have finished since the last Collect (cheap: no lock).
  bool has_finished() const { return has_finished_.load(std::memory_order_acquire); }
  /// Moves the reads finished since the last call onto `out`.
  void Collect(std::vector<FinishedRead>& out) EXCLUDES(mutex_);
  /// Whether whole reads are under way (on any thread).
  bool Busy() EXCLUDES(mutex_);

  /// Does one piece of work for the asker, who waits for the listing of `wanted`, with `scratch`
  /// and `go_on`: without workers, any read asked for first or range of stats; with workers, a
  /// range of `wanted`'s, else the start of another range, the rest of it given back once a
  /// read has finished. With none
  /// to do, waits up to `most` for a read to finish. `go_on` may throw; the pool stays sound and
  /// the read it was doing is called off.
  void Work(DirectoryId wanted, ReaderScratch& scratch, const std::function<bool()>& go_on,
            std::chrono::milliseconds most) EXCLUDES(mutex_);

  /// The listings that may be read ahead and not yet used.
  static constexpr size_t kWindow = 512;
  /// Entries of one directory stat'ed as one piece of work.
  static constexpr size_t kRange = 128;
  /// Entries the asker stats between two looks for a finished read, in another directory's range.
  static constexpr size_t kBite = 16;

 private:
  // One directory being read, shared by the threads that stat its ranges.
  struct Job {
    Job(HostFolderRoot& root, ReadTask& task, bool read_ahead)
        : reading(root, task.dir, task.parent, std::move(task.place)),
          dir(task.dir),
          ticket(task.ticket),
          ahead(read_ahead) {}
    ListingRead reading;
    const DirectoryId dir;
    const uint64_t ticket;
    const bool ahead;
    std::atomic<size_t> ranges_left{1};
    std::atomic<bool> called_off{false};
  };
  // The stats of entries [begin, end) of a job's read.
  struct Range {
    std::shared_ptr<Job> job;
    size_t begin = 0;
    size_t end = 0;
  };
  // A piece of work: a whole read, or a range of a read under way.
  struct Piece {
    ReadTask task;
    bool ahead = false;     // the task was taken from the reads ahead
    Range range;            // with a job: this range
    bool in_bites = false;  // the range is stat'ed a bite at a time, the rest given back
                            // as soon as a read finishes (the asker's, of another directory)
  };

  bool MayReadAhead() const REQUIRES(mutex_);
  bool Runnable() const REQUIRES(mutex_);
  bool Next(Piece* piece) REQUIRES(mutex_);
  bool NextForAsker(DirectoryId wanted, Piece* piece) REQUIRES(mutex_);
  void RangesFirst(DirectoryId dir) REQUIRES(mutex_);
  bool Wake(bool may_start) REQUIRES(mutex_);
  size_t Waiting() const REQUIRES(mutex_);
  bool ReserveStart() REQUIRES(mutex_);
  void StartWorker() EXCLUDES(mutex_);
  void WorkerLoop() EXCLUDES(mutex_);
  void Run(Piece& piece, ReaderScratch& scratch, const std::function<bool()>& go_on)
      EXCLUDES(mutex_);
  void Read(Piece& piece, ReaderScratch& scratch, const std::function<bool()>& go_on)
      EXCLUDES(mutex_);
  void StatRange(const Range& range, ReaderScratch& scratch, const std::function<bool()>& go_on)
      EXCLUDES(mutex_);
  bool StatInBites(Range& range, ReaderScratch& scratch, const std::function<bool()>& go_on)
      EXCLUDES(mutex_);
  void RangeDone(Job& job) EXCLUDES(mutex_);

  HostFolderRoot& root_;
  std::atomic<bool> stop_{false};          // the workers are to end; their reads are called off
  std::atomic<bool> has_finished_{false};  // whether finished_ holds reads; written under mutex_

  // mutex_ guards the queues and counts below. Invariants, whenever it is free:
  // - a directory's read is in at most one of urgent_ and ahead_, or under way, never two;
  // - reading_ counts the whole reads under way: begun and not yet in finished_;
  // - every range in ranges_ belongs to a read under way, whose ranges_left counts it;
  // - idle_ counts the workers waiting on work_, wakes_ (at most idle_) those woken and not
  //   yet up;
  // - starting_ counts the workers being started, each then put in threads_, whose room was
  //   reserved for every worker: threads_.size() + starting_ is at most max_threads_;
  // - begun_ahead_ - consumed_ is the number of listings read ahead that the drive has not
  //   yet used or let go.
  Mutex mutex_;
  CondVar work_;  // work for an idle worker, or the end
  CondVar done_;  // a read finished, or ranges of the one the asker waits for are queued
  std::deque<ReadTask> urgent_ GUARDED_BY(mutex_);
  std::deque<Range> ranges_ GUARDED_BY(mutex_);
  std::map<std::pair<WalkKey, DirectoryId>, ReadTask> ahead_ GUARDED_BY(mutex_);
  std::vector<FinishedRead> finished_ GUARDED_BY(mutex_);
  size_t reading_ GUARDED_BY(mutex_) = 0;
  size_t begun_ahead_ GUARDED_BY(mutex_) = 0;
  size_t consumed_ GUARDED_BY(mutex_) = 0;
  size_t idle_ GUARDED_BY(mutex_) = 0;
  size_t wakes_ GUARDED_BY(mutex_) = 0;
  size_t largest_read_ GUARDED_BY(mutex_) = 0;  // the most memory one read has taken
  // The directory the asker waits for, or waited for last: its ranges go first in ranges_.
  DirectoryId wanted_ GUARDED_BY(mutex_) = 0;
  size_t starting_ GUARDED_BY(mutex_) = 0;
  size_t max_threads_ GUARDED_BY(mutex_);
  std::vector<std::thread> threads_ GUARDED_BY(mutex_);
};

}  // namespace pc
