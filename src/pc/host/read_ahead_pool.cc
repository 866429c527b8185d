// The read-ahead workers: queues of whole reads and ranges, workers started as work comes,
// finished reads handed back.
#include "pc/host/read_ahead_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>

namespace pc {

ReadAheadPool::ReadAheadPool(HostFolderRoot& root, int threads)
    : root_(root), max_threads_(threads < 0 ? 0 : static_cast<size_t>(threads)) {
  MutexLock lock(mutex_);
  threads_.reserve(max_threads_);  // so that a thread once started is always kept
}

ReadAheadPool::~ReadAheadPool() {
  {
    MutexLock lock(mutex_);
    stop_ = true;
  }
  work_.SignalAll();
  // A worker being started goes into threads_ once it is made; none is started after.
  std::vector<std::thread> threads;
  for (;;) {
    {
      MutexLock lock(mutex_);
      if (starting_ == 0) {
        threads.swap(threads_);
        break;
      }
    }
    std::this_thread::yield();
  }
  for (std::thread& thread : threads) thread.join();
}

void ReadAheadPool::ReadAhead(ReadTask task) {
  bool start = false;
  {
    MutexLock lock(mutex_);
    auto key = std::make_pair(task.key, task.dir);
    ahead_.insert_or_assign(std::move(key), std::move(task));
    start = Runnable() && Wake(true);
  }
  if (start) StartWorker();
}

void ReadAheadPool::ReadFirst(ReadTask task) {
  bool start = false;
  {
    MutexLock lock(mutex_);
    urgent_.push_back(std::move(task));
    // Without a worker the asker reads it: no worker for one read alone.
    start = !threads_.empty() && Wake(true);
  }
  if (start) StartWorker();
}

bool ReadAheadPool::Hurry(DirectoryId dir, const WalkKey& key) {
  bool start = false;
  {
    MutexLock lock(mutex_);
    auto queued = ahead_.find(std::make_pair(key, dir));
    if (queued == ahead_.end()) return false;
    urgent_.push_back(std::move(queued->second));
    ahead_.erase(queued);
    start = !threads_.empty() && Wake(true);
  }
  if (start) StartWorker();
  return true;
}

std::vector<std::pair<DirectoryId, uint64_t>> ReadAheadPool::DropQueued() {
  std::map<std::pair<WalkKey, DirectoryId>, ReadTask> dropped;
  {
    MutexLock lock(mutex_);
    dropped.swap(ahead_);
  }
  std::vector<std::pair<DirectoryId, uint64_t>> tasks;
  for (const auto& [key, task] : dropped) tasks.emplace_back(task.dir, task.ticket);
  return tasks;
}

void ReadAheadPool::Consumed() {
  bool start = false;
  {
    MutexLock lock(mutex_);
    ++consumed_;
    start = Runnable() && Wake(true);
  }
  if (start) StartWorker();
}

void ReadAheadPool::StartNoMoreWorkers() {
  MutexLock lock(mutex_);
  max_threads_ = threads_.size() + starting_;  // those starting now are the last
}

void ReadAheadPool::Nudge() {
  bool start = false;
  {
    MutexLock lock(mutex_);
    start = Runnable() && Wake(true);
  }
  if (start) StartWorker();
}

void ReadAheadPool::Collect(std::vector<FinishedRead>& out) {
  MutexLock lock(mutex_);
  for (FinishedRead& read : finished_) out.push_back(std::move(read));
  finished_.clear();
  has_finished_.store(false, std::memory_order_release);
}

bool ReadAheadPool::Busy() {
  MutexLock lock(mutex_);
  return reading_ > 0;
}

// Whether a worker may begin a read ahead.
bool ReadAheadPool::MayReadAhead() const {
  if (ahead_.empty() || begun_ahead_ - consumed_ >= kWindow) return false;
  // Until a read has shown how large they are, one at a time.
  return largest_read_ == 0
             ? reading_ == 0
             : root_.budget.used() + (reading_ + 1) * largest_read_ < root_.budget.limit();
}

// Whether there is work for a worker.
bool ReadAheadPool::Runnable() const {
  return !ranges_.empty() || !urgent_.empty() || MayReadAhead();
}

// A worker's next piece of work: a read asked for first, then a range of the directory the
// asker waits for, then a read ahead, so that the workers read directories of their own, then
// a range of another directory under way. A worker alone leaves the asker's ranges to the
// asker: it begins the reads, and the asker stats what they leave, neither waiting on the
// other.
bool ReadAheadPool::Next(Piece* piece) {
  if (!Runnable()) return false;
  const bool wanted_range =
      !ranges_.empty() && ranges_.front().job->dir == wanted_ && threads_.size() > 1;
  if (!urgent_.empty()) {
    piece->task = std::move(urgent_.front());
    urgent_.pop_front();
  } else if (!wanted_range && MayReadAhead()) {
    piece->task = std::move(ahead_.begin()->second);
    ahead_.erase(ahead_.begin());
    piece->ahead = true;
    ++begun_ahead_;
  } else {
    piece->range = std::move(ranges_.front());
    ranges_.pop_front();
    return true;
  }
  ++reading_;
  return true;
}

// The asker's next piece of work while it waits for `wanted`. Without workers it does what
// there is, a read asked for first before ranges. With workers it takes ranges only (short
// pieces, so that the display is kept alive meanwhile): `wanted`'s own first, another's in
// bites, so that it is back to the tree walk soon after that listing is in.
bool ReadAheadPool::NextForAsker(DirectoryId wanted, Piece* piece) {
  const bool alone = threads_.empty();
  if (alone && !urgent_.empty()) {
    piece->task = std::move(urgent_.front());
    urgent_.pop_front();
    ++reading_;
    return true;
  }
  auto range = alone ? ranges_.begin()
                     : std::find_if(ranges_.begin(), ranges_.end(),
                                    [&](const Range& r) { return r.job->dir == wanted; });
  if (range == ranges_.end()) {
    if (ranges_.empty()) return false;
    range = ranges_.begin();
    piece->in_bites = true;
  }
  piece->range = std::move(*range);
  ranges_.erase(range);
  return true;
}

// One more worker at work: an idle one woken; else, when `may_start`, true when the caller is
// to start a new one (StartWorker) once it has let the lock go.
bool ReadAheadPool::Wake(bool may_start) {
  if (stop_) return false;
  if (idle_ > wakes_) {
    ++wakes_;
    work_.Signal();
    return false;
  }
  return may_start && ReserveStart();
}

// About how many pieces of work wait for a worker.
size_t ReadAheadPool::Waiting() const {
  return ranges_.size() + urgent_.size() + (MayReadAhead() ? ahead_.size() : 0);
}

// Whether the caller is to start a worker: there may be more, and more work waits than the
// workers being started will take.
bool ReadAheadPool::ReserveStart() {
  if (stop_ || threads_.size() + starting_ >= max_threads_ || Waiting() <= starting_) {
    return false;
  }
  try {
    root_.calls.BeforeThreadStart();
  } catch (const std::system_error&) {
    return false;  // no thread to be had: the workers there are, and the asker, do the work
  } catch (const std::bad_alloc&) {
    return false;  // likewise when the thread's own state could not be made
  }
  ++starting_;
  return true;
}

void ReadAheadPool::StartWorker() {
  // The host's signals (an ending signal, a window resize) are for the thread that runs the
  // program: a worker starts with them blocked, faults and aborts aside, so none lands there.
  sigset_t blocked, before;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&blocked, fault);
  }
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  std::thread worker;
  try {
    worker = std::thread([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
    // No thread to be had: the workers there are, and the asker, do the work.
  } catch (const std::bad_alloc&) {
    // Likewise when the thread's own state could not be made.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  MutexLock lock(mutex_);
  --starting_;
  if (worker.joinable()) threads_.push_back(std::move(worker));  // into the room reserved
}

void ReadAheadPool::WorkerLoop() {
  pthread_setname_np(pthread_self(), "listing reader");
  ReaderScratch scratch(root_.budget);
  auto go_on = [this] { return !stop_.load(std::memory_order_relaxed); };
  for (;;) {
    Piece piece;
    bool start = false;
    {
      MutexLock lock(mutex_);
      while (!stop_ && !Next(&piece)) {
        ++idle_;
        work_.Wait(mutex_);
        if (wakes_ > 0) --wakes_;
        --idle_;
      }
      if (stop_) return;
      // More work waits and no worker is free for it: one more worker, started from here.
      start = Runnable() && idle_ <= wakes_ && ReserveStart();
    }
    if (start) StartWorker();
    Run(piece, scratch, go_on);
  }
}

void ReadAheadPool::Work(DirectoryId wanted, ReaderScratch& scratch,
                         const std::function<bool()>& go_on, std::chrono::milliseconds most) {
  Piece piece;
  {
    MutexLock lock(mutex_);
    if (wanted != wanted_) {
      // The ranges of the directory waited for now go first, for every thread.
      wanted_ = wanted;
      RangesFirst(wanted);
    }
    if (!NextForAsker(wanted, &piece)) {
      if (finished_.empty()) done_.WaitFor(mutex_, most);
      return;
    }
  }
  Run(piece, scratch, go_on);
}

// Puts the ranges of `dir` first in ranges_, the others keeping their order. A read's ranges
// are queued side by side, so they are mostly one run, moved in place; a stable partition
// would take a buffer as large as the queue (thousands of ranges on large trees) each time,
// with the lock held.
void ReadAheadPool::RangesFirst(DirectoryId dir) {
  auto of_dir = [dir](const Range& r) { return r.job->dir == dir; };
  auto first = std::find_if(ranges_.begin(), ranges_.end(), of_dir);
  if (first == ranges_.end()) return;
  auto last = std::find_if_not(first, ranges_.end(), of_dir);
  if (std::none_of(last, ranges_.end(), of_dir)) {
    std::rotate(ranges_.begin(), first, last);
    return;
  }
  std::stable_partition(ranges_.begin(), ranges_.end(), of_dir);
}

void ReadAheadPool::Run(Piece& piece, ReaderScratch& scratch, const std::function<bool()>& go_on) {
  if (piece.range.job) {
    if (!piece.in_bites || StatInBites(piece.range, scratch, go_on)) {
      StatRange(piece.range, scratch, go_on);
    }
  } else {
    Read(piece, scratch, go_on);
  }
}

void ReadAheadPool::Read(Piece& piece, ReaderScratch& scratch, const std::function<bool()>& go_on) {
  auto job = std::make_shared<Job>(root_, piece.task, piece.ahead);
  bool started = false;
  try {
    started = job->reading.Start(scratch, go_on);
  } catch (...) {
    job->called_off = true;
    RangeDone(*job);
    throw;
  }
  if (!started) job->called_off = true;
  size_t ranges = std::max<size_t>(1, (job->reading.size() + kRange - 1) / kRange);
  if (!started) ranges = 1;
  job->ranges_left = ranges;
  size_t starts = 0;
  {
    MutexLock lock(mutex_);
    largest_read_ = std::max(largest_read_, job->reading.most_bytes());
    // The ranges after the first go to whoever is free; this thread takes the first. Those of
    // the directory the asker waits for go before all others.
    auto at = job->dir == wanted_ ? ranges_.begin() : ranges_.end();
    for (size_t range = 1; range < ranges; ++range) {
      at = ranges_.insert(
               at, {job, range * kRange, std::min(job->reading.size(), (range + 1) * kRange)}) +
           1;
      if (Wake(true)) ++starts;
    }
    // The asker may be waiting for this read to finish with nothing to do: it can help now.
    if (job->dir == wanted_ && ranges > 1) done_.SignalAll();
  }
  for (; starts > 0; --starts) StartWorker();
  StatRange({job, 0, std::min(job->reading.size(), kRange)}, scratch, go_on);
}

// Stats `range` from its start a bite at a time while no read has finished. True when what
// is left of it is to be stat'ed now, whole; false when it was given back to the queue.
bool ReadAheadPool::StatInBites(Range& range, ReaderScratch& scratch,
                                const std::function<bool()>& go_on) {
  Job& job = *range.job;
  size_t begin = range.begin;
  for (; begin < range.end && !job.called_off; begin = std::min(range.end, begin + kBite)) {
    if (has_finished()) {
      MutexLock lock(mutex_);
      ranges_.push_front({range.job, begin, range.end});
      Wake(false);
      return false;
    }
    try {
      if (!job.reading.Stat(begin, std::min(range.end, begin + kBite), scratch, go_on)) {
        job.called_off = true;
      }
    } catch (...) {
      job.called_off = true;
      RangeDone(job);
      throw;
    }
  }
  range.begin = begin;
  return true;
}

void ReadAheadPool::StatRange(const Range& range, ReaderScratch& scratch,
                              const std::function<bool()>& go_on) {
  Job& job = *range.job;
  size_t begin = range.begin;
  size_t end = range.end;
  try {
    if (!job.called_off && begin < end && !job.reading.Stat(begin, end, scratch, go_on)) {
      job.called_off = true;
    }
  } catch (...) {
    job.called_off = true;
    RangeDone(job);
    throw;
  }
  RangeDone(job);
}

// One range of `job` done (or given up); the last one finishes the read.
void ReadAheadPool::RangeDone(Job& job) {
  if (job.ranges_left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  FinishedRead read{job.dir, job.ticket, job.ahead, {}};
  if (!job.called_off) {
    read.listing = job.reading.Finish();
    // Here, on the reading thread, rather than on the drive's.
    read.listing.HoldIfRoom();
    read.listing.ParkLeaf();
  }
  MutexLock lock(mutex_);
  --reading_;
  finished_.push_back(std::move(read));
  has_finished_.store(true, std::memory_order_release);
  done_.SignalAll();
}

}  // namespace pc
