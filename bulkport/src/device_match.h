// Which USB devices are the camera modules.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "backend.h"

namespace bulkport {

// The IDs the host asks for; compared as given, so an ID outside 16 bits never matches.
bool matchesIds(const DeviceInfo& info, std::int32_t vendorId, std::int32_t productId);

// A camera module's product string names the maker somewhere in it.
bool isOurProduct(std::string_view product);

// The text of a USB string descriptor (bLength, bDescriptorType 3, UTF-16LE)
// as UTF-8, cut at a character boundary to at most maxBytes. Malformed code
// units become U+FFFD; a descriptor that is not a string gives "".
std::string decodeStringDescriptor(std::span<const std::uint8_t> descriptor,
                                   std::size_t maxBytes = kMaxProductBytes);

// UTF-8 text cut at a character boundary to at most maxBytes.
std::string clipUtf8(std::string_view text, std::size_t maxBytes = kMaxProductBytes);

}  // namespace bulkport
