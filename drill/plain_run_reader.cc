#include "drill/plain_run_reader.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/threads.h"
#include "drill/run_cutter.h"

namespace {

// Big enough that handing a run over costs little beside reading it, small
// enough that the runs in flight stay in the processors' caches.
constexpr size_t kDefaultRunSize = size_t{64} * 1024;

// One writer takes what about this many workers read; more would only
// hold more runs in memory.
constexpr size_t kMaxWorkers = 16;

size_t Processors() { return AvailableThreads(); }

size_t RunSize(const RunCut& cut) {
  return cut.run_size > 0 ? cut.run_size : kDefaultRunSize;
}

size_t WorkerCount(const RunCut& cut) {
  return cut.workers > 0 ? cut.workers : std::min(Processors(), kMaxWorkers);
}

struct RunSlot {
  std::string text;  // whole lines
  DrillRun run;
  bool read = false;  // guarded by the pipeline's mutex
};

// Three kinds of thread share the runs in flight, each run in a slot of its
// own: a feeder cuts the input into free slots and queues them, workers
// read queued runs, and the calling thread takes the read runs in file
// order and frees their slots. So the calling thread, which writes what
// the runs hold, never waits for the input nor for threads being started.
// A system that refuses threads makes the reading slower, not failed: the
// calling thread then feeds, and reads the runs itself while no worker runs.
class CRunPipeline {
 public:
  CRunPipeline(ByteSource* input, double unit, bool use_tools,
               const RunCut& cut,
               const std::function<void(size_t, DrillRun*)>& work)
      : unit_(unit),
        use_tools_(use_tools),
        work_(work),
        cutter_(input, RunSize(cut)),
        slots_(RunSlots(cut)),
        workers_(WorkerCount(cut)) {}

  CRunPipeline(const CRunPipeline&) = delete;
  CRunPipeline& operator=(const CRunPipeline&) = delete;

  ~CRunPipeline() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    slot_free_.notify_all();
    work_ready_.notify_all();
    // The feeder first: it is the one that starts workers.
    if (feeder_.joinable()) {
      feeder_.join();
    }
    for (std::thread& worker : workers_) {
      if (worker.joinable()) {
        worker.join();
      }
    }
  }

  bool Run(const std::function<bool(size_t, DrillRun*)>& take) {
    try {
      if (kCanStartThreads) {
        feeder_ = std::thread([this] { Feed(); });
      }
    } catch (const std::system_error&) {
    }
    for (size_t next = 0;; ++next) {
      if (!feeder_.joinable()) {
        // No feeder: this thread fills the free slots itself. Nothing
        // else changes fed_, taken_ or input_ended_ then.
        while (!input_ended_ && fed_ - taken_ < slots_.size() && FeedOne()) {
        }
      }
      const size_t slot = next % slots_.size();
      if (!WaitRead(next)) {
        return !cutter_failed_;
      }
      if (!take(slot, &slots_[slot].run)) {
        return true;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        taken_ = next + 1;
      }
      slot_free_.notify_one();
    }
  }

 private:
  // Cuts the next run into the next slot and queues it; false once the
  // data has ended. Called by one thread only, when a slot is free.
  bool FeedOne() {
    size_t slot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      slot = fed_ % slots_.size();
    }
    // The slot is free: no other thread touches it until it is queued.
    const bool more = cutter_.Next(&slots_[slot].text);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (more) {
        slots_[slot].read = false;
        queue_.push_back(slot);
        ++fed_;
      } else {
        input_ended_ = true;
        cutter_failed_ = cutter_.failed();
      }
    }
    if (more) {
      work_ready_.notify_one();
      StartWorker();
    } else {
      run_read_.notify_one();
    }
    return more;
  }

  void Feed() {
    try {
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(mutex_);
          slot_free_.wait(lock, [this] {
            return stopping_ || fed_ - taken_ < slots_.size();
          });
          if (stopping_) {
            return;
          }
        }
        if (!FeedOne()) {
          return;
        }
      }
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  // Starts one more worker while there are fewer than asked for; called
  // by the feeding thread only.
  void StartWorker() {
    if (started_ == workers_.size() || !kCanStartThreads) {
      return;
    }
    try {
      workers_[started_] = std::thread([this] { Serve(); });
      ++started_;
    } catch (const std::system_error&) {
      started_ = workers_.size();  // no more: those there do the work
    }
  }

  // Waits until run `next` is read; false when the data ended before it.
  bool WaitRead(size_t next) {
    const size_t slot = next % slots_.size();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (failure_) {
        std::rethrow_exception(failure_);
      }
      if (next < fed_ && slots_[slot].read) {
        return true;
      }
      if (input_ended_ && next == fed_) {
        return false;
      }
      if (running_ == 0 && !queue_.empty()) {
        const size_t queued = queue_.front();
        queue_.pop_front();
        lock.unlock();
        ReadSlot(queued);  // on this thread: an exception goes to the caller
        lock.lock();
        slots_[queued].read = true;
      } else {
        run_read_.wait(lock);
      }
    }
  }

  void ReadSlot(size_t slot) {
    RunSlot& run_slot = slots_[slot];
    ReadDrillRun(run_slot.text, unit_, use_tools_, &run_slot.run);
    work_(slot, &run_slot.run);
  }

  void Serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++running_;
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
        failure = std::current_exception();
      }
      lock.lock();
      slots_[slot].read = true;
      if (failure && !failure_) {
        failure_ = failure;  // thrown again by WaitRead
      }
      run_read_.notify_one();
    }
  }

  void Fail(const std::exception_ptr& failure) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!failure_) {
        failure_ = failure;
      }
    }
    run_read_.notify_one();
  }

  const double unit_;
  const bool use_tools_;
  const std::function<void(size_t, DrillRun*)>& work_;
  CRunCutter cutter_;  // used by the feeding thread only
  std::vector<RunSlot> slots_;
  std::thread feeder_;
  std::vector<std::thread> workers_;
  size_t started_ = 0;  // used by the feeding thread only

  std::mutex mutex_;
  std::condition_variable slot_free_;   // the feeder waits on it
  std::condition_variable work_ready_;  // the workers wait on it
  std::condition_variable run_read_;    // the calling thread waits on it
  // Guarded by mutex_:
  size_t fed_ = 0;    // runs queued so far
  size_t taken_ = 0;  // runs taken so far
  std::deque<size_t> queue_;
  bool input_ended_ = false;
  bool cutter_failed_ = false;
  std::exception_ptr failure_;
  size_t running_ = 0;  // workers started and serving
  bool stopping_ = false;
};

}  // namespace

size_t RunSlots(const RunCut& cut) {
  return cut.in_flight > 0 ? cut.in_flight : 2 * WorkerCount(cut);
}

bool ReadDrillRuns(ByteSource* input, double unit, bool use_tools,
                   const RunCut& cut,
                   const std::function<void(size_t, DrillRun*)>& work,
                   const std::function<bool(size_t, DrillRun*)>& take) {
  CRunPipeline pipeline(input, unit, use_tools, cut, work);
  return pipeline.Run(take);
}
