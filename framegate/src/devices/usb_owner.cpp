#include "usb_owner.h"

#include "bulkport.h"

namespace framegate {

UsbOwner::Hold::Hold(std::recursive_mutex& mutex, std::int32_t dev)
    : lock_(mutex), selected_(KVOpenDevice(kVendorId, kProductId, dev) == 1) {}

std::optional<Ep1Reply> UsbOwner::exchange(std::int32_t dev, std::span<const std::uint8_t> command,
                                           ReplyExpected replyExpected) {
  const Hold held = hold(dev);
  if (!held.selected()) return std::nullopt;
  const auto length = static_cast<std::int32_t>(command.size());
  if (KVBulkOutEP1_SendData(command.data(), length) != length) return std::nullopt;
  Ep1Reply reply;
  if (replyExpected == ReplyExpected::No) return reply;
  // A whole packet of room: a camera that pads its replies cannot overflow the read.
  const std::int32_t got = KVBulkInEP1_GetData(reply.buffer.data(), static_cast<std::int32_t>(reply.buffer.size()));
  if (got < 0) return std::nullopt;
  reply.length = static_cast<std::size_t>(got);
  return reply;
}

}  // namespace framegate
