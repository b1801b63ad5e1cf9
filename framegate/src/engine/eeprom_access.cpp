// The EEPROM page functions: direct EP1 exchanges, also while the engine runs,
// with the grab thread paused around them.
#include <algorithm>
#include <thread>

#include "engine.h"
#include "engine_timeouts.h"

namespace framegate {

template <class Exchange>
Result Engine::directExchange(PauseWait pauseWait, Exchange exchange) {
  std::lock_guard guard(mutex_);
  const std::shared_ptr<RunningEngine> running = runningEngine();
  if (!running) return exchange();
  // A faulted grab thread never pauses; waiting for it would only cost time.
  if (running->faulted()) return Result::NotPossible;
  const PauseGate::Ticket pause = running->pause.pause(running->hostWaits.*pauseWait);
  if (pause == 0) return Result::NotPossible;
  // The grab thread selects its own camera again for each of its transfers.
  const Result result = exchange();
  running->pause.release(pause);
  return result;
}

Result Engine::writeEeprom(std::int32_t dev, std::int32_t address, std::span<const std::uint8_t> data) {
  return directExchange(&timeouts::HostWaits::pauseForEepromWrite, [&] {
    std::this_thread::sleep_for(timeouts::kBeforeEepromWrite);
    const auto reply =
        usb_.exchange(dev, ep1::eepromWrite(static_cast<std::uint16_t>(address), data), ReplyExpected::Yes);
    // What the reply says is not known; that it came whole is what counts.
    const bool acknowledged = reply && reply->length >= ep1::kEepromWriteReplySize;
    return acknowledged ? Result::Success : Result::BadEepromReply;
  });
}

Result Engine::readEeprom(std::int32_t dev, std::int32_t address, std::span<std::uint8_t> data) {
  return directExchange(&timeouts::HostWaits::pauseForEepromRead, [&] {
    const auto reply =
        usb_.exchange(dev, ep1::eepromRead(static_cast<std::uint16_t>(address), static_cast<std::uint8_t>(data.size())),
                      ReplyExpected::Yes);
    const auto bytes = reply ? ep1::decodeEepromRead(reply->bytes(), data.size()) : std::nullopt;
    if (!bytes) return Result::BadEepromReply;
    std::copy(bytes->begin(), bytes->end(), data.begin());
    return Result::Success;
  });
}

}  // namespace framegate
