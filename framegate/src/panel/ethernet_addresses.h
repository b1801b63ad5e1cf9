// The machine's Ethernet adapters, whose first physical address the factory
// panel's access code is made from.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framegate::panel {

// One network interface as the system lists it.
struct NetInterface {
  std::string name;
  unsigned index = 0;               // the system's interface index
  unsigned short hardwareType = 0;  // ARPHRD_*
  std::vector<std::uint8_t> address;
  bool wireless = false;  // Wi-Fi reports itself as Ethernet
  bool physical = false;  // backed by a device, not a bridge, tunnel or container link
};

// The interfaces of this machine (getifaddrs, with what /sys/class/net says
// of each); tests put their own list in its place.
using InterfaceSource = std::function<std::vector<NetInterface>()>;
std::vector<NetInterface> systemInterfaces();

// The physical addresses of the wired Ethernet adapters, each as two
// lower-case hexadecimal digits per byte: adapters backed by a device first,
// so that bridges and container links coming and going do not change which
// one is first, each group in interface-index order.
std::vector<std::string> GetEthernetAddresses(std::vector<NetInterface> interfaces);

// The access code: the CRC-32 (IEEE 802.3) of the six bytes of the first
// address; nothing without an Ethernet adapter.
std::optional<std::uint32_t> ComputeFactoryAccessCode(const std::vector<std::string>& addresses);

// Whether an access text unlocks the privileged mode: it contains the code's
// decimal text. A nil text is an empty one; without a code nothing unlocks.
bool accessGranted(const char* accessText, std::optional<std::uint32_t> code);

}  // namespace framegate::panel
