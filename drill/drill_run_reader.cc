#include "drill/drill_run_reader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "drill/line_reader.h"

namespace {

// Big enough that handing a run over costs little beside reading it, small
// enough that the runs in flight stay in the processors' caches.
constexpr size_t kDefaultRunSize = size_t{64} * 1024;

size_t Processors() {
  return std::max(1u, std::thread::hardware_concurrency());
}

size_t RunSize(const RunReading& reading) {
  return reading.run_size > 0 ? reading.run_size : kDefaultRunSize;
}

size_t WorkerCount(const RunReading& reading) {
  return reading.workers > 0 ? reading.workers : Processors();
}

struct RunSlot {
  std::string text;  // whole lines, copied out of the line reader
  DrillRun run;
  bool read = false;  // guarded by the workers' mutex
};

// Threads that read submitted runs. They start as runs arrive, so a small
// file costs one thread; the calling thread reads queued runs itself while
// it waits, so the work gets done even where no thread can be started.
class CRunWorkers {
 public:
  CRunWorkers(const RunReading& reading, std::vector<RunSlot>* slots,
              const std::function<void(size_t, DrillRun*)>& work)
      : reading_(reading),
        slots_(*slots),
        work_(work),
        max_threads_(WorkerCount(reading)) {}

  CRunWorkers(const CRunWorkers&) = delete;
  CRunWorkers& operator=(const CRunWorkers&) = delete;

  ~CRunWorkers() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    work_ready_.notify_all();
    for (std::thread& thread : threads_) {
      thread.join();
    }
  }

  void Submit(size_t slot) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slots_[slot].read = false;
      queue_.push_back(slot);
    }
    work_ready_.notify_one();
    if (threads_.size() < max_threads_) {
      StartThread();
    }
  }

  // Returns once `slot` has been read, by a worker or by this thread.
  void WaitRead(size_t slot) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (failure_) {
        std::rethrow_exception(failure_);
      }
      if (slots_[slot].read) {
        return;
      }
      if (!queue_.empty()) {
        const size_t next = queue_.front();
        queue_.pop_front();
        lock.unlock();
        ReadSlot(next);  // on this thread: an exception goes to the caller
        lock.lock();
        slots_[next].read = true;
      } else {
        run_read_.wait(lock);
      }
    }
  }

 private:
  void StartThread() {
    // Without another thread the calling one reads every run: a system
    // that refuses threads makes the run slower, not failed.
    try {
      threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      max_threads_ = threads_.size();
    }
  }

  void ReadSlot(size_t slot) {
    RunSlot& run_slot = slots_[slot];
    ReadDrillRun(run_slot.text, reading_.unit, reading_.use_tools,
                 &run_slot.run);
    work_(slot, &run_slot.run);
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_ || failure_) {
        return;
      }
      const size_t slot = queue_.front();
      queue_.pop_front();
      lock.unlock();
      std::exception_ptr failure;
      try {
        ReadSlot(slot);
      } catch (...) {
        failure = std::current_exception();  // thrown again by WaitRead
      }
      lock.lock();
      slots_[slot].read = true;
      if (failure && !failure_) {
        failure_ = failure;
      }
      run_read_.notify_one();
    }
  }

  const RunReading& reading_;
  std::vector<RunSlot>& slots_;
  const std::function<void(size_t, DrillRun*)>& work_;
  size_t max_threads_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable run_read_;
  std::deque<size_t> queue_;
  std::exception_ptr failure_;
  bool stopping_ = false;
};

}  // namespace

size_t RunSlots(const RunReading& reading) {
  return reading.in_flight > 0 ? reading.in_flight : 2 * WorkerCount(reading);
}

bool ReadDrillRuns(ByteSource* input, const RunReading& reading,
                   const std::function<void(size_t, DrillRun*)>& work,
                   const std::function<bool(size_t, DrillRun*)>& take) {
  const size_t run_size = RunSize(reading);
  CLineReader lines(input);
  std::vector<RunSlot> slots(RunSlots(reading));
  // Declared after the slots, so that its threads stop before they go.
  CRunWorkers workers(reading, &slots, work);
  size_t submitted = 0;
  size_t taken = 0;
  bool more = true;
  for (;;) {
    while (more && submitted - taken < slots.size()) {
      std::string_view text;
      more = lines.NextLines(run_size, &text);
      if (more) {
        const size_t slot = submitted % slots.size();
        slots[slot].text.assign(text);
        workers.Submit(slot);
        ++submitted;
      }
    }
    if (taken == submitted) {
      break;
    }
    const size_t slot = taken % slots.size();
    workers.WaitRead(slot);
    ++taken;
    if (!take(slot, &slots[slot].run)) {
      return true;
    }
  }
  return !lines.failed();
}
