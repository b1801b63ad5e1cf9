#include "device_match.h"

#include <algorithm>

namespace bulkport {

namespace {

constexpr std::uint8_t kStringDescriptorType = 3;
constexpr char32_t kReplacement = 0xFFFD;

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

bool matchesIds(const DeviceInfo& info, std::int32_t vendorId, std::int32_t productId) {
  return info.vendorId == vendorId && info.productId == productId;
}

bool isOurProduct(std::string_view product) {
  return product.find("Korvane") != std::string_view::npos;
}

std::string decodeStringDescriptor(std::span<const std::uint8_t> descriptor, std::size_t maxBytes) {
  if (descriptor.size() < 2 || descriptor[1] != kStringDescriptorType) return {};
  // bLength bounds the text; a device may claim more than it sent.
  const std::size_t length = std::min<std::size_t>(descriptor[0], descriptor.size());
  std::string out;
  for (std::size_t i = 2; i + 1 < length; i += 2) {
    char32_t c = static_cast<char32_t>(descriptor[i] | (descriptor[i + 1] << 8));
    if (c >= 0xD800 && c <= 0xDBFF) {
      const bool pairFollows = i + 3 < length;
      const char32_t low =
          pairFollows ? static_cast<char32_t>(descriptor[i + 2] | (descriptor[i + 3] << 8)) : 0;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        c = kReplacement;
      }
    } else if (c >= 0xDC00 && c <= 0xDFFF) {
      c = kReplacement;
    }
    const std::string encoded = utf8(c);
    if (out.size() + encoded.size() > maxBytes) break;
    out += encoded;
  }
  return out;
}

std::string clipUtf8(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return std::string(text);
  std::size_t end = maxBytes;
  // Step back over continuation bytes to the start of the cut character.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

}  // namespace bulkport
