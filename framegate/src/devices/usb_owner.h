// Bulkport has one current device and pairs nothing: every user of the
// cameras' USB traffic holds this owner for a whole exchange, command and
// reply, or for a whole frame cycle, and selects its own camera first, so that
// no transfer reaches another camera or takes another exchange's reply.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "ep1_commands.h"

namespace framegate {

inline constexpr std::int32_t kVendorId = 0x04B4;
inline constexpr std::int32_t kProductId = 0x0328;

// What came back on EP1 IN; the bytes after `length` are zero.
struct Ep1Reply {
  std::array<std::uint8_t, ep1::kReplyBufferSize> buffer{};
  std::size_t length = 0;

  std::span<const std::uint8_t> bytes() const { return {buffer.data(), length}; }
};

enum class ReplyExpected { No, Yes };

class UsbOwner {
 public:
  // The transport held for one camera across several calls (a frame cycle:
  // ready query, EP2 read, reset): no other thread's transfer comes between
  // them. Exchanges made while it is held select the camera again, cheaply.
  class Hold {
   public:
    // The camera could be opened; nothing reaches it otherwise.
    bool selected() const { return selected_; }

   private:
    friend class UsbOwner;
    Hold(std::recursive_mutex& mutex, std::int32_t dev);
    std::unique_lock<std::recursive_mutex> lock_;
    bool selected_ = false;
  };

  // Takes the transport and makes camera dev bulkport's current device.
  Hold hold(std::int32_t dev) { return Hold(mutex_, dev); }

  // Opens camera dev, sends the command and, when a reply is expected, reads
  // it. Nothing when the camera cannot be opened, the command does not go out
  // whole or the reply read fails; an empty reply when none was expected.
  std::optional<Ep1Reply> exchange(std::int32_t dev, std::span<const std::uint8_t> command,
                                   ReplyExpected replyExpected);
  std::optional<Ep1Reply> exchange(std::int32_t dev, const ep1::Command& command, ReplyExpected replyExpected) {
    return exchange(dev, command.bytes(), replyExpected);
  }

  // Makes dev bulkport's current device; false when it cannot be opened.
  bool select(std::int32_t dev) { return hold(dev).selected(); }

 private:
  std::recursive_mutex mutex_;  // held for each whole exchange and across each Hold
};

}  // namespace framegate
