// A mutex and a condition variable that clang's thread-safety analysis understands, and the
// attributes that say what a mutex guards and which functions must hold it. Under another
// compiler the attributes are empty and the classes are the standard ones.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define DIRSURVEY_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define DIRSURVEY_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) DIRSURVEY_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY DIRSURVEY_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) DIRSURVEY_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) DIRSURVEY_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) DIRSURVEY_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) DIRSURVEY_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) DIRSURVEY_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

namespace pc {

/// A mutex whose holders the compiler checks.
class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class CondVar;
  std::mutex mutex_;
};

/// Holds a Mutex for the life of the scope.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

/// A condition variable waited on with a Mutex held; the wait lets the mutex go meanwhile and
/// holds it again on return. A wait may end without a signal.
class CondVar {
 public:
  void Wait(Mutex& mutex) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    cv_.wait(lock);
    lock.release();
  }
  void WaitFor(Mutex& mutex, std::chrono::milliseconds most) REQUIRES(mutex) {
    std::unique_lock lock(mutex.mutex_, std::adopt_lock);
    cv_.wait_for(lock, most);
    lock.release();
  }
  void Signal() { cv_.notify_one(); }
  void SignalAll() { cv_.notify_all(); }

 private:
  std::condition_variable cv_;
};

}  // namespace pc
