/*
 * Passes one numbered request through two fields under one mutex: pause() puts its ticket in
 * requested_, serve() moves it to paused_ and blocks, and release() zeroes paused_ so that serve()
 * returns. The waits test these fields, not the notification, so a step taken before the other
 * side waits is not missed.
 */
#include "pause_gate.h"

namespace framegate {

PauseGate::Ticket PauseGate::pause(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (faulted_ || stopped_) return 0;
  const Ticket ticket = ++lastTicket_;
  requested_ = ticket;
  lock.unlock();
  // The grab thread may be idle, waiting for a command.
  events_.signal(EngineEvent::PelvarCommandQueueEvent);
  lock.lock();
  acknowledged_.wait_for(lock, timeout, [&] { return paused_ == ticket || faulted_ || stopped_; });
  if (paused_ == ticket) return ticket;
  // Another pause() may have put its later ticket here meanwhile, so only this call's own request
  // is withdrawn.
  if (requested_ == ticket) requested_ = 0;
  return 0;
}

void PauseGate::release(Ticket ticket) {
  {
    std::lock_guard guard(mutex_);
    if (ticket == 0 || paused_ != ticket) return;
    paused_ = 0;
  }
  PelvarGrabThreadPauseDoneEvent.notify_all();
}

bool PauseGate::serve() {
  std::unique_lock lock(mutex_);
  if (requested_ == 0 || stopped_) return false;
  const Ticket ticket = requested_;
  requested_ = 0;
  paused_ = ticket;
  acknowledged_.notify_all();
  PelvarGrabThreadPauseDoneEvent.wait(lock, [&] { return paused_ != ticket || stopped_; });
  return true;
}

void PauseGate::fault() {
  {
    std::lock_guard guard(mutex_);
    faulted_ = true;
  }
  acknowledged_.notify_all();
}

void PauseGate::stop() {
  {
    std::lock_guard guard(mutex_);
    stopped_ = true;
  }
  acknowledged_.notify_all();
  PelvarGrabThreadPauseDoneEvent.notify_all();
}

}  // namespace framegate
