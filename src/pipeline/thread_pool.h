// Threads that run tasks: the calling thread and as many more as there is
// work for, up to a most. The pool knows nothing of what its tasks do: its
// work hands out a task under the pool's mutex, runs it without the mutex,
// and tells whether any work is left. A thread that takes a task wakes the
// next idle one if another task is there, and a thread that ends a task
// looks for the next itself, so that work spreads over the threads as fast
// as it comes and a run of small tasks stays on one thread. A task may
// leave a task to follow on its thread; what else it offers, the work
// wakes a thread for.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

#include "thread_safety.h"

namespace tabrix {

template <typename Task>
class ThreadPool {
 public:
  class Work {
   public:
    virtual ~Work() = default;
    // Called with the pool's mutex held. With task null, whether a task is
    // there; else takes it.
    virtual bool takeTask(Task* task) = 0;
    // Called with the pool's mutex held: whether any task is there or
    // still running, or may come.
    virtual bool workLeft() = 0;
    // Runs the task on the thread of the given slot (0 for the calling
    // thread), without the mutex; leaves in task what is to follow on this
    // thread (nothing, or a task). Never throws. True when the thread is
    // to end (it gave its task back for want of memory, so that fewer
    // threads hold memory at once).
    virtual bool runTask(Task& task, unsigned slot) = 0;
  };

  using StartThread = std::function<std::thread(std::function<void()>)>;

  // mutex guards the work's state as well as the pool's; most counts the
  // calling thread.
  ThreadPool(Mutex& mutex, Work& work, unsigned most, StartThread startThread)
      : mutex_(mutex), work_(work), mostSlots_(std::max(1u, most)), most_(mostSlots_),
        startThread_(std::move(startThread)) {
    // A thread started is kept at once: no allocation may fail between.
    const MutexLock lock(mutex_);
    threads_.reserve(mostSlots_);
  }
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;
  ~ThreadPool() { joinAll(); }

  // Slots go from 0 to this, less one.
  unsigned slots() const { return mostSlots_; }

  // Works on the calling thread until no work is left, the other threads
  // with it, and joins them.
  void run() {
    workOn(0);
    joinAll();
  }

  // Called with the mutex held, by the work: wakes an idle thread, or
  // starts one, when a task is there for it.
  void wake() {
    mutex_.assertHeld();
    startThreadIfUseful();
    wakeOne();
  }
  // Called with the mutex held: the threads at work, the calling one
  // included.
  unsigned threadsAtWork() const {
    mutex_.assertHeld();
    return workers_;
  }
  unsigned threadsAtWorkWithoutLock() const {
    return workersRead_.load(std::memory_order_relaxed);
  }

 private:
  // A thread woken and not yet awake is not woken again: a thread that
  // reads on, step after step, would otherwise wake one for the same task
  // at every step until the first woken takes it.
  void wakeOne() TABRIX_REQUIRES(mutex_) {
    if (idle_ > waking_ && work_.takeTask(nullptr)) {
      ++waking_;
      changed_.notify_one();
    }
  }

  void workOn(unsigned slot) {
    MutexLock lock(mutex_);
    for (;;) {
      Task task;
      if (work_.takeTask(&task)) {
        ++running_;
        startThreadIfUseful();
        wakeOne();
        lock.unlock();
        bool retire = false;
        // The tasks that follow on this thread take no lock of the pool's:
        // a run of small files would take it at every step of each, and a
        // stream read on at every read. The work wakes a thread (wake())
        // for what such a task offers the others.
        do {
          retire = work_.runTask(task, slot);
        } while (!retire && task.kind != Task::Kind::None);
        lock.lock();
        --running_;
        if (retire && retireThread(slot, lock)) return;
        continue;
      }
      if (running_ == 0 && !work_.workLeft()) {
        // Every thread ends, and the calling thread, if it retired, ends
        // the run.
        changed_.notify_all();
        ended_.notify_all();
        return;
      }
      ++idle_;
      lock.wait(changed_);
      --idle_;
      // Woken, or by chance: either way one thread fewer is on its way.
      if (waking_ > 0) --waking_;
    }
  }

  // Ends the thread, but the calling one, which waits for the others to
  // end the work, since it ends the run.
  bool retireThread(unsigned slot, MutexLock& lock) TABRIX_REQUIRES(mutex_) {
    most_ = std::max(1u, workers_ - 1);
    --workers_;
    workersRead_.store(workers_, std::memory_order_relaxed);
    // The task to run again is there for the others.
    changed_.notify_all();
    if (slot != 0) return true;
    while (running_ > 0 || work_.workLeft()) lock.wait(ended_);
    return true;
  }

  // Starts a thread when there is more work than the threads at it.
  void startThreadIfUseful() TABRIX_REQUIRES(mutex_) {
    if (idle_ > 0 || workers_ >= most_ || !work_.takeTask(nullptr)) return;
    const unsigned slot = nextSlot_;
    try {
      std::function<void()> body = [this, slot] { workOn(slot); };
      threads_.push_back(startThread_ ? startThread_(std::move(body)) : std::thread(std::move(body)));
    } catch (const std::exception&) {
      // No thread can start: the work goes on with those there are.
      most_ = workers_;
      return;
    }
    ++nextSlot_;
    ++workers_;
    workersRead_.store(workers_, std::memory_order_relaxed);
  }

  void joinAll() TABRIX_EXCLUDES(mutex_) {
    std::vector<std::thread> threads;
    {
      const MutexLock lock(mutex_);
      threads.swap(threads_);
    }
    for (std::thread& thread : threads) {
      if (thread.joinable()) thread.join();
    }
  }

  Mutex& mutex_;
  Work& work_;
  const unsigned mostSlots_;
  // Wakes an idle thread when work may be there: one at a time, each woken
  // thread waking the next once it has a task, so that a task does not
  // wake every thread.
  std::condition_variable changed_;
  std::condition_variable ended_;  // the work ended
  unsigned most_ TABRIX_GUARDED_BY(mutex_);
  unsigned workers_ TABRIX_GUARDED_BY(mutex_) = 1;  // the calling thread too
  unsigned idle_ TABRIX_GUARDED_BY(mutex_) = 0;
  unsigned waking_ TABRIX_GUARDED_BY(mutex_) = 0;  // of the idle, woken and not yet awake
  unsigned running_ TABRIX_GUARDED_BY(mutex_) = 0;  // tasks being run
  // The slot of the next thread started: slots are never shared, and fewer
  // than most, for no thread starts after one has ended.
  unsigned nextSlot_ TABRIX_GUARDED_BY(mutex_) = 1;
  std::atomic<unsigned> workersRead_{1};
  const StartThread startThread_;
  std::vector<std::thread> threads_ TABRIX_GUARDED_BY(mutex_);
};

}  // namespace tabrix
