// The read-ahead workers: queues of whole reads and ranges, workers started as work comes,
// finished reads handed back.
#include "pc/host/read_ahead_pool.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <new>
#include <system_error>

namespace pc {

ReadAheadPool::ReadAheadPool(HostFolderRoot& root, int threads)
    : root_(root), max_threads_(threads < 0 ? 0 : static_cast<size_t>(threads)) {
  MutexLock lock(mutex_);
  threads_.reserve(max_threads_);  // so that a thread once started is always kept
}

ReadAheadPool::~ReadAheadPool() {
  std::vector<std::thread> threads;
  {
    MutexLock lock(mutex_);
    stop_ = true;
    threads.swap(threads_);
  }
  work_.SignalAll();
  for (std::thread& thread : threads) thread.join();
}

void ReadAheadPool::ReadAhead(ReadTask task) {
  MutexLock lock(mutex_);
  auto key = std::make_pair(task.key, task.dir);
  ahead_.insert_or_assign(std::move(key), std::move(task));
  if (Runnable(false)) Wake();
}

void ReadAheadPool::ReadFirst(ReadTask task) {
  MutexLock lock(mutex_);
  urgent_.push_back(std::move(task));
  if (!threads_.empty()) Wake();  // else the asker reads it: no worker for one read alone
}

bool ReadAheadPool::Hurry(DirectoryId dir, const WalkKey& key) {
  MutexLock lock(mutex_);
  auto queued = ahead_.find(std::make_pair(key, dir));
  if (queued == ahead_.end()) return false;
  urgent_.push_back(std::move(queued->second));
  ahead_.erase(queued);
  if (!threads_.empty()) Wake();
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
  MutexLock lock(mutex_);
  ++consumed_;
  if (Runnable(false)) Wake();
}

void ReadAheadPool::StartNoMoreWorkers() {
  MutexLock lock(mutex_);
  max_threads_ = threads_.size();
}

void ReadAheadPool::Nudge() {
  MutexLock lock(mutex_);
  if (Runnable(false)) Wake();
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

// Whether there is work for a worker (`asker` false) or for the asker's thread, which takes
// whole reads only while there is no worker, but ranges of stats (short pieces) at any time.
bool ReadAheadPool::Runnable(bool asker) const {
  if (!ranges_.empty()) return true;
  if (asker) return threads_.empty() && !urgent_.empty();
  return !urgent_.empty() || MayReadAhead();
}

// The next piece of work: a read asked for first, then (for a worker) a read ahead, so that
// the workers read directories of their own, then a range of a directory under way.
bool ReadAheadPool::Next(bool asker, Piece* piece) {
  if (!Runnable(asker)) return false;
  if (!urgent_.empty() && (!asker || threads_.empty())) {
    piece->task = std::move(urgent_.front());
    urgent_.pop_front();
  } else if (!asker && MayReadAhead()) {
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

// One more worker at work: an idle one woken, or a new one while there may be more.
void ReadAheadPool::Wake() {
  if (stop_) return;
  if (idle_ > wakes_) {
    ++wakes_;
    work_.Signal();
  } else if (threads_.size() < max_threads_) {
    StartWorker();
  }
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
  try {
    root_.calls.BeforeThreadStart();
    threads_.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
    // No thread to be had: the workers there are, and the asker, do the work.
  } catch (const std::bad_alloc&) {
    // Likewise when the thread's own state could not be made.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void ReadAheadPool::WorkerLoop() {
  pthread_setname_np(pthread_self(), "listing reader");
  ReaderScratch scratch(root_.budget);
  auto go_on = [this] { return !stop_.load(std::memory_order_relaxed); };
  for (;;) {
    Piece piece;
    {
      MutexLock lock(mutex_);
      while (!stop_ && !Next(false, &piece)) {
        ++idle_;
        work_.Wait(mutex_);
        if (wakes_ > 0) --wakes_;
        --idle_;
      }
      if (stop_) return;
    }
    Run(piece, scratch, go_on);
  }
}

void ReadAheadPool::Work(ReaderScratch& scratch, const std::function<bool()>& go_on,
                         std::chrono::milliseconds most) {
  Piece piece;
  {
    MutexLock lock(mutex_);
    if (!Next(true, &piece)) {
      if (finished_.empty()) done_.WaitFor(mutex_, most);
      return;
    }
  }
  Run(piece, scratch, go_on);
}

void ReadAheadPool::Run(Piece& piece, ReaderScratch& scratch, const std::function<bool()>& go_on) {
  if (piece.range.job) {
    StatRange(piece.range, scratch, go_on);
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
  {
    MutexLock lock(mutex_);
    largest_read_ = std::max(largest_read_, job->reading.most_bytes());
    // The ranges after the first go to whoever is free; this thread takes the first.
    for (size_t range = 1; range < ranges; ++range) {
      ranges_.push_back({job, range});
      Wake();
    }
  }
  StatRange({job, 0}, scratch, go_on);
}

void ReadAheadPool::StatRange(const Range& range, ReaderScratch& scratch,
                              const std::function<bool()>& go_on) {
  Job& job = *range.job;
  size_t begin = range.index * kRange;
  size_t end = std::min(job.reading.size(), begin + kRange);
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
  if (!job.called_off) read.listing = job.reading.Finish();
  MutexLock lock(mutex_);
  --reading_;
  finished_.push_back(std::move(read));
  has_finished_.store(true, std::memory_order_release);
  done_.SignalAll();
}

}  // namespace pc
