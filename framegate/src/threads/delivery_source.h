// Delivery on the thread that starts the engine: a GLib source on that
// thread's own main context (its thread-default context, else the global
// default one) runs the delivery pass when the processing thread posts a
// wake-up, and on every tick of the delivery timer as a safety net. A host's
// event loop (Qt's on Linux runs on GLib) or a test iterating the context
// drives it. The source does not recurse: a nested loop opened inside a
// hooker gets no nested pass from it. The only file that sees GLib.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace framegate {

class DeliverySource {
 public:
  // Attaches to the calling thread's context; `pass` runs only on this thread.
  DeliverySource(std::chrono::milliseconds interval, std::function<void()> pass);
  // Detaches; allowed inside its own pass.
  ~DeliverySource();
  DeliverySource(const DeliverySource&) = delete;
  DeliverySource& operator=(const DeliverySource&) = delete;

  // Any thread: a processed frame is queued. Wakes the context only when no
  // wake-up is pending yet.
  void post();

 private:
  struct Glib;
  std::unique_ptr<Glib> glib_;
};

}  // namespace framegate
