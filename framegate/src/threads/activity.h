// Whether a worker thread is inside a stretch of work (a frame cycle, a frame
// conversion), for a host thread that must wait until it has left it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace framegate {

class Activity {
 public:
  // The worker is inside for the scope's lifetime.
  class Scope {
   public:
    explicit Scope(Activity& activity) : activity_(activity) { activity_.enter(); }
    ~Scope() { activity_.leave(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Activity& activity_;
  };

  // Waits until the worker is outside, at most `limit`; false when it is still inside.
  bool waitIdle(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return left_.wait_for(lock, limit, [&] { return !inside_; });
  }

 private:
  void enter() {
    std::lock_guard guard(mutex_);
    inside_ = true;
  }
  void leave() {
    {
      std::lock_guard guard(mutex_);
      inside_ = false;
    }
    left_.notify_all();
  }

  std::mutex mutex_;  // guards inside_
  std::condition_variable left_;
  bool inside_ = false;
};

}  // namespace framegate
