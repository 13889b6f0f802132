#include "cli/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tabrix {
namespace {

constexpr auto kWaitingEvery = std::chrono::milliseconds(250);

struct Slot {
  InputJob job;
  JobOutcome outcome;
  bool done = false;
};

class Pool {
 public:
  Pool(unsigned workers, const JobCallbacks& callbacks) : callbacks_(callbacks) {
    threads_.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
  }
  ~Pool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
      toStart_.clear();
    }
    startable_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  void start(Slot& slot) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      toStart_.push_back(&slot);
    }
    startable_.notify_one();
  }

  // Waits until the slot is done; false after a while without it, for the
  // caller to show progress.
  bool waitFor(Slot& slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    return finished_.wait_for(lock, kWaitingEvery, [&] { return slot.done; });
  }

 private:
  void work() {
    for (;;) {
      Slot* slot = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        startable_.wait(lock, [&] { return stopping_ || !toStart_.empty(); });
        if (toStart_.empty()) return;
        slot = toStart_.front();
        toStart_.pop_front();
      }
      JobOutcome outcome = callbacks_.run(slot->job);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        slot->outcome = std::move(outcome);
        slot->done = true;
      }
      finished_.notify_all();
    }
  }

  const JobCallbacks& callbacks_;
  std::mutex mutex_;
  std::condition_variable startable_;
  std::condition_variable finished_;
  std::deque<Slot*> toStart_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

void runOneByOne(const JobCallbacks& callbacks) {
  InputJob job;
  while (callbacks.next(job)) {
    JobOutcome outcome = callbacks.run(job);
    if (!callbacks.take(outcome)) return;
  }
}

}  // namespace

void runJobsInOrder(unsigned workers, std::size_t ahead, const JobCallbacks& callbacks) {
  if (workers <= 1) return runOneByOne(callbacks);
  ahead = std::max<std::size_t>(ahead, workers);
  // The slots of the inputs started and not yet taken, in the inputs'
  // order; a slot stays where it is until taken, for its worker writes it.
  std::deque<std::unique_ptr<Slot>> window;
  bool inputsLeft = true;
  Pool pool(workers, callbacks);
  for (;;) {
    while (inputsLeft && window.size() < ahead) {
      auto slot = std::make_unique<Slot>();
      if (!callbacks.next(slot->job)) {
        inputsLeft = false;
        break;
      }
      pool.start(*slot);
      window.push_back(std::move(slot));
    }
    if (window.empty()) return;
    Slot& first = *window.front();
    while (!pool.waitFor(first)) callbacks.waiting();
    const bool goOn = callbacks.take(first.outcome);
    window.pop_front();
    if (!goOn) return;  // the pool finishes the running inputs, and drops the rest
  }
}

}  // namespace tabrix
