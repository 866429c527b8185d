// The read-ahead pool: tasks in the walk's order, workers started as work comes, a waiting
// caller that keeps the display alive.
#include "pc/host/listing_pool.h"

#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <system_error>

namespace pc {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(20);
// Directories queued to read ahead at most; the others are read when the walk gets there.
constexpr size_t kMostQueued = 4 * ListingPool::kWindow;
constexpr DirectoryId kNobody = UINT32_MAX;
// What an entry takes while its directory is read, besides its place in the listing: its
// name's place in the reader's buffers, its sorting and naming.
constexpr size_t kReadingBytesPerEntry = 96;

}  // namespace

ListingPool::ListingPool(const HostFolderRoot& root, DirectoryTable& table, int threads,
                         size_t budget, std::atomic<size_t>& held_bytes)
    : root_(root),
      table_(table),
      max_threads_(threads < 1 ? 1 : static_cast<size_t>(threads)),
      budget_(budget),
      held_bytes_(held_bytes) {}

ListingPool::~ListingPool() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  // What the workers leave behind is dropped with the pool; it no longer counts.
  for (Directory& directory : directories_) {
    if (directory.finished) held_bytes_ -= directory.finished->Bytes();
  }
}

ListingPool::Directory& ListingPool::At(DirectoryId dir) {
  while (directories_.size() <= dir) directories_.emplace_back();
  return directories_[dir];
}

bool ListingPool::ReadingAhead() const {
  return held_bytes_.load(std::memory_order_relaxed) + reading_bytes_ < budget_ &&
         ahead_count_ < kWindow;
}

bool ListingPool::NextTask(Task* task) {
  if (!urgent_.empty()) {
    *task = std::move(urgent_.front());
    urgent_.pop_front();
  } else if (!ranges_.empty()) {
    *task = std::move(ranges_.extract(ranges_.begin()).value());
  } else if (!ahead_.empty() && ReadingAhead()) {
    *task = std::move(ahead_.extract(ahead_.begin()).value());
  } else {
    return false;
  }
  return true;
}

void ListingPool::Push(Task task, bool urgent) {
  bool runnable = urgent || task.range != kWhole || ReadingAhead();
  if (urgent) {
    urgent_.push_back(std::move(task));
  } else if (task.range == kWhole) {
    ahead_.insert(std::move(task));
  } else {
    ranges_.insert(std::move(task));
  }
  if (runnable) Wake();
}

// One more worker at work: an idle one woken, or a new one while there may be more.
void ListingPool::Wake() {
  if (stop_) return;  // no new worker once the pool is stopping
  if (idle_ > signals_) {
    ++signals_;
    work_.notify_one();
    return;
  }
  if (threads_.size() >= max_threads_) return;
  // The host's signals (an ending signal, a window resize) are for the thread that runs the
  // program: a worker starts with them blocked, faults and aborts aside, so none lands there.
  sigset_t blocked, before;
  sigfillset(&blocked);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&blocked, fault);
  }
  pthread_sigmask(SIG_BLOCK, &blocked, &before);
  try {
    threads_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // No thread to be had: the workers there are (or the caller of Take) do the work.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void ListingPool::Work() {
  pthread_setname_np(pthread_self(), "listing reader");
  ReaderScratch scratch;
  auto go_on = [this] { return !stop_.load(std::memory_order_relaxed); };
  std::unique_lock lock(mutex_);
  while (!stop_) {
    Task task;
    if (!NextTask(&task)) {
      ++idle_;
      work_.wait(lock, [&] { return signals_ > 0 || stop_; });
      if (signals_ > 0) --signals_;
      --idle_;
      continue;
    }
    RunTask(task, scratch, lock, go_on);
  }
}

// Runs one task with the lock held on entry and on return, not while it works.
void ListingPool::RunTask(const Task& task, ReaderScratch& scratch,
                          std::unique_lock<std::mutex>& lock, const std::function<bool()>& go_on) {
  Directory& directory = At(task.dir);
  if (task.range != kWhole) {
    if (directory.job) StatRange(task.dir, directory.job, task.range, scratch, lock, go_on);
    return;
  }
  if (directory.stage != Directory::kQueued) return;  // forgotten since it was queued
  directory.stage = Directory::kReading;
  if (!directory.demanded) {
    directory.ahead = true;
    ++ahead_count_;
  }
  auto job = std::make_shared<Job>(root_, table_, task.dir);
  directory.job = job;
  lock.unlock();
  bool started = job->reading.Start(scratch, go_on);
  size_t ranges = (job->reading.size() + kRange - 1) / kRange;
  job->ranges_left = ranges == 0 ? 1 : ranges;
  lock.lock();
  if (!started) {
    job->called_off = true;
    return;
  }
  job->bytes = job->reading.size() * (sizeof(HostEntry) + kReadingBytesPerEntry);
  reading_bytes_ += job->bytes;
  // The ranges after the first go to whoever is free; this worker takes the first.
  for (size_t range = 1; range < ranges; ++range) {
    Push({directory.key, static_cast<uint32_t>(range), task.dir}, directory.demanded);
  }
  StatRange(task.dir, job, 0, scratch, lock, go_on);
}

void ListingPool::StatRange(DirectoryId dir, const std::shared_ptr<Job>& job, size_t range,
                            ReaderScratch& scratch, std::unique_lock<std::mutex>& lock,
                            const std::function<bool()>& go_on) {
  std::shared_ptr<Job> keep = job;  // the directory may let go of it meanwhile
  lock.unlock();
  size_t begin = range * kRange;
  size_t end = std::min(keep->reading.size(), begin + kRange);
  if (begin < end && !keep->reading.Stat(begin, end, scratch, go_on)) keep->called_off = true;
  bool last = keep->ranges_left.fetch_sub(1, std::memory_order_acq_rel) == 1;
  lock.lock();
  if (last) Finish(dir, *keep, lock);
}

void ListingPool::Finish(DirectoryId dir, Job& job, std::unique_lock<std::mutex>& lock) {
  reading_bytes_ -= job.bytes;
  job.bytes = 0;
  if (job.called_off) return;  // the pool is stopping
  lock.unlock();
  std::unique_ptr<HostListing> listing = job.reading.Finish(table_);
  lock.lock();
  Publish(dir, std::move(listing));
}

void ListingPool::Publish(DirectoryId dir, std::unique_ptr<HostListing> listing) {
  Directory& directory = At(dir);
  directory.job.reset();
  if (directory.stale) {
    // Forgotten while it was read: what was read may be out of date.
    directory.stale = false;
    directory.stage = Directory::kUnknown;
    if (directory.ahead) --ahead_count_;
    directory.ahead = false;
  } else {
    // The subdirectories that the walk enters, queued in its order.
    for (size_t i = 0; i < listing->entries.size(); ++i) {
      const HostEntry& entry = listing->entries[i];
      if (!entry.enterable()) continue;
      Directory& child = At(entry.child());
      if (!child.keyed) {
        child.key = directory.key;
        child.key.push_back(static_cast<uint32_t>(i));
        child.keyed = true;
      }
      if ((entry.attributes & (attr::kHidden | attr::kSystem)) == 0 &&
          child.stage == Directory::kUnknown && ahead_.size() < kMostQueued) {
        child.stage = Directory::kQueued;
        Push({child.key, kWhole, entry.child()}, false);
      }
    }
    held_bytes_ += listing->Bytes();
    directory.finished = std::move(listing);
    directory.stage = Directory::kFinished;
  }
  if (waited_for_ == dir) done_.notify_all();
}

void ListingPool::Demand(DirectoryId dir) {
  Directory& directory = At(dir);
  directory.demanded = true;
  if (directory.stage == Directory::kQueued) {
    auto queued = ahead_.find(Task{directory.key, kWhole, dir});
    if (queued != ahead_.end()) {
      ahead_.erase(queued);
      Push({directory.key, kWhole, dir}, true);
    }
  } else if (directory.stage == Directory::kReading) {
    // Its ranges not yet begun go before all else.
    for (auto it = ranges_.lower_bound(Task{directory.key, 0, 0});
         it != ranges_.end() && it->key == directory.key;) {
      if (it->dir != dir) {
        ++it;
        continue;
      }
      Task task = *it;
      it = ranges_.erase(it);
      Push(std::move(task), true);
    }
  }
}

std::unique_ptr<HostListing> ListingPool::Take(DirectoryId dir,
                                               const std::function<void()>& progress) {
  std::unique_lock lock(mutex_);
  auto last_progress = std::chrono::steady_clock::now();
  for (;;) {
    Directory& directory = At(dir);
    if (directory.stage == Directory::kFinished) {
      std::unique_ptr<HostListing> listing = std::move(directory.finished);
      directory.stage = Directory::kTaken;
      directory.demanded = false;
      held_bytes_ -= listing->Bytes();
      if (directory.ahead) --ahead_count_;
      directory.ahead = false;
      waited_for_ = kNobody;
      if (!ahead_.empty() && ReadingAhead()) Wake();  // room again to read ahead
      return listing;
    }
    if (directory.stage == Directory::kUnknown || directory.stage == Directory::kTaken) {
      directory.stage = Directory::kQueued;
      directory.demanded = true;
      Push({directory.key, kWhole, dir}, true);
    } else if (!directory.demanded) {
      Demand(dir);
    }
    waited_for_ = dir;
    if (threads_.empty()) {
      // No worker could be started: the work is done here.
      if (!own_scratch_) own_scratch_ = std::make_unique<ReaderScratch>();
      Task task;
      if (NextTask(&task)) {
        RunTask(task, *own_scratch_, lock, [&] {
          progress();
          return true;
        });
      }
      continue;
    }
    done_.wait_for(lock, kProgressInterval);
    auto now = std::chrono::steady_clock::now();
    if (now - last_progress >= kProgressInterval) {
      last_progress = now;
      lock.unlock();
      progress();
      lock.lock();
    }
  }
}

void ListingPool::Forget(DirectoryId dir) {
  std::lock_guard lock(mutex_);
  Directory& directory = At(dir);
  switch (directory.stage) {
    case Directory::kQueued:
      // Not begun: a read from the urgent queue reads it as it is now; one queued ahead is
      // dropped.
      if (ahead_.erase(Task{directory.key, kWhole, dir}) > 0) directory.stage = Directory::kUnknown;
      break;
    case Directory::kReading: directory.stale = true; break;
    case Directory::kFinished:
      held_bytes_ -= directory.finished->Bytes();
      directory.finished.reset();
      directory.stage = Directory::kUnknown;
      if (directory.ahead) --ahead_count_;
      directory.ahead = false;
      break;
    default: break;
  }
}

}  // namespace pc
