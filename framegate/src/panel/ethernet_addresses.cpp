#include "ethernet_addresses.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>

namespace framegate::panel {
namespace {

constexpr std::size_t kEthernetAddressBytes = 6;

std::uint32_t crc32(std::span<const std::uint8_t> bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (const std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? crc >> 1 ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

std::optional<std::uint8_t> hexByte(std::string_view two) {
  std::uint8_t value = 0;
  for (const char c : two) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = static_cast<std::uint8_t>(value * 16 + digit);
  }
  return value;
}

}  // namespace

std::vector<NetInterface> systemInterfaces() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return {};
  const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned(list, ::freeifaddrs);
  std::vector<NetInterface> interfaces;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET || entry->ifa_name == nullptr) continue;
    sockaddr_ll link{};
    std::memcpy(&link, entry->ifa_addr, sizeof link);
    NetInterface net;
    net.name = entry->ifa_name;
    net.index = static_cast<unsigned>(link.sll_ifindex);
    net.hardwareType = link.sll_hatype;
    net.address.assign(link.sll_addr, link.sll_addr + std::min<std::size_t>(link.sll_halen, sizeof link.sll_addr));
    const std::filesystem::path sys = std::filesystem::path("/sys/class/net") / net.name;
    std::error_code error;
    net.wireless = std::filesystem::exists(sys / "wireless", error) || std::filesystem::exists(sys / "phy80211", error);
    net.physical = std::filesystem::exists(sys / "device", error);
    interfaces.push_back(std::move(net));
  }
  return interfaces;
}

std::vector<std::string> GetEthernetAddresses(std::vector<NetInterface> interfaces) {
  std::erase_if(interfaces, [](const NetInterface& net) {
    return net.hardwareType != ARPHRD_ETHER || net.address.size() != kEthernetAddressBytes || net.wireless;
  });
  std::stable_sort(interfaces.begin(), interfaces.end(), [](const NetInterface& a, const NetInterface& b) {
    return a.physical != b.physical ? a.physical : a.index < b.index;
  });
  std::vector<std::string> addresses;
  for (const NetInterface& net : interfaces) {
    std::string text;
    for (const std::uint8_t byte : net.address) {
      constexpr std::string_view kDigits = "0123456789abcdef";
      text += kDigits[byte >> 4];
      text += kDigits[byte & 0x0F];
    }
    addresses.push_back(std::move(text));
  }
  return addresses;
}

std::optional<std::uint32_t> ComputeFactoryAccessCode(const std::vector<std::string>& addresses) {
  if (addresses.empty() || addresses.front().size() != 2 * kEthernetAddressBytes) return std::nullopt;
  std::array<std::uint8_t, kEthernetAddressBytes> bytes{};
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = hexByte(std::string_view(addresses.front()).substr(2 * i, 2));
    if (!byte) return std::nullopt;
    bytes[i] = *byte;
  }
  return crc32(bytes);
}

bool accessGranted(const char* accessText, std::optional<std::uint32_t> code) {
  if (!code || accessText == nullptr) return false;
  return std::string_view(accessText).find(std::to_string(*code)) != std::string_view::npos;
}

}  // namespace framegate::panel
