// Locks that say what they guard. A field is marked with the lock that
// guards it (TABRIX_GUARDED_BY), a function with the lock it needs
// (TABRIX_REQUIRES), and clang's thread-safety analysis (-Wthread-safety)
// checks every use; other compilers take the marks as nothing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TABRIX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define TABRIX_THREAD_ATTRIBUTE(x)
#endif

#define TABRIX_CAPABILITY(x) TABRIX_THREAD_ATTRIBUTE(capability(x))
#define TABRIX_SCOPED_CAPABILITY TABRIX_THREAD_ATTRIBUTE(scoped_lockable)
#define TABRIX_GUARDED_BY(x) TABRIX_THREAD_ATTRIBUTE(guarded_by(x))
#define TABRIX_PT_GUARDED_BY(x) TABRIX_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define TABRIX_REQUIRES(...) TABRIX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define TABRIX_EXCLUDES(...) TABRIX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define TABRIX_ACQUIRE(...) TABRIX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define TABRIX_RELEASE(...) TABRIX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define TABRIX_ASSERT_CAPABILITY(x) TABRIX_THREAD_ATTRIBUTE(assert_capability(x))
#define TABRIX_NO_THREAD_SAFETY_ANALYSIS TABRIX_THREAD_ATTRIBUTE(no_thread_safety_analysis)

namespace tabrix {

class TABRIX_CAPABILITY("mutex") Mutex {
 public:
  // A thread that finds the mutex held tries again for a little while
  // before it sleeps: the pipeline holds its mutexes for a microsecond or
  // two, and a sleep and a wake-up cost many times that.
  void lock() TABRIX_ACQUIRE() {
    for (int i = 0; i < kTries; ++i) {
      if (mutex_.try_lock()) return;
      pause();
    }
    mutex_.lock();
  }
  void unlock() TABRIX_RELEASE() { mutex_.unlock(); }
  // Tells the analysis that the calling thread holds the mutex: where a
  // function is called with it held by code that cannot name it (a thread
  // pool that calls back into its work).
  void assertHeld() const TABRIX_ASSERT_CAPABILITY(this) {}

 private:
  friend class MutexLock;
  static constexpr int kTries = 100;
  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
  }
  std::mutex mutex_;
};

// Holds a mutex for its scope; unlock() and lock() let go of it for a while
// and take it again, and a condition variable waits with it.
class TABRIX_SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) TABRIX_ACQUIRE(mutex) : mutex_(mutex) { lock(); }
  ~MutexLock() TABRIX_RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() TABRIX_RELEASE() { lock_.unlock(); }
  void lock() TABRIX_ACQUIRE() {
    mutex_.lock();
    lock_ = std::unique_lock<std::mutex>(mutex_.mutex_, std::adopt_lock);
  }

  // Waits on the condition, the mutex let go meanwhile and held again when
  // it returns.
  void wait(std::condition_variable& condition) { condition.wait(lock_); }
  template <typename Clock, typename Duration>
  void waitUntil(std::condition_variable& condition,
                 const std::chrono::time_point<Clock, Duration>& time) {
    condition.wait_until(lock_, time);
  }

 private:
  Mutex& mutex_;
  std::unique_lock<std::mutex> lock_;
};

}  // namespace tabrix
